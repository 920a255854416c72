// The services phase of winmm_standin_check: what the Windows MIDI Services do that the classic
// stack does not, and the hung service. The test switches the stand-in to the MIDI Services and
// plugs "Multi", "Empty Path" (WinMM reports an empty path of 2 bytes), "Zero Path" (an empty
// path of 0 bytes), "Upper" (path \\?\USB#Check#U), "Gone", "Stranded" and "Deaf" before it
// starts, and answers each step this program prints:
//   play_shared    play m b0 07 05              play_empty     play e 90 01 7f
//   stream         stream m 1000 f0, 98 data bytes, f7
//   wdmaud2        buffers wdmaud2, then the file wdmaud2.flag here
//   partial        play m f0 01 02
//   documented     buffers documented, then the file documented.flag here
//   hang_timed     hang midiInGetNumDevs 1500, then the file armed.flag here
//   hanging        the file hung.flag here, once the record shows the hang
//   hang_held      hang midiInOpen held, then the file held.flag here
//   opening        release, once the record shows the hang and this program has not said
//                  "opened"
//   gone_error     removal MMSYSERR_ERROR, unplug g
//   gone_stranded  removal MMSYSERR_NODRIVER stranded, unplug s
//   silent_replug  silent-replug d, then the file deaf.flag here
//   play_deaf      play d 90 02 7f

#include <windows.h>
// tlhelp32.h needs the types of windows.h first.
#include <tlhelp32.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "check_support.h"

namespace check {

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD k_buffer_size = 64;

/// An input procedure that also calls midiInGetNumDevs at each short message, which no sound
/// program does (the stand-in records it).
void CALLBACK calling_procedure(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                DWORD_PTR param2) {
  procedure(handle, message, instance, param1, param2);
  if (message == MIM_DATA) {
    (void)midiInGetNumDevs();
  }
}

/// A handle on the device called `name`, opened with `callback`, started.
HMIDIIN open_started(const wchar_t* name, void (*callback)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR,
                                                           DWORD_PTR) = &procedure) {
  const int number = number_of(name);
  expect(number >= 0, "not listed");
  HMIDIIN handle = nullptr;
  expect_result(midiInOpen(&handle, static_cast<UINT>(number),
                           reinterpret_cast<DWORD_PTR>(callback), 0, CALLBACK_FUNCTION),
                MMSYSERR_NOERROR, "open");
  expect_result(midiInStart(handle), MMSYSERR_NOERROR, "start");
  return handle;
}

/// A buffer of its own, prepared and queued on `handle`.
struct QueuedBuffer {
  std::array<char, k_buffer_size> data{};
  MIDIHDR header{};

  explicit QueuedBuffer(HMIDIIN handle) {
    header.lpData = data.data();
    header.dwBufferLength = k_buffer_size;
    expect_result(midiInPrepareHeader(handle, &header, sizeof(header)), MMSYSERR_NOERROR,
                  "prepare");
    expect_result(midiInAddBuffer(handle, &header, sizeof(header)), MMSYSERR_NOERROR, "add");
  }
};

/// Whether `handle` got a short message `packed`.
bool heard(HMIDIIN handle, DWORD_PTR packed) {
  for (const Event& event : events_of(handle)) {
    if (event.message == MIM_DATA && event.param1 == packed) {
      return true;
    }
  }
  return false;
}

std::size_t thread_count() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  expect(snapshot != INVALID_HANDLE_VALUE, "no thread snapshot");
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  std::size_t count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    count += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  }
  CloseHandle(snapshot);
  return count;
}

/// Several programs and handles may hold one port, and each gets every message.
void check_shared_port() {
  HMIDIIN first = open_started(L"Multi", &calling_procedure);
  HMIDIIN second = open_started(L"Multi");
  step("play_shared");
  wait_until([&] { return heard(first, 0x0507B0) && heard(second, 0x0507B0); },
             "not both holders heard the message");
  expect_result(midiInClose(first), MMSYSERR_NOERROR, "close the first holder");
  expect_result(midiInClose(second), MMSYSERR_NOERROR, "close the second holder");
}

/// A device that sends at its own rate: a message over two buffers comes as fast as it is sent.
void check_stream() {
  HMIDIIN handle = open_started(L"Multi");
  QueuedBuffer first(handle);
  QueuedBuffer second(handle);
  const auto start = Clock::now();
  step("stream");
  wait_until([&] { return (second.header.dwFlags & MHDR_DONE) != 0; }, "the stream's end");
  // 100 bytes at 1,000 bytes a second, sent after the step.
  expect(Clock::now() - start >= std::chrono::milliseconds(99), "the stream came too fast");
  expect(first.header.dwBytesRecorded == k_buffer_size && second.header.dwBytesRecorded == 36,
         "the stream's bytes");
  expect_result(midiInReset(handle), MMSYSERR_NOERROR, "reset");
  for (QueuedBuffer* buffer : {&first, &second}) {
    expect_result(midiInUnprepareHeader(handle, &buffer->header, sizeof(MIDIHDR)), MMSYSERR_NOERROR,
                  "unprepare");
  }
  expect_result(midiInClose(handle), MMSYSERR_NOERROR, "close");
}

