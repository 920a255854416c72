// CM_Register_Notification and CM_Unregister_Notification of cfgmgr32.dll, in place of the
// system's, for device interface notices the test sends through the controller: each
// registration for a device interface class gets CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL and
// _REMOVAL for the interfaces of that class (or of every class), with CM_NOTIFY_EVENT_DATA
// holding the class GUID and the interface's symbolic link, on a thread that is not the
// program's. Registrations for device handles and instances are not modelled and refused.

#include <windows.h>
// cfgmgr32.h needs the types of windows.h first.
#include <cfgmgr32.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "notices/notice_registration.h"
#include "protocol.h"

namespace winmm_standin {

namespace {

/// A registration as the program holds it (its HCMNOTIFICATION is the address).
struct DeviceRegistration {
  PCM_NOTIFY_CALLBACK callback = nullptr;
  void* context = nullptr;
  std::unique_ptr<NoticeRegistration> notices;
};

std::string guid_text(const GUID& guid) {
  std::string text;
  append_hex(text, static_cast<unsigned>(guid.Data1 >> 16), 4);
  append_hex(text, static_cast<unsigned>(guid.Data1 & 0xFFFF), 4);
  text.push_back('-');
  append_hex(text, guid.Data2, 4);
  text.push_back('-');
  append_hex(text, guid.Data3, 4);
  text.push_back('-');
  for (int i = 0; i < 8; ++i) {
    if (i == 2) {
      text.push_back('-');
    }
    append_hex(text, guid.Data4[i], 2);
  }
  return text;
}

std::optional<GUID> guid_of(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c != '-') {
      digits.push_back(c);
    }
  }
  const auto values = read_hex(digits, 2);
  if (!values || values->size() != 16) {
    return std::nullopt;
  }
  const auto& v = *values;
  GUID guid{};
  guid.Data1 = static_cast<unsigned long>(v[0]) << 24 | v[1] << 16 | v[2] << 8 | v[3];
  guid.Data2 = static_cast<unsigned short>(v[4] << 8 | v[5]);
  guid.Data3 = static_cast<unsigned short>(v[6] << 8 | v[7]);
  for (int i = 0; i < 8; ++i) {
    guid.Data4[i] = static_cast<unsigned char>(v[8 + static_cast<std::size_t>(i)]);
  }
  return guid;
}

/// Makes the callback for a notice line "arrival GUID HEXLINK" or "removal GUID HEXLINK".
void deliver(DeviceRegistration& registration, std::string_view line) {
  const std::size_t space = line.find(' ');
  const std::size_t second = line.find(' ', space + 1);
  const auto guid = guid_of(line.substr(space + 1, second - space - 1));
  const auto link = units_from_hex(line.substr(second + 1));
  if (!guid || !link || second == std::string_view::npos) {
    return;
  }
  constexpr std::size_t k_link_offset =
      offsetof(CM_NOTIFY_EVENT_DATA, u.DeviceInterface.SymbolicLink);
  const std::size_t size = k_link_offset + (link->size() + 1) * sizeof(WCHAR);
  // The event data lives as long as the callback runs, as the system's does.
  std::vector<std::uint64_t> storage((size + 7) / 8, 0);
  auto* data = reinterpret_cast<CM_NOTIFY_EVENT_DATA*>(storage.data());
  data->FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
  data->u.DeviceInterface.ClassGuid = *guid;
  auto* out = reinterpret_cast<WCHAR*>(reinterpret_cast<std::byte*>(data) + k_link_offset);
  for (std::size_t i = 0; i < link->size(); ++i) {
    out[i] = static_cast<WCHAR>((*link)[i]);
  }
  const CM_NOTIFY_ACTION action = line.starts_with("arrival")
                                      ? CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL
                                      : CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL;
  registration.callback(reinterpret_cast<HCMNOTIFICATION>(&registration), registration.context,
                        action, data, static_cast<DWORD>(size));
}

}  // namespace

}  // namespace winmm_standin

extern "C" {

CONFIGRET WINAPI CM_Register_Notification(PCM_NOTIFY_FILTER filter, PVOID context,
                                          PCM_NOTIFY_CALLBACK callback,
                                          PHCMNOTIFICATION notify_context) {
  using namespace winmm_standin;
  if (filter == nullptr || callback == nullptr || notify_context == nullptr) {
    return CR_INVALID_POINTER;
  }
  if (filter->cbSize != sizeof(CM_NOTIFY_FILTER) || filter->Reserved != 0 ||
      (filter->Flags & ~CM_NOTIFY_FILTER_VALID_FLAGS) != 0) {
    return CR_INVALID_DATA;
  }
  if (filter->FilterType != CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE ||
      (filter->Flags & CM_NOTIFY_FILTER_FLAG_ALL_DEVICE_INSTANCES) != 0) {
    return CR_INVALID_DATA;
  }
  const bool every_class = (filter->Flags & CM_NOTIFY_FILTER_FLAG_ALL_INTERFACE_CLASSES) != 0;
  // With the flag the class must be left zero.
  if (every_class && filter->u.DeviceInterface.ClassGuid != GUID{}) {
    return CR_INVALID_DATA;
  }
  auto registration = std::make_unique<DeviceRegistration>();
  registration->callback = callback;
  registration->context = context;
  DeviceRegistration* const entry = registration.get();
  registration->notices = NoticeRegistration::open(
      "device " + (every_class ? std::string("*") : guid_text(filter->u.DeviceInterface.ClassGuid)),
      [entry](std::string_view line) { deliver(*entry, line); });
  if (!registration->notices) {
    return CR_FAILURE;
  }
  *notify_context = static_cast<HCMNOTIFICATION>(
      LiveRegistrations<DeviceRegistration>::hand_out(std::move(registration)));
  return CR_SUCCESS;
}

CONFIGRET WINAPI CM_Unregister_Notification(HCMNOTIFICATION notify_context) {
  using winmm_standin::DeviceRegistration;
  using winmm_standin::LiveRegistrations;
  return LiveRegistrations<DeviceRegistration>::withdraw(notify_context) ? CR_SUCCESS
                                                                         : CR_INVALID_POINTER;
}

}  // extern "C"
