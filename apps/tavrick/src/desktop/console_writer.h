#pragma once
// The process's one console writer: a thread that writes the console program's output from a
// ConsoleQueue, so that the threads of the bridge never wait on standard output.

#include <string>
#include <string_view>

#include "desktop/console_output.h"

namespace tavrick {

/// Queues one log line (its line end included) for `stream` and returns without waiting for the
/// output; beyond the queue's bound the line is dropped and counted (ConsoleQueue). The writer
/// thread is started on first use; when no thread can be made the line is written at once
/// instead. Any thread; log_line calls it with the log's lock held, the MIDI backends for their
/// warnings on standard error.
void queue_console_line(std::string line, Stream stream = Stream::out);

/// Writes command output (the text as it is: add "\n" yourself) to `stream` after every line
/// queued before it, and returns once it is written, or once the output has been stalled for
/// 5 s on earlier lines (the text then stays queued). A command's main thread, never a thread
/// of the bridge.
void write_output(Stream stream, std::string_view text);

/// Waits until everything queued so far is written, or until the output has been stalled for
/// 5 s. True when everything was written. Any thread but the writer.
[[nodiscard]] bool flush_console_output();

/// Ends the process at once with `code`, after flush_console_output: without running
/// destructors, which objects the bridge's threads still use. The main thread of either program.
[[noreturn]] void exit_process(int code);

}  // namespace tavrick
