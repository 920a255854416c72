// The diagnostic commands `ports` and `watch`.

#include <string>
#include <variant>

#include "console/commands.h"
#include "desktop/console_writer.h"
#include "desktop/log.h"
#include "driver/labels.h"
#include "driver/open_matching.h"
#include "midi/midi_port.h"

namespace tavrick {

// Builds one log line per event. An unlabelled control number falls back to an empty label, so the
// line keeps its layout.
std::string watch_line(const ControlEvent& event) {
  const std::string number = std::to_string(event.number);
  switch (event.kind) {
    case EventKind::Rotate: {
      // to_string already writes the minus sign of a negative delta, so only a non-negative delta
      // gets a "+": 3 gives "+3", 0 gives "+0" and -2 gives "-2".
      const std::string sign = event.delta < 0 ? "" : "+";
      return "NÚM  CC " + number + " " + knob_label(event.number).value_or("") + "  delta " + sign +
             std::to_string(event.delta);
    }
    case EventKind::Press:
    case EventKind::Release: {
      const char* arrow = event.kind == EventKind::Press ? "↓" : "↑";
      return "NÚT  note " + number + " " + button_label(event.number).value_or("") + "  " + arrow;
    }
  }
  // Reached only for a kind outside the enumerators; it yields an empty line.
  return {};
}

// Returns exit code 1 only when listing the ports fails. No ports at all is a normal result,
// printed as a message with code 0.
int ports_command() {
  const auto names = list_port_names();
  if (!names) {
    write_output(Stream::err, "✗ " + names.error() + "\n");
    return 1;
  }
  if (names->empty()) {
    write_output(Stream::out, "Không có cổng MIDI vào nào.\n");
    return 0;
  }
  std::string text;
  for (const std::string& name : *names) {
    text += name + "\n";
  }
  write_output(Stream::out, text);
  return 0;
}

int watch_command(std::string_view source) {
  auto [sender, receiver] = make_channel<DriverMessage>();
  // The connections keep their clones of the sender, and with them the channel, open for as
  // long as the command runs.
  auto connections = open_matching_ports(source, std::move(sender));
  if (!connections) {
    write_output(Stream::err, "✗ " + connections.error() + "\n");
    return 1;
  }
  write_output(Stream::out, "Đang xem thiết bị. Xoay núm / bấm nút. Ctrl+C để thoát.\n\n");
  // The only return inside the loop is on disconnection, so otherwise the command runs until the
  // process is stopped.
  while (true) {
    auto received = receiver.receive();
    if (std::holds_alternative<Disconnected>(received)) {
      return 1;  // cannot happen while the connections hold their senders
    }
    // Messages other than MIDI events are ignored by this command.
    if (auto* message = std::get_if<DriverMessage>(&received)) {
      if (auto* midi = std::get_if<DriverMessage::Midi>(&message->value)) {
        log_line(watch_line(midi->event));
      }
    }
  }
}

}  // namespace tavrick
