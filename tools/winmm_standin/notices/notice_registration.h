#pragma once
// One registration of the stand-in's notification DLLs (cfgmgr32.dll, powrprof.dll): a
// connection to the controller of its own and a thread that reads its notices and makes the
// program's callbacks, one at a time, as the system's threads make them on Windows.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "dll/controller_link.h"

namespace winmm_standin {

class NoticeRegistration {
 public:
  /// Called on the registration's thread with each notice line (see protocol.h).
  using Deliver = std::function<void(std::string_view notice)>;

  /// Registers with the controller (`what`: "device GUID", "device *" or "power") and starts
  /// the thread that calls `deliver`; nothing when the controller cannot be reached or refuses.
  /// Any thread.
  [[nodiscard]] static std::unique_ptr<NoticeRegistration> open(std::string_view what,
                                                                Deliver deliver);
  NoticeRegistration(const NoticeRegistration&) = delete;
  NoticeRegistration& operator=(const NoticeRegistration&) = delete;
  ~NoticeRegistration();

  /// Ends the registration: no callback begins once it returns, and one under way has ended,
  /// unless this is called from inside a callback of this registration (the system waits for
  /// it then, a deadlock): that is recorded, and the thread ends after the callback. True when
  /// the object may be destroyed now; false when its thread still uses it (it is left to
  /// leak). Any thread; once only.
  [[nodiscard]] bool close();
  /// Adds `text` to the record. Any thread.
  void record(std::string_view text);
  /// The registration's name in the record (n1, p1, …).
  [[nodiscard]] const std::string& name() const { return m_name; }

 private:
  NoticeRegistration(LineSocket socket, std::string name, Deliver deliver);
  void read_loop();

  LineSocket m_socket;  // read by the thread; written under m_write_lock
  const std::string m_name;
  const Deliver m_deliver;
  std::mutex m_write_lock;
  std::atomic<bool> m_closed{false};
  std::thread m_thread;
};

/// The registrations of the type `Entry` (which owns its NoticeRegistration in `notices`) that
/// a program holds and has not withdrawn, by the address its handle carries. Never destroyed:
/// callbacks may run as the process ends. Any thread.
template <class Entry>
class LiveRegistrations {
 public:
  /// Keeps `entry` and returns the handle the program gets for it.
  static void* hand_out(std::unique_ptr<Entry> entry) {
    std::lock_guard lock(state().lock);
    return *state().live.insert(entry.release()).first;
  }
  /// Ends the registration of `handle` (waiting for a callback under way, unless called from
  /// it); false when `handle` is none that hand_out gave and is still live.
  static bool withdraw(void* handle) {
    auto* entry = static_cast<Entry*>(handle);
    {
      std::lock_guard lock(state().lock);
      if (state().live.erase(entry) == 0) {
        return false;
      }
    }
    // A registration withdrawn from inside its own callback is left to leak: its thread still
    // runs that callback.
    if (entry->notices->close()) {
      delete entry;
    }
    return true;
  }

 private:
  struct State {
    std::mutex lock;
    std::set<Entry*> live;
  };
  static State& state() {
    static auto* all = new State();
    return *all;
  }
};

}  // namespace winmm_standin