/// The MIDI Services' driver: a stop ends a message under way as an error; a reset marks the
/// buffers done without calling the procedure.
void check_driver_buffers() {
  step("wdmaud2");
  wait_for_flag(L"wdmaud2.flag");
  HMIDIIN handle = open_started(L"Multi");
  QueuedBuffer first(handle);
  QueuedBuffer second(handle);
  step("partial");
  wait_until([&] { return first.header.dwBytesRecorded == 3; }, "the start of a message");
  std::size_t before = events_of(handle).size();
  expect_result(midiInStop(handle), MMSYSERR_NOERROR, "stop");
  auto events = events_of(handle);
  expect(events.size() == before + 1 && events.back().message == MIM_LONGERROR &&
             events.back().bytes == 3 && events.back().flags == (MHDR_PREPARED | MHDR_DONE),
         "a stop hands the message under way back as an error");
  before = events.size();
  expect_result(midiInReset(handle), MMSYSERR_NOERROR, "reset");
  expect(second.header.dwFlags == (MHDR_PREPARED | MHDR_DONE), "the reset marks the buffer done");
  expect(events_of(handle).size() == before, "the reset called the procedure");
  for (QueuedBuffer* buffer : {&first, &second}) {
    expect_result(midiInUnprepareHeader(handle, &buffer->header, sizeof(MIDIHDR)), MMSYSERR_NOERROR,
                  "unprepare");
  }
  expect_result(midiInClose(handle), MMSYSERR_NOERROR, "close");
  step("documented");
  wait_for_flag(L"documented.flag");
}

/// Ports whose interface path is empty, and the lower-case paths of the MIDI Services.
void check_paths() {
  const auto query = [](const wchar_t* name, ULONG& size, std::array<wchar_t, 4>& path,
                        DWORD_PTR bytes) {
    const auto device = reinterpret_cast<HMIDIIN>(static_cast<UINT_PTR>(number_of(name)));
    expect_result(
        midiInMessage(device, k_query_device_interface_size, reinterpret_cast<DWORD_PTR>(&size), 0),
        MMSYSERR_NOERROR, "size query");
    path.fill(L'x');
    return midiInMessage(device, k_query_device_interface, reinterpret_cast<DWORD_PTR>(path.data()),
                         bytes);
  };
  ULONG size = 99;
  std::array<wchar_t, 4> path{};
  expect_result(query(L"Empty Path", size, path, 2), MMSYSERR_NOERROR, "an empty path");
  expect(size == 2 && path[0] == L'\0', "a path of only the NUL, 2 bytes");
  expect_result(query(L"Zero Path", size, path, 2), MMSYSERR_NOERROR, "an empty path");
  expect(size == 0 && path[0] == L'\0', "size 0, a path of only the NUL");
  expect_result(query(L"Zero Path", size, path, 0), MMSYSERR_INVALPARAM, "no room for the NUL");
  expect(path_of(static_cast<UINT>(number_of(L"Upper"))) == L"\\\\?\\usb#check#u",
         "the MIDI Services report the path in lower case");

  HMIDIIN handle = open_started(L"Empty Path");
  step("play_empty");
  wait_until([&] { return heard(handle, 0x7F0190); }, "a port without a path is not heard");
  expect_result(midiInClose(handle), MMSYSERR_NOERROR, "close");
}

/// A call that hangs holds up the process's other calls; a held one goes on once released.
void check_hangs() {
  step("hang_timed");
  wait_for_flag(L"armed.flag");
  const auto start = Clock::now();
  std::thread listing([] { (void)midiInGetNumDevs(); });
  step("hanging");
  wait_for_flag(L"hung.flag");
  MMRESULT result = 0;
  (void)caps_name(0, result);
  // The hang began after `start` and lasts 1.5 s: the caps call waited for it.
  expect(Clock::now() - start >= std::chrono::milliseconds(1500),
         "a call went on while another call of the process hung");
  listing.join();

  const int number = number_of(L"Multi");
  step("hang_held");
  wait_for_flag(L"held.flag");
  HMIDIIN handle = nullptr;
  std::thread opening([&] {
    result = midiInOpen(&handle, static_cast<UINT>(number), 0, 0, CALLBACK_NULL);
    std::puts("opened");
    std::fflush(stdout);
  });
  step("opening");
  opening.join();
  expect_result(result, MMSYSERR_NOERROR, "the held open once released");
  expect_result(midiInClose(handle), MMSYSERR_NOERROR, "close");
}

