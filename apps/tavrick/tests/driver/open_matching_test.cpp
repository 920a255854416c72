/*
 * Tests open_matching_ports against a fake MIDI backend: which ports a source text picks, the
 * order they open in, how a failed open rolls back, the error text when nothing matches or the
 * port list cannot be read, and that open connections turn raw MIDI bytes into control events on
 * the driver channel until closed. Each test sets the backend's ports first, then reads back the
 * backend's open and close events and the log lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "driver/open_matching.h"
#include "midi/midi_port.h"
#include "support/engine_fixture.h"
#include "support/fake_midi_backend.h"

namespace {

using tavrick::ControlEvent;
using tavrick::DriverMessage;
using tavrick::EventKind;

struct OpenMatchingTest : testing::Test {
  tavrick::test::FakeMidiBackend backend;
  tavrick::test::LogCapture log{tavrick::test::Keep::all_but_connect_notices};
};

// Matching ignores case: "loupedeck" picks "LOUPEDECK+ MIDI 2" and "Loupedeck+" but not
// "Keyboard", giving two connections opened in the backend's own list order.
TEST_F(OpenMatchingTest, OpensEveryMatchingPortInDeviceOrder) {
  backend.set_ports({"LOUPEDECK+ MIDI 2", "Keyboard", "Loupedeck+"});
  auto [sender, receiver] = tavrick::make_channel<DriverMessage>();
  auto connections = tavrick::open_matching_ports(backend, "loupedeck", sender);
  ASSERT_TRUE(connections) << connections.error();
  EXPECT_EQ(connections->size(), 2u);
  EXPECT_EQ(backend.take_events(),
            (std::vector<std::string>{"open LOUPEDECK+ MIDI 2", "open Loupedeck+"}));
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"→ đang nghe LOUPEDECK+ MIDI 2", "→ đang nghe Loupedeck+"}));
}

// An empty source is contained in every name, so both ports open.
TEST_F(OpenMatchingTest, EmptySourceOpensEveryPort) {
  backend.set_ports({"A", "B"});
  auto [sender, receiver] = tavrick::make_channel<DriverMessage>();
  auto connections = tavrick::open_matching_ports(backend, "", sender);
  ASSERT_TRUE(connections);
  EXPECT_EQ(backend.take_events(), (std::vector<std::string>{"open A", "open B"}));
}

// Opening stops at the first port that fails; the port opened before it is closed, and the error
// is the failing port's name, ": ", then the backend's text.
TEST_F(OpenMatchingTest, FailureClosesThePortsAlreadyOpenAndNamesThePort) {
  backend.set_ports({"Loupedeck+ 1", "Loupedeck+ 2", "Loupedeck+ 3"});
  backend.fail_open("Loupedeck+ 2",
                    "could not create Windows MM MIDI input port (MMSYSERR_ALLOCATED)");
  auto [sender, receiver] = tavrick::make_channel<DriverMessage>();
  auto connections = tavrick::open_matching_ports(backend, "loupedeck", sender);
  ASSERT_FALSE(connections);
  EXPECT_EQ(connections.error(),
            "Loupedeck+ 2: could not create Windows MM MIDI input port (MMSYSERR_ALLOCATED)");
  // The third port is not tried.
  EXPECT_EQ(
      backend.take_events(),
      (std::vector<std::string>{"open Loupedeck+ 1", "open Loupedeck+ 2", "close Loupedeck+ 1"}));
  EXPECT_EQ(log.take(), std::vector<std::string>{"→ đang nghe Loupedeck+ 1"});
}

TEST_F(OpenMatchingTest, NoMatchingPortTellsWhatToCheck) {
  const std::string expected =
      "không thấy thiết bị MIDI tên chứa \"XYZ\". Loupedeck+ đã cắm chưa? Nếu phần mềm Loupedeck "
      "của hãng đang chạy thì tắt nó (nó chiếm thiết bị). Xem tên các cổng: tavrick ports";
  auto [sender, receiver] = tavrick::make_channel<DriverMessage>();
  backend.set_ports({"Keyboard"});
  auto unmatched = tavrick::open_matching_ports(backend, "XYZ", sender);
  ASSERT_FALSE(unmatched);
  EXPECT_EQ(unmatched.error(), expected);
  // A list that cannot be read says why.
  backend.set_list_error("dịch vụ MIDI của Windows không trả lời");
  auto unlisted = tavrick::open_matching_ports(backend, "XYZ", sender);
  ASSERT_FALSE(unlisted);
  EXPECT_EQ(unlisted.error(), "dịch vụ MIDI của Windows không trả lời");
  // Neither failed call opened a port, so the backend logged no events.
  EXPECT_TRUE(backend.take_events().empty());
}

TEST_F(OpenMatchingTest, ConnectionsPostDecodedEventsUntilClosed) {
  backend.set_ports({"Loupedeck+"});
  auto [sender, receiver] = tavrick::make_channel<DriverMessage>();
  auto connections = tavrick::open_matching_ports(backend, "loupedeck", std::move(sender));
  ASSERT_TRUE(connections);
  // Timing clock and system exclusive bytes yield no event; control change 0xB0 on 0x21 with value
  // 1 becomes Rotate 33, 1, and note-on 0x90 with velocity 0 becomes Release 33.
  ASSERT_TRUE(backend.deliver("Loupedeck+", {0xF8}));              // timing clock
  ASSERT_TRUE(backend.deliver("Loupedeck+", {0xF0, 0x7E, 0xF7}));  // system exclusive
  ASSERT_TRUE(backend.deliver("Loupedeck+", {0xB0, 0x21, 0x01}));  // Exposure +1
  ASSERT_TRUE(backend.deliver("Loupedeck+", {0x90, 0x21, 0x00}));  // release of note 33
  const ControlEvent expected[] = {{EventKind::Rotate, 33, 1}, {EventKind::Release, 33, 0}};
  for (const ControlEvent& event : expected) {
    // A deadline of now waits no longer, so each expected event has to be queued already by the
    // deliveries above.
    auto received = receiver.receive_until(std::chrono::steady_clock::now());
    auto* message = std::get_if<DriverMessage>(&received);
    ASSERT_NE(message, nullptr);
    auto* midi = std::get_if<DriverMessage::Midi>(&message->value);
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(midi->event, event);
  }
  // Closing drops the connection's sender, the last one: the channel reports disconnection.
  for (auto& connection : *connections) {
    // The sender was moved into open_matching_ports, so once every connection is closed no sender
    // is left for the receiver.
    tavrick::close_port(std::move(connection));
  }
  EXPECT_TRUE(std::holds_alternative<tavrick::Disconnected>(
      receiver.receive_until(std::chrono::steady_clock::now())));
}

}  // namespace
