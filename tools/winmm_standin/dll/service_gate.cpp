// The stand-in's process-wide WinMM lock and its hangs.

#include "service_gate.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "controller_link.h"
#include "input_handle.h"

namespace winmm_standin {

namespace {

/// Held by a call while it passes the gate, for as long as it hangs. Never destroyed: a call
/// may still hang while the process ends.
std::mutex& process_lock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::atomic<int> g_hanging{0};  // calls of this process hanging now

}  // namespace

void pass_gate(std::string_view function) {
  auto& link = ControllerLink::get();
  // The documentation of MidiInProc: no multimedia function may be called from inside it.
  if (const unsigned handle = InputHandle::delivering_here(); handle != 0) {
    link.record(handle, std::string(function) + " from the input procedure");
  }
  const bool behind = g_hanging.load() > 0;
  const auto start = std::chrono::steady_clock::now();
  std::lock_guard lock(process_lock());
  if (behind) {
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    link.record(0, "pid " + std::to_string(GetCurrentProcessId()) + " " + std::string(function) +
                       " waited " + std::to_string(waited.count()) + " ms behind a hung call");
  }
  const Reply reply = link.request("gate " + std::string(function));
  if (reply.code != 0 || !reply.value.starts_with("hang ")) {
    return;
  }
  // The wait has a connection of its own, so that the process's other threads can still record
  // (data reaches handles that are open while an open or a listing hangs).
  ++g_hanging;
  if (auto await = LineSocket::connect_to_controller();
      await && await->send_line("await " + reply.value.substr(5))) {
    (void)await->read_line();
  }
  --g_hanging;
}

}  // namespace winmm_standin
