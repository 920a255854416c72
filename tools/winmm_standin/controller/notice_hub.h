#pragma once
// The registrations of the stand-in's cfgmgr32.dll (CM_Register_Notification) and powrprof.dll
// (PowerRegisterSuspendResumeNotification), and the notices the test sends them: device
// interfaces arriving and being removed, each to the registrations of its class, and suspends
// and resumes. Each registration has a connection of its own, whose thread in the program's
// process makes the callbacks. Used by the controller's one thread only.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_model.h"

namespace winmm_standin {

class NoticeHub {
 public:
  using Clock = std::chrono::steady_clock;

  /// `record` receives lines of the record; `send` writes a line on a notice connection.
  NoticeHub(std::function<void(std::string_view)> record,
            std::function<void(int connection, std::string_view line)> send);

  // Requests on notice connections.

  /// A registration for the interfaces of the class `guid` ("*": every class) on `connection`
  /// of process `pid`; the reply.
  [[nodiscard]] ReplyLine register_device(int connection, unsigned pid, std::string_view guid);
  /// A registration for suspends and resumes; the reply.
  [[nodiscard]] ReplyLine register_power(int connection, unsigned pid);
  /// The registration of `connection` is withdrawn (`withdrawn`) or its connection ended.
  void unregister(int connection, bool withdrawn);

  // Commands of the test.

  /// The notices of a device plugged in (`arrived`) or unplugged under the key `key`: its
  /// kernel-streaming filter, whose interface path `path` WinMM reports (class audio), and its
  /// MIDI input port, a software device of the stack `stack` (class midi-input). Nothing while
  /// device notices are off.
  void device_change(bool arrived, std::string_view key, const std::u16string& path, Stack stack);
  /// One notice of the interface `link` of the class `guid`, sent even while device notices are
  /// off.
  void interface_change(bool arrived, std::string_view guid, const std::u16string& link);
  /// Whether plugging and unplugging send notices (on at first).
  void set_device_notices(bool on) { m_device_notices = on; }
  void suspend();
  /// PBT_APMRESUMEAUTOMATIC now and, when `user_after` is set (a user woke the system),
  /// PBT_APMRESUMESUSPEND that much later.
  void resume(std::optional<std::chrono::milliseconds> user_after);
  /// When the next delayed notice is due; nothing when none waits.
  [[nodiscard]] std::optional<Clock::time_point> next_due() const;
  /// Sends the delayed notices that are due at `now`.
  void send_due(Clock::time_point now);

 private:
  struct Registration {
    std::string name;  // n1, n2, … for devices; p1, p2, … for power
    std::string guid;  // the class asked for, "*" for all; empty for power
    unsigned pid = 0;
  };

  void power(unsigned type);

  std::function<void(std::string_view)> m_record;
  std::function<void(int, std::string_view)> m_send;
  std::map<int, Registration> m_registrations;    // by connection
  std::vector<Clock::time_point> m_user_resumes;  // PBT_APMRESUMESUSPEND notices not sent yet
  unsigned m_next_device = 1;
  unsigned m_next_power = 1;
  bool m_device_notices = true;
};

/// The GUID text of the class called `name` (or `name` itself when it is a GUID); nothing for
/// anything else.
[[nodiscard]] std::optional<std::string> class_guid(std::string_view name);

}  // namespace winmm_standin
