// What the phases of winmm_standin_check share.

#include "check_support.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace check {

namespace {

// Every callback of every handle is kept in g_events in the order it arrived, and g_arrived wakes
// wait_events each time one is appended.
std::mutex g_lock;
std::condition_variable g_arrived;
std::vector<Event> g_events;  // guarded by g_lock

}  // namespace

void CALLBACK procedure(HMIDIIN handle, UINT message, DWORD_PTR, DWORD_PTR param1,
                        DWORD_PTR param2) {
  // bytes and flags stay 0 except for a returned buffer, and thread records which thread called
  // back.
  Event event{handle, message, param1, param2, 0, 0, std::this_thread::get_id()};
  if (message == MIM_LONGDATA || message == MIM_LONGERROR) {
    // For MIM_LONGDATA and MIM_LONGERROR, param1 is the MIDIHDR, so its count and flags are copied
    // now, as they were at the callback.
    const auto* header = reinterpret_cast<const MIDIHDR*>(param1);
    event.bytes = header->dwBytesRecorded;
    event.flags = header->dwFlags;
  }
  std::lock_guard lock(g_lock);
  g_events.push_back(event);
  g_arrived.notify_all();
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  std::exit(1);
}

void expect(bool holds, const std::string& what) {
  if (!holds) {
    fail(what);
  }
}

void expect_result(MMRESULT result, MMRESULT expected, const std::string& what) {
  expect(result == expected,
         what + ": " + std::to_string(result) + " instead of " + std::to_string(expected));
}

std::vector<Event> wait_events(std::size_t count, const std::string& what) {
  std::unique_lock lock(g_lock);
  // The predicate is checked again after every wakeup, and failing after 30 s ends the program.
  if (!g_arrived.wait_for(lock, std::chrono::seconds(30),
                          [count] { return g_events.size() >= count; })) {
    fail("waiting for " + what);
  }
  // Returns every event so far, of every handle, which may be more than count.
  return g_events;
}

void step(const char* name) {
  std::printf("step %s\n", name);
  // The flush lets the test see the step at once, before this program blocks waiting for its
  // answer.
  std::fflush(stdout);
}

std::wstring caps_name(UINT_PTR device, MMRESULT& result) {
  MIDIINCAPSW caps{};
  result = midiInGetDevCapsW(device, &caps, sizeof(caps));
  return caps.szPname;
}

int number_of(const std::wstring& name) {
  const UINT count = midiInGetNumDevs();
  for (UINT number = 0; number < count; ++number) {
    MMRESULT result = 0;
    // A device counts only if its caps query succeeded, so a failed query whose name is empty
    // never matches.
    if (caps_name(number, result) == name && result == MMSYSERR_NOERROR) {
      return static_cast<int>(number);
    }
  }
  return -1;
}

std::wstring path_of(UINT number) {
  const auto device = reinterpret_cast<HMIDIIN>(static_cast<UINT_PTR>(number));
  ULONG size = 0;
  if (midiInMessage(device, k_query_device_interface_size, reinterpret_cast<DWORD_PTR>(&size), 0) !=
      MMSYSERR_NOERROR) {
    return {};
  }
  // size is in bytes, so 8 bytes gives 4 characters plus one extra that keeps the string
  // terminated.
  std::vector<wchar_t> path(size / 2 + 1, L'\0');
  (void)midiInMessage(device, k_query_device_interface, reinterpret_cast<DWORD_PTR>(path.data()),
                      size);
  return path.data();
}

std::size_t event_count() {
  std::lock_guard lock(g_lock);
  return g_events.size();
}

std::vector<Event> events_of(HMIDIIN handle) {
  std::lock_guard lock(g_lock);
  std::vector<Event> mine;
  for (const Event& event : g_events) {
    if (event.handle == handle) {
      mine.push_back(event);
    }
  }
  return mine;
}

void wait_for_flag(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring flag(path, length);
  flag.erase(flag.find_last_of(L'\\') + 1);
  flag += name;
  wait_until([&] { return GetFileAttributesW(flag.c_str()) != INVALID_FILE_ATTRIBUTES; },
             "the test's sign did not come");
}

}  // namespace check
