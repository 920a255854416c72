// The process's console writer: created on first use, never destroyed, its thread never joined.

#include "desktop/console_writer.h"

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "desktop/console_queue.h"
#include "desktop/detached_thread.h"
#include "desktop/thread_name.h"

namespace tavrick {
namespace {

struct ConsoleWriter {
  ConsoleQueue queue{[](Stream stream, std::string_view text) { write_text(stream, text); },
                     ConsoleQueue::Limits{}};
  /// Set once at creation: false when the thread could not be made, and output is then written
  /// by the caller.
  bool threaded = false;
};

/// Whether the writer exists: the agent, which logs to its file, never makes it.
std::atomic<bool> g_writer_made{false};

ConsoleWriter& writer() {
  static ConsoleWriter* const instance = [] {
    auto* made = new ConsoleWriter;
    try {
      start_detached([made] {
        name_this_thread("console writer");
        while (made->queue.write_next()) {
        }
      });
      made->threaded = true;
    } catch (const std::system_error&) {
      // Out of threads: writing on the caller's thread may wait, but loses nothing.
    }
    g_writer_made = true;
    return made;
  }();
  return *instance;
}

}  // namespace

void queue_console_line(std::string line, Stream stream) {
  ConsoleWriter& w = writer();
  if (!w.threaded) {
    write_text(stream, line);
    return;
  }
  w.queue.push_line(std::move(line), stream);
}

void write_output(Stream stream, std::string_view text) {
  ConsoleWriter& w = writer();
  if (!w.threaded) {
    write_text(stream, text);
    return;
  }
  static_cast<void>(w.queue.write_and_wait(stream, std::string(text)));
}

bool flush_console_output() {
  if (!g_writer_made) {
    return true;
  }
  ConsoleWriter& w = writer();
  return !w.threaded || w.queue.flush();
}

void exit_process(int code) {
  // What is still queued after the wait is lost with the process: the output did not move for
  // seconds, and a stopped reader must not keep the program from ending.
  static_cast<void>(flush_console_output());
  std::_Exit(code);
}

}  // namespace tavrick
