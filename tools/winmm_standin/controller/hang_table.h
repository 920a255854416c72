#pragma once
// Calls of the WinMM stand-in that hang, as calls into a Windows MIDI service that does not
// answer: the test arms a function to hang for a time or until it releases it, and the next
// calls of that function (in any process) ask here at their start ("gate") and then wait on an
// await connection of their own until the hang ends. Used by the controller's one thread only.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_model.h"

namespace winmm_standin {

class HangTable {
 public:
  using Clock = std::chrono::steady_clock;

  /// `record` receives lines of the record; `send` writes a line on an await connection.
  HangTable(std::function<void(std::string_view)> record,
            std::function<void(int connection, std::string_view line)> send);

  /// The next `count` calls of `function` (-1: every call until disarmed) hang for `length`, or
  /// until released when `length` is not set.
  void arm(std::string function, std::optional<std::chrono::milliseconds> length, int count);
  /// No more calls of `function` hang; those hanging now go on hanging.
  void disarm(std::string_view function);
  /// Ends the hangs without a length now under way, of `function` or of every function when it
  /// is empty.
  void release(std::string_view function);

  /// A call of `function` in process `pid` begins; "ok", or "ok hang T" when it is to wait.
  [[nodiscard]] ReplyLine gate(unsigned pid, std::string_view function);
  /// The call with the token `token` waits on `connection`.
  void await(int connection, unsigned token);
  /// An await connection has ended (its process did).
  void end_connection(int connection);

  /// When the next timed hang ends; nothing when none is under way.
  [[nodiscard]] std::optional<Clock::time_point> next_due() const;
  /// Ends the timed hangs that are due at `now`.
  void end_due(Clock::time_point now);

 private:
  struct Armed {
    std::string function;
    std::optional<std::chrono::milliseconds> length;
    int count = 1;
  };
  struct Hang {
    unsigned pid = 0;
    std::string function;
    Clock::time_point start;
    std::optional<Clock::time_point> due;  // none: until released
    int connection = -1;                   // the await connection, once it came
    bool over = false;                     // ended before its await connection came
  };

  /// Lets the call of `token` go on, now or as soon as its await connection comes.
  void finish(unsigned token);

  std::function<void(std::string_view)> m_record;
  std::function<void(int, std::string_view)> m_send;
  std::vector<Armed> m_armed;
  std::map<unsigned, Hang> m_hangs;  // by token
  unsigned m_next_token = 1;
};

}  // namespace winmm_standin
