// PowerRegisterSuspendResumeNotification and PowerUnregisterSuspendResumeNotification of
// powrprof.dll, in place of the system's, for the suspends and resumes the test sends through
// the controller: the DEVICE_NOTIFY_CALLBACK routine gets PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC
// (every resume) and PBT_APMRESUMESUSPEND (after it, when a user woke the system), with no
// setting, on a thread that is not the program's.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "notices/notice_registration.h"

namespace winmm_standin {

namespace {

constexpr DWORD k_device_notify_callback = 2;  // DEVICE_NOTIFY_CALLBACK of winuser.h

// DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS of powerbase.h, which the MinGW headers lack.
using PowerCallback = ULONG(CALLBACK*)(PVOID context, ULONG type, PVOID setting);
struct SubscribeParameters {
  PowerCallback callback;
  PVOID context;
};

struct PowerRegistration {
  SubscribeParameters parameters{};  // copied at registration
  std::unique_ptr<NoticeRegistration> notices;
};

/// The PBT_ value of a notice line "power TYPE".
std::optional<ULONG> power_type(std::string_view line) {
  if (!line.starts_with("power ") || line.size() == 6) {
    return std::nullopt;
  }
  ULONG value = 0;
  for (const char c : line.substr(6)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + static_cast<ULONG>(c - '0');
  }
  return value;
}

}  // namespace

}  // namespace winmm_standin

extern "C" {

DWORD WINAPI PowerRegisterSuspendResumeNotification(DWORD flags, HANDLE recipient,
                                                    HPOWERNOTIFY* registration_handle) {
  using namespace winmm_standin;
  if (flags != k_device_notify_callback || recipient == nullptr || registration_handle == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  auto registration = std::make_unique<PowerRegistration>();
  registration->parameters = *static_cast<const SubscribeParameters*>(recipient);
  if (registration->parameters.callback == nullptr) {
    return ERROR_INVALID_PARAMETER;
  }
  PowerRegistration* const entry = registration.get();
  registration->notices = NoticeRegistration::open("power", [entry](std::string_view line) {
    if (const auto type = power_type(line)) {
      entry->parameters.callback(entry->parameters.context, *type, nullptr);
    }
  });
  if (!registration->notices) {
    return ERROR_SERVICE_NOT_ACTIVE;
  }
  *registration_handle = LiveRegistrations<PowerRegistration>::hand_out(std::move(registration));
  return ERROR_SUCCESS;
}

DWORD WINAPI PowerUnregisterSuspendResumeNotification(HPOWERNOTIFY registration_handle) {
  using winmm_standin::LiveRegistrations;
  using winmm_standin::PowerRegistration;
  return LiveRegistrations<PowerRegistration>::withdraw(registration_handle) ? ERROR_SUCCESS
                                                                             : ERROR_INVALID_HANDLE;
}

}  // extern "C"
