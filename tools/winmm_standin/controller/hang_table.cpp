// Hung calls of the WinMM stand-in.

#include "hang_table.h"

#include <algorithm>
#include <utility>

namespace winmm_standin {

// The two callbacks are kept as given; `m_record` gets each hang's start and end line, and
// `m_send` writes "go" to a call's await connection.
HangTable::HangTable(std::function<void(std::string_view)> record,
                     std::function<void(int, std::string_view)> send)
    : m_record(std::move(record)), m_send(std::move(send)) {}

void HangTable::arm(std::string function, std::optional<std::chrono::milliseconds> length,
                    int count) {
  // Removing any earlier entry first leaves at most one Armed per function, so arming again
  // replaces the count and length instead of adding a second entry that `gate` would never reach.
  disarm(function);
  m_armed.push_back(Armed{std::move(function), length, count});
}

void HangTable::disarm(std::string_view function) {
  std::erase_if(m_armed, [function](const Armed& armed) { return armed.function == function; });
}

void HangTable::release(std::string_view function) {
  std::vector<unsigned> tokens;
  for (const auto& [token, hang] : m_hangs) {
    // Only hangs with no due time that are not yet over are picked. Tokens are gathered first
    // because `finish` erases entries from `m_hangs` while the loop would still be walking it.
    if (!hang.due && !hang.over && (function.empty() || hang.function == function)) {
      tokens.push_back(token);
    }
  }
  for (const unsigned token : tokens) {
    finish(token);
  }
}

ReplyLine HangTable::gate(unsigned pid, std::string_view function) {
  const auto armed = std::find_if(m_armed.begin(), m_armed.end(),
                                  [function](const Armed& a) { return a.function == function; });
  if (armed == m_armed.end()) {
    return "ok";
  }
  const auto now = Clock::now();
  Hang hang{pid, std::string(function), now, std::nullopt, -1, false};
  std::string text = "pid " + std::to_string(pid) + " " + hang.function + " hangs ";
  if (armed->length) {
    hang.due = now + *armed->length;
    text += "for " + std::to_string(armed->length->count()) + " ms";
  } else {
    text += "until released";
  }
  // A count of -1 fails the `> 0` test and never runs down, so the entry stays until disarmed.
  // With a count of 2, the first call leaves 1 and the second reaches 0 and erases it. The length
  // is read into `hang` and `text` before this erase.
  if (armed->count > 0 && --armed->count == 0) {
    m_armed.erase(armed);
  }
  m_record(text);
  const unsigned token = m_next_token++;
  m_hangs.emplace(token, std::move(hang));
  return "ok hang " + std::to_string(token);
}

void HangTable::await(int connection, unsigned token) {
  const auto found = m_hangs.find(token);
  // An unknown token, whether already finished, dropped by `end_connection` or never handed out,
  // is answered with "go" at once, so the caller does not wait with nobody to wake it.
  if (found == m_hangs.end()) {
    m_send(connection, "go");
    return;
  }
  found->second.connection = connection;
  if (found->second.over) {
    finish(token);
  }
}

void HangTable::finish(unsigned token) {
  Hang& hang = m_hangs.at(token);
  hang.over = true;
  // With no await connection yet, the hang is only marked over and kept, so that `await` can
  // finish it when the connection comes.
  if (hang.connection < 0) {
    return;
  }
  // The time is measured from `gate`, so it includes any delay before the await connection came.
  const auto took =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - hang.start);
  m_record("pid " + std::to_string(hang.pid) + " " + hang.function + " goes on after " +
           std::to_string(took.count()) + " ms");
  m_send(hang.connection, "go");
  m_hangs.erase(token);
}

void HangTable::end_connection(int connection) {
  // Only hangs that wait on this connection are dropped; hangs whose await connection never came
  // stay.
  std::erase_if(m_hangs,
                [connection](const auto& entry) { return entry.second.connection == connection; });
}

std::optional<HangTable::Clock::time_point> HangTable::next_due() const {
  std::optional<Clock::time_point> next;
  for (const auto& [token, hang] : m_hangs) {
    // Hangs that are already over are skipped because they wait only for their await connection,
    // not for the clock.
    if (hang.due && !hang.over && (!next || *hang.due < *next)) {
      next = hang.due;
    }
  }
  return next;
}

void HangTable::end_due(Clock::time_point now) {
  std::vector<unsigned> tokens;
  for (const auto& [token, hang] : m_hangs) {
    // The test is inclusive: a hang due exactly at `now` ends. Tokens are gathered first because
    // `finish` erases entries.
    if (hang.due && !hang.over && *hang.due <= now) {
      tokens.push_back(token);
    }
  }
  for (const unsigned token : tokens) {
    finish(token);
  }
}

}  // namespace winmm_standin
