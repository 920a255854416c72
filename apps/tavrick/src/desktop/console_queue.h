#pragma once
// The console program's output in order, written by one writer: log lines are queued without
// waiting and dropped beyond a bound, command output is queued and waited for. A stalled
// standard output (a mouse selection in a classic console, a pipe nobody reads) then holds up
// only the writer, never the threads of the bridge.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "desktop/console_output.h"

namespace tavrick {

/// The text that stands where `count` log lines were dropped (no line end).
[[nodiscard]] std::string dropped_lines_notice(std::uint64_t count);

/// A bounded queue of texts for standard output and error, and the steps of the one thread that
/// writes them. Texts come out whole, in the order they were queued.
class ConsoleQueue {
 public:
  /// Writes one text to its stream; may block for as long as the stream is stalled.
  using Sink = std::function<void(Stream, std::string_view)>;

  struct Limits {
    /// Queued log lines beyond this many are dropped. A person spinning an unbound knob logs
    /// about a hundred lines a second: 4096 lines keep some 40 s of that, more than a mouse
    /// selection usually lasts, in a few hundred KiB.
    std::size_t lines = 4096;
    /// Queued text beyond this many bytes is dropped too, so that long lines (a refusal quoting
    /// a 4 MiB reply) cannot make the queue large. A line longer than this alone still passes
    /// into an empty queue.
    std::size_t bytes = std::size_t{4} << 20;
    /// Waiting for the writer ends when it has been this long inside the write of one text that
    /// is not the one waited for: the output is taken to be stalled.
    std::chrono::milliseconds stall{5000};
  };

  /// `sink` is called by the writer only, never with the queue's lock held.
  explicit ConsoleQueue(Sink sink, Limits limits);
  ConsoleQueue(const ConsoleQueue&) = delete;
  ConsoleQueue& operator=(const ConsoleQueue&) = delete;

  /// Queues `line` (with its line end) for `stream` and returns at once, never waiting for the
  /// writer. While the queue is full the line is dropped and counted; once there is room again
  /// one line (dropped_lines_notice) says how many went. Any thread.
  void push_line(std::string line, Stream stream = Stream::out);

  /// Queues `text` for `stream` after everything queued before it, never dropping it, and waits
  /// until the writer has written it. The wait gives up, leaving the text queued, only when the
  /// writer has been inside the write of an earlier text for Limits::stall; once this text is being
  /// written it waits as long as the write takes, as a direct write would. True when written.
  /// Not for the bridge's threads; the main thread of a console command.
  [[nodiscard]] bool write_and_wait(Stream stream, std::string text);

  /// Waits until everything queued before the call has been written, or until the writer has
  /// been inside the write of one text for Limits::stall. True when everything was written. Any
  /// thread but the writer.
  [[nodiscard]] bool flush();

  /// One step of the writer: waits for the next text (or close()), writes it through the sink,
  /// and returns true; false once closed with nothing left. The writer thread only.
  bool write_next();

  /// Lets write_next return false once the queue is empty. For tests: the programs' writer runs
  /// until the process ends.
  void close();

 private:
  struct Entry {
    Stream stream;
    std::string text;
  };

  using Clock = std::chrono::steady_clock;

  /// Appends an entry and gives its number in the order of writing. m_mutex held.
  std::uint64_t append_locked(Stream stream, std::string text);
  /// Queues the dropped-lines notice if lines were dropped since the last one. m_mutex held.
  void append_notice_locked();
  /// Waits until the entries before number `end` are written, or the writer is stalled in the
  /// write of an entry other than `own` (k_no_entry: any). m_mutex held through `lock`.
  bool wait_written(std::unique_lock<std::mutex>& lock, std::uint64_t end, std::uint64_t own);

  const Sink m_sink;
  const Limits m_limits;

  std::mutex m_mutex;
  std::condition_variable m_work;      ///< an entry was queued, or the queue closed
  std::condition_variable m_progress;  ///< the writer took or wrote an entry
  std::deque<Entry> m_entries;         ///< guarded by m_mutex; queued, not yet taken by the writer
  std::size_t m_bytes = 0;             ///< guarded by m_mutex; text in m_entries
  std::uint64_t m_dropped = 0;         ///< guarded by m_mutex; lines dropped since the last notice
  std::uint64_t m_queued = 0;          ///< guarded by m_mutex; entries ever queued
  std::uint64_t m_written = 0;   ///< guarded by m_mutex; entries written (always the first ones)
  bool m_writing = false;        ///< guarded by m_mutex; the writer is in the sink
  Clock::time_point m_taken_at;  ///< guarded by m_mutex; when the writer took the entry it writes
  bool m_closed = false;         ///< guarded by m_mutex
};

}  // namespace tavrick
