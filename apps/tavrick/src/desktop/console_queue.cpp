// The console program's output queue and its writer's steps.

#include "desktop/console_queue.h"

#include <limits>
#include <utility>

namespace tavrick {
namespace {

/// The entry number that no entry has: a flush waits for every entry alike.
constexpr std::uint64_t k_no_entry = std::numeric_limits<std::uint64_t>::max();

}  // namespace

std::string dropped_lines_notice(std::uint64_t count) {
  return "! đã bỏ " + std::to_string(count) + " dòng vì đầu ra bị nghẽn";
}

ConsoleQueue::ConsoleQueue(Sink sink, Limits limits) : m_sink(std::move(sink)), m_limits(limits) {}

std::uint64_t ConsoleQueue::append_locked(Stream stream, std::string text) {
  m_bytes += text.size();
  m_entries.push_back(Entry{stream, std::move(text)});
  return m_queued++;
}

void ConsoleQueue::append_notice_locked() {
  if (m_dropped == 0) {
    return;
  }
  std::string notice = dropped_lines_notice(m_dropped);
  notice += '\n';
  m_dropped = 0;
  append_locked(Stream::out, std::move(notice));
}

void ConsoleQueue::push_line(std::string line, Stream stream) {
  {
    const std::lock_guard lock(m_mutex);
    const bool room = m_entries.size() < m_limits.lines &&
                      (m_bytes + line.size() <= m_limits.bytes || m_entries.empty());
    if (!room) {
      ++m_dropped;
      return;
    }
    append_notice_locked();
    append_locked(stream, std::move(line));
  }
  m_work.notify_one();
}

bool ConsoleQueue::write_and_wait(Stream stream, std::string text) {
  std::unique_lock lock(m_mutex);
  // Lines dropped before this text are counted before it, where they were lost.
  append_notice_locked();
  const std::uint64_t own = append_locked(stream, std::move(text));
  m_work.notify_one();
  return wait_written(lock, own + 1, own);
}

bool ConsoleQueue::flush() {
  std::unique_lock lock(m_mutex);
  return wait_written(lock, m_queued, k_no_entry);
}

bool ConsoleQueue::wait_written(std::unique_lock<std::mutex>& lock, std::uint64_t end,
                                std::uint64_t own) {
  while (m_written < end) {
    // Only a writer inside a write can be stalled; one between texts is about to take the next.
    if (!m_writing || m_written == own) {
      m_progress.wait(lock);
      continue;
    }
    const Clock::time_point give_up = m_taken_at + m_limits.stall;
    if (Clock::now() >= give_up) {
      return false;
    }
    m_progress.wait_until(lock, give_up);
  }
  return true;
}

bool ConsoleQueue::write_next() {
  std::unique_lock lock(m_mutex);
  m_work.wait(lock, [this] { return !m_entries.empty() || m_closed; });
  if (m_entries.empty()) {
    return false;
  }
  const Entry entry = std::move(m_entries.front());
  m_entries.pop_front();
  m_bytes -= entry.text.size();
  // Taking an entry makes room: lines dropped while the queue was full are counted at its end,
  // where they would have been.
  append_notice_locked();
  m_writing = true;
  m_taken_at = Clock::now();
  lock.unlock();
  m_progress.notify_all();

  m_sink(entry.stream, entry.text);

  lock.lock();
  m_writing = false;
  ++m_written;
  lock.unlock();
  m_progress.notify_all();
  return true;
}

void ConsoleQueue::close() {
  {
    const std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  m_work.notify_all();
}

}  // namespace tavrick
