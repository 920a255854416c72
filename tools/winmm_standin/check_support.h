#pragma once
// What the phases of winmm_standin_check share: an input procedure that keeps every callback,
// the checks that end the program at the first difference, the steps the test answers, and
// the listing by name. The program's threads and the stand-in's service threads use them.

#include <windows.h>
// mmsystem.h needs the types of windows.h first.
#include <mmsystem.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace check {

inline constexpr UINT k_query_device_interface_size = 0x80D;
inline constexpr UINT k_query_device_interface = 0x80C;

/// One call of the input procedure.
struct Event {
  HMIDIIN handle;
  UINT message;
  DWORD_PTR param1;
  DWORD_PTR param2;
  DWORD bytes;  // dwBytesRecorded of a returned buffer
  DWORD flags;  // its dwFlags when it came back
  std::thread::id thread;
};

/// The input procedure: keeps every call as an Event.
void CALLBACK procedure(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                        DWORD_PTR param2);

/// Says "FAIL: what" on standard error and ends the program with exit code 1.
[[noreturn]] void fail(const std::string& what);
void expect(bool holds, const std::string& what);
void expect_result(MMRESULT result, MMRESULT expected, const std::string& what);
/// Waits until `count` events have come in all (within 30 s); all of them.
std::vector<Event> wait_events(std::size_t count, const std::string& what);
/// The events of `handle` so far.
std::vector<Event> events_of(HMIDIIN handle);
std::size_t event_count();
/// Prints "step NAME", which the test answers with its commands.
void step(const char* name);
/// Waits until the test has made the file NAME in this program's folder (within 30 s).
void wait_for_flag(const wchar_t* name);

std::wstring caps_name(UINT_PTR device, MMRESULT& result);
/// The number of the device called `name` now, or -1.
int number_of(const std::wstring& name);
/// The interface path of device `number`, empty when a query fails.
std::wstring path_of(UINT number);

/// Waits until `holds` (checked every 10 ms, for up to 30 s).
template <class Condition>
void wait_until(Condition&& holds, const std::string& what) {
  for (int tries = 0; !holds(); ++tries) {
    expect(tries < 3000, what);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The phases, each run by a process of its own (see check_main.cpp).
void check_classic();
void check_services();
void check_notices();

}  // namespace check
