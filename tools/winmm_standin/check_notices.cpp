// The notices phase of winmm_standin_check: the stand-in's cfgmgr32.dll and powrprof.dll, found
// as the programs find them (LoadLibraryExW from system32 and GetProcAddress), and what a resume
// does to open handles. The test starts it with the notification DLLs selected and "Resumed"
// plugged, and answers each step this program prints:
//   plug            plug n \\?\usb#vid_2952&pid_0003#n Noticed
//   unplug          unplug n
//   other           notice removal audio \\?\usb#other, notice arrival midi-input \\?\marker
//   quiet           notices off, plug n (as before), notices on, notice arrival audio
//                   \\?\marker, notice arrival midi-input \\?\marker
//   unregistered    replug n, notice arrival audio \\?\marker
//   self            notice arrival audio \\?\self
//   suspend         suspend
//   resume_together resume 0
//   resume_apart    resume 500
//   resume_auto     resume auto, suspend
//   silent_resume   resume 0 silent
//   play_resumed    play r 90 04 7f

#include <windows.h>
// cfgmgr32.h needs the types of windows.h first.
#include <cfgmgr32.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "check_support.h"

namespace check {

namespace {

using Clock = std::chrono::steady_clock;

std::thread::id g_main;  // the program's thread, which no callback may come on

// KSCATEGORY_AUDIO and DEVINTERFACE_MIDI_INPUT.
constexpr GUID k_audio = {
    0x6994AD04, 0x93EF, 0x11D0, {0xA3, 0xCC, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr GUID k_midi_input = {
    0x504BE32C, 0xCCF6, 0x4D2C, {0xB7, 0x3F, 0x6F, 0x8B, 0x37, 0x47, 0xE2, 0x2B}};
constexpr std::wstring_view k_noticed = L"\\\\?\\usb#vid_2952&pid_0003#n";
constexpr std::wstring_view k_marker = L"\\\\?\\marker";

using Register = CONFIGRET(WINAPI*)(PCM_NOTIFY_FILTER, PVOID, PCM_NOTIFY_CALLBACK,
                                    PHCMNOTIFICATION);
using Unregister = CONFIGRET(WINAPI*)(HCMNOTIFICATION);
using PowerCallback = ULONG(CALLBACK*)(PVOID context, ULONG type, PVOID setting);
struct SubscribeParameters {  // DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS
  PowerCallback callback;
  PVOID context;
};
using RegisterPower = DWORD(WINAPI*)(DWORD, HANDLE, PHANDLE);
using UnregisterPower = DWORD(WINAPI*)(HANDLE);
constexpr DWORD k_device_notify_callback = 2;

/// One callback of a registration.
struct Notice {
  CM_NOTIFY_ACTION action;
  GUID guid;
  std::wstring link;
  ULONG power;  // the PBT_ value of a power notice
  Clock::time_point time;
};

/// What the callbacks of one registration brought. Filled on the callbacks' threads.
struct Heard {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<Notice> notices;
  HCMNOTIFICATION handle = nullptr;
  Unregister unregister = nullptr;  // set when a notice of \\?\self is to unregister it
};

template <class Function>
Function system_function(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  expect(module != nullptr, "the notification DLL is not in system32");
  auto* function =
      reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  expect(function != nullptr, std::string("no ") + name);
  return function;
}

void keep(Heard& heard, Notice notice) {
  std::lock_guard lock(heard.lock);
  heard.notices.push_back(std::move(notice));
  heard.arrived.notify_all();
}

DWORD CALLBACK on_device(HCMNOTIFICATION handle, PVOID context, CM_NOTIFY_ACTION action,
                         PCM_NOTIFY_EVENT_DATA data, DWORD size) {
  auto& heard = *static_cast<Heard*>(context);
  expect(std::this_thread::get_id() != g_main, "a callback on the program's thread");
  constexpr std::size_t k_offset = offsetof(CM_NOTIFY_EVENT_DATA, u.DeviceInterface.SymbolicLink);
  const std::wstring link(data->u.DeviceInterface.SymbolicLink);
  expect(data->FilterType == CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE, "filter type");
  expect(size == k_offset + (link.size() + 1) * sizeof(WCHAR), "event data size");
  expect(handle == heard.handle, "the registration's handle");
  if (link == L"\\\\?\\self" && heard.unregister != nullptr) {
    expect(heard.unregister(handle) == CR_SUCCESS, "unregister from inside the callback");
  }
  keep(heard, Notice{action, data->u.DeviceInterface.ClassGuid, link, 0, Clock::now()});
  return ERROR_SUCCESS;
}

ULONG CALLBACK on_power(PVOID context, ULONG type, PVOID setting) {
  expect(std::this_thread::get_id() != g_main, "a callback on the program's thread");
  expect(setting == nullptr, "a setting with a suspend or resume");
  keep(*static_cast<Heard*>(context), Notice{{}, {}, {}, type, Clock::now()});
  return ERROR_SUCCESS;
}

/// The first `count` notices of `heard`, once they came (within 30 s).
std::vector<Notice> wait_notices(Heard& heard, std::size_t count, const std::string& what) {
  std::unique_lock lock(heard.lock);
  if (!heard.arrived.wait_for(lock, std::chrono::seconds(30),
                              [&] { return heard.notices.size() >= count; })) {
    fail("waiting for " + what);
  }
  return {heard.notices.begin(), heard.notices.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::size_t count_of(Heard& heard) {
  std::lock_guard lock(heard.lock);
  return heard.notices.size();
}

HCMNOTIFICATION register_class(Register register_notification, Heard& heard, const GUID& guid,
                               DWORD flags = 0) {
  CM_NOTIFY_FILTER filter{};
  filter.cbSize = sizeof(filter);
  filter.Flags = flags;
  filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
  filter.u.DeviceInterface.ClassGuid = guid;
  expect_result(register_notification(&filter, &heard, &on_device, &heard.handle), CR_SUCCESS,
                "register");
  return heard.handle;
}

/// Each notice from `first` on is (action, class, link); the class of a power notice is unused.
void expect_notices(Heard& heard, std::size_t first,
                    std::initializer_list<std::tuple<CM_NOTIFY_ACTION, GUID, std::wstring>> wanted,
                    const std::string& what) {
  const auto got = wait_notices(heard, first + wanted.size(), what);
  std::size_t i = first;
  for (const auto& [action, guid, link] : wanted) {
    expect(got[i].action == action && got[i].guid == guid && got[i].link == link,
           what + ": notice " + std::to_string(i));
    ++i;
  }
}

void check_device_notices() {
  const auto register_notification =
      system_function<Register>(L"cfgmgr32.dll", "CM_Register_Notification");
  const auto unregister =
      system_function<Unregister>(L"cfgmgr32.dll", "CM_Unregister_Notification");
  CM_NOTIFY_FILTER bad{};
  HCMNOTIFICATION unused = nullptr;
  expect_result(register_notification(&bad, nullptr, &on_device, &unused), CR_INVALID_DATA,
                "a filter without its size");
  // The registration that withdraws itself from inside its callback leaves its thread running:
  // what the callbacks reach lives as long as the process.
  static Heard audio;
  static Heard midi;
  static Heard every;
  register_class(register_notification, audio, k_audio);
  register_class(register_notification, midi, k_midi_input);
  register_class(register_notification, every, GUID{}, CM_NOTIFY_FILTER_FLAG_ALL_INTERFACE_CLASSES);

  const auto arrival = CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL;
  const auto removal = CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL;
  step("plug");
  const auto port = wait_notices(midi, 1, "the port's arrival")[0];
  expect(port.link != k_noticed && port.link.ends_with(L"#{504be32c-ccf6-4d2c-b73f-6f8b3747e22b}"),
         "the MIDI port's interface is a software device of its own");
  expect_notices(audio, 0, {{arrival, k_audio, std::wstring(k_noticed)}}, "plug, audio");
  expect_notices(every, 0,
                 {{arrival, k_audio, std::wstring(k_noticed)}, {arrival, k_midi_input, port.link}},
                 "plug, every class");
  expect(path_of(static_cast<UINT>(number_of(L"Noticed"))) == k_noticed,
         "the audio interface's link is the path WinMM reports");

  step("unplug");
  expect_notices(audio, 1, {{removal, k_audio, std::wstring(k_noticed)}}, "unplug, audio");
  expect_notices(midi, 1, {{removal, k_midi_input, port.link}}, "unplug, midi");
  step("other");
  expect_notices(audio, 2, {{removal, k_audio, L"\\\\?\\usb#other"}}, "another device");
  expect_notices(midi, 2, {{arrival, k_midi_input, std::wstring(k_marker)}},
                 "only its class: nothing before the marker");
  step("quiet");
  expect_notices(audio, 3, {{arrival, k_audio, std::wstring(k_marker)}}, "quiet replug, audio");
  expect_notices(midi, 3, {{arrival, k_midi_input, std::wstring(k_marker)}}, "quiet replug, midi");

  expect_result(unregister(midi.handle), CR_SUCCESS, "unregister");
  expect_result(unregister(midi.handle), CR_INVALID_POINTER, "unregister twice");
  const std::size_t midi_before = count_of(midi);
  step("unregistered");
  expect_notices(audio, 4,
                 {{removal, k_audio, std::wstring(k_noticed)},
                  {arrival, k_audio, std::wstring(k_noticed)},
                  {arrival, k_audio, std::wstring(k_marker)}},
                 "replug after the other registration went");
  expect(count_of(midi) == midi_before, "a notice after CM_Unregister_Notification returned");

  {
    std::lock_guard lock(every.lock);
    every.unregister = unregister;
  }
  step("self");
  // Its notices of the replug may still be on their way: the one that matters comes after.
  std::unique_lock lock(every.lock);
  expect(every.arrived.wait_for(
             lock, std::chrono::seconds(30),
             [] { return !every.notices.empty() && every.notices.back().link == L"\\\\?\\self"; }),
         "the notice that unregisters");
}

void check_power_notices() {
  const auto register_power =
      system_function<RegisterPower>(L"powrprof.dll", "PowerRegisterSuspendResumeNotification");
  const auto unregister_power =
      system_function<UnregisterPower>(L"powrprof.dll", "PowerUnregisterSuspendResumeNotification");
  Heard power;
  SubscribeParameters parameters{&on_power, &power};
  HANDLE registration = nullptr;
  expect_result(register_power(1, &parameters, &registration), ERROR_INVALID_PARAMETER,
                "flags other than DEVICE_NOTIFY_CALLBACK");
  expect_result(register_power(k_device_notify_callback, &parameters, &registration), ERROR_SUCCESS,
                "register for suspends and resumes");
  const auto types = [&](std::size_t first, std::size_t count) {
    const auto got = wait_notices(power, first + count, "power notices");
    std::vector<ULONG> values;
    for (std::size_t i = first; i < got.size(); ++i) {
      values.push_back(got[i].power);
    }
    return values;
  };
  step("suspend");
  expect(types(0, 1) == std::vector<ULONG>{PBT_APMSUSPEND}, "suspend");
  step("resume_together");
  expect(types(1, 2) == std::vector<ULONG>{PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND},
         "a resume a user caused: automatic, then suspend");
  const auto asked = Clock::now();
  step("resume_apart");
  expect(types(3, 2) == std::vector<ULONG>{PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND},
         "a resume with the user later");
  // The first notice may reach the callback late; the second is sent 500 ms after the first.
  expect(wait_notices(power, 5, "apart")[4].time - asked >= std::chrono::milliseconds(500),
         "500 ms apart");
  step("resume_auto");
  expect(types(5, 2) == std::vector<ULONG>{PBT_APMRESUMEAUTOMATIC, PBT_APMSUSPEND},
         "an unattended wake: no PBT_APMRESUMESUSPEND");
  expect_result(unregister_power(registration), ERROR_SUCCESS, "unregister");
  expect_result(unregister_power(registration), ERROR_INVALID_HANDLE, "unregister twice");
}

/// A resume whose handles stay silent: they answer as before and hear nothing; the device is
/// still listed, and a new handle hears it.
void check_silent_resume() {
  const auto register_power =
      system_function<RegisterPower>(L"powrprof.dll", "PowerRegisterSuspendResumeNotification");
  static Heard power;  // the registration stays for the process
  SubscribeParameters parameters{&on_power, &power};
  HANDLE registration = nullptr;
  expect_result(register_power(k_device_notify_callback, &parameters, &registration), ERROR_SUCCESS,
                "register");
  const int number = number_of(L"Resumed");
  HMIDIIN old = nullptr;
  expect_result(midiInOpen(&old, static_cast<UINT>(number), reinterpret_cast<DWORD_PTR>(&procedure),
                           0, CALLBACK_FUNCTION),
                MMSYSERR_NOERROR, "open");
  expect_result(midiInStart(old), MMSYSERR_NOERROR, "start");
  step("silent_resume");
  wait_notices(power, 2, "the resume");
  expect(number_of(L"Resumed") == number, "the device stays at its number");
  expect_result(midiInStart(old), MMSYSERR_NOERROR, "the old handle answers as before");
  HMIDIIN fresh = nullptr;
  expect_result(midiInOpen(&fresh, static_cast<UINT>(number),
                           reinterpret_cast<DWORD_PTR>(&procedure), 0, CALLBACK_FUNCTION),
                MMSYSERR_NOERROR, "open again");
  expect_result(midiInStart(fresh), MMSYSERR_NOERROR, "start again");
  step("play_resumed");
  const auto heard = [](HMIDIIN handle) {
    for (const Event& event : events_of(handle)) {
      if (event.message == MIM_DATA && event.param1 == 0x7F0490) {
        return true;
      }
    }
    return false;
  };
  wait_until([&] { return heard(fresh); }, "the new handle hears nothing");
  expect(!heard(old), "the old handle heard the device after the resume");
  expect_result(midiInClose(old), MMSYSERR_NOERROR, "close the old handle");
  expect_result(midiInClose(fresh), MMSYSERR_NOERROR, "close the new handle");
}

}  // namespace

void check_notices() {
  g_main = std::this_thread::get_id();
  check_device_notices();
  check_power_notices();
  check_silent_resume();
}

}  // namespace check
