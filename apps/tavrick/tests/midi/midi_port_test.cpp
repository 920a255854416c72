#include "midi/midi_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavrick::MidiPort;

MidiPort port(std::string name, std::u16string path, int api = 0) {
  return MidiPort{
      .name = std::move(name), .interface_path = std::move(path), .api = api, .twin = 0};
}

// Two identical surfaces whose driver reports no interface path are told apart by their place
// among the ports of that name; a port with its own path or api is nobody's twin.
TEST(MidiPortTest, TwinsAreNumberedInDeviceOrder) {
  std::vector<MidiPort> ports = {
      port("Loupedeck+", u""),    port("Keyboard", u""),
      port("Loupedeck+", u""),    port("Loupedeck+", u"\\\\?\\usb#a"),
      port("Loupedeck+", u"", 2), port("Loupedeck+", u""),
  };
  tavrick::number_twins(ports);
  std::vector<std::size_t> twins;
  for (const MidiPort& listed : ports) {
    twins.push_back(listed.twin);
  }
  EXPECT_EQ(twins, (std::vector<std::size_t>{0, 0, 1, 0, 0, 2}));
  // The identity takes the twin in: the second surface is not the first.
  EXPECT_FALSE(ports[0] == ports[2]);
}

}  // namespace