/// A handle whose device went answers MMSYSERR_ERROR to every call but its close, which lets go
/// of the queued buffer; nothing is called back.
void check_removed_error() {
  HMIDIIN handle = open_started(L"Gone");
  QueuedBuffer buffer(handle);
  const std::size_t before = events_of(handle).size();
  step("gone_error");
  wait_until([&] { return midiInStart(handle) == MMSYSERR_ERROR; },
             "the handle does not answer MMSYSERR_ERROR");
  expect_result(midiInStop(handle), MMSYSERR_ERROR, "stop");
  expect_result(midiInReset(handle), MMSYSERR_ERROR, "reset");
  expect_result(midiInUnprepareHeader(handle, &buffer.header, sizeof(MIDIHDR)), MMSYSERR_ERROR,
                "unprepare");
  expect_result(midiInClose(handle), MMSYSERR_NOERROR, "close");
  expect(buffer.header.dwFlags == (MHDR_PREPARED | MHDR_INQUEUE), "the buffer never came back");
  expect(events_of(handle).size() == before, "a removed handle called back");
}

/// Builds that refuse reset and stop after a removal: the close can never complete, and the
/// stand-in's threads of those handles end all the same.
void check_stranded() {
  const std::size_t threads = thread_count();
  std::array<HMIDIIN, 3> handles{};
  std::array<std::array<QueuedBuffer*, 2>, 3> buffers{};
  for (std::size_t i = 0; i < handles.size(); ++i) {
    handles[i] = open_started(L"Stranded");
    for (QueuedBuffer*& buffer : buffers[i]) {
      buffer = new QueuedBuffer(handles[i]);  // the system keeps them: never freed
    }
  }
  step("gone_stranded");
  for (std::size_t i = 0; i < handles.size(); ++i) {
    HMIDIIN handle = handles[i];
    const std::size_t before = events_of(handle).size();
    wait_until([&] { return midiInStart(handle) == MMSYSERR_NODRIVER; },
               "the handle does not answer MMSYSERR_NODRIVER");
    expect_result(midiInReset(handle), MMSYSERR_NODRIVER, "reset refused");
    expect_result(midiInStop(handle), MMSYSERR_NODRIVER, "stop refused");
    expect_result(midiInUnprepareHeader(handle, &buffers[i][0]->header, sizeof(MIDIHDR)),
                  MIDIERR_STILLPLAYING, "unprepare of a queued buffer");
    expect_result(midiInClose(handle), MIDIERR_STILLPLAYING, "close");
    expect_result(midiInClose(handle), MIDIERR_STILLPLAYING, "close again");
    expect(buffers[i][1]->header.dwFlags == (MHDR_PREPARED | MHDR_INQUEUE), "still queued");
    expect(events_of(handle).size() == before, "a stranded handle called back");
  }
  wait_until([&] { return thread_count() <= threads; },
             "threads of the stand-in stay for handles that never call back");
}

/// A silent replug: the old handle answers as before and hears nothing; the device is back.
void check_deaf() {
  HMIDIIN old = open_started(L"Deaf");
  QueuedBuffer buffer(old);
  step("silent_replug");
  wait_for_flag(L"deaf.flag");
  expect_result(midiInStart(old), MMSYSERR_NOERROR, "start of the deaf handle");
  HMIDIIN fresh = open_started(L"Deaf");
  step("play_deaf");
  wait_until([&] { return heard(fresh, 0x7F0290); }, "the device back is not heard");
  expect(!heard(old, 0x7F0290), "the deaf handle heard the device");
  const std::size_t before = events_of(old).size();
  expect_result(midiInReset(old), MMSYSERR_NOERROR, "reset of the deaf handle");
  const auto events = events_of(old);
  expect(events.size() == before + 1 && events.back().message == MIM_LONGDATA &&
             events.back().flags == (MHDR_PREPARED | MHDR_DONE),
         "the deaf handle's reset hands its buffer back");
  expect_result(midiInUnprepareHeader(old, &buffer.header, sizeof(MIDIHDR)), MMSYSERR_NOERROR,
                "unprepare");
  expect_result(midiInClose(old), MMSYSERR_NOERROR, "close of the deaf handle");
  expect(events_of(old).back().message == MIM_CLOSE, "MIM_CLOSE of the deaf handle");
  expect_result(midiInClose(fresh), MMSYSERR_NOERROR, "close");
}

}  // namespace

void check_services() {
  check_shared_port();
  check_stream();
  check_driver_buffers();
  check_paths();
  check_hangs();
  check_removed_error();
  check_stranded();
  check_deaf();
}

}  // namespace check
