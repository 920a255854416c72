// The notification registrations of the stand-in and the notices sent to them.

#include "notice_hub.h"

#include <algorithm>
#include <utility>

#include "protocol.h"
#include "text_escape.h"

namespace winmm_standin {

namespace {

// The power events of winuser.h.
constexpr unsigned k_suspend = 4;            // PBT_APMSUSPEND
constexpr unsigned k_resume_by_user = 7;     // PBT_APMRESUMESUSPEND
constexpr unsigned k_resume_automatic = 18;  // PBT_APMRESUMEAUTOMATIC

// Any type other than these three is written as its number.
std::string power_name(unsigned type) {
  switch (type) {
    case k_suspend:
      return "PBT_APMSUSPEND";
    case k_resume_by_user:
      return "PBT_APMRESUMESUSPEND";
    case k_resume_automatic:
      return "PBT_APMRESUMEAUTOMATIC";
    default:
      return std::to_string(type);
  }
}

// The match is exact text, so a GUID in another case than the table's falls through and is written
// as given. Registrations store the text produced by `class_guid`.
std::string class_name(std::string_view guid) {
  if (guid == "*") {
    return "every class";
  }
  for (const InterfaceClass& known : k_interface_classes) {
    if (known.guid == guid) {
      return std::string(known.name);
    }
  }
  return std::string(guid);
}

// This accepts only the bare 36-character form xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx, with dashes
// at 8, 13, 18 and 23. Braces or any other length are rejected.
bool is_guid(std::string_view text) {
  if (text.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !hex_digit(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Table names are tried before the GUID form. The GUID is then lowercased, and only A–F needs
// mapping because every other character has already passed `is_guid`, so the same class written in
// either case is stored as the same text.
std::optional<std::string> class_guid(std::string_view name) {
  for (const InterfaceClass& known : k_interface_classes) {
    if (known.name == name) {
      return std::string(known.guid);
    }
  }
  if (!is_guid(name)) {
    return std::nullopt;
  }
  std::string guid(name);
  std::transform(guid.begin(), guid.end(), guid.begin(), [](char c) {
    return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return guid;
}

NoticeHub::NoticeHub(std::function<void(std::string_view)> record,
                     std::function<void(int, std::string_view)> send)
    : m_record(std::move(record)), m_send(std::move(send)) {}

ReplyLine NoticeHub::register_device(int connection, unsigned pid, std::string_view guid) {
  // "*" skips `class_guid`, which would reject it. Any other text that is neither a known name nor
  // a GUID gets CR_INVALID_DATA and uses up no name number.
  const auto known = guid == "*" ? std::optional<std::string>("*") : class_guid(guid);
  if (!known) {
    return "err 13";  // CR_INVALID_DATA
  }
  Registration registration{"n" + std::to_string(m_next_device++), *known, pid};
  m_record("pid " + std::to_string(pid) + " CM_Register_Notification " + class_name(*known) +
           " → " + registration.name);
  const std::string reply = "ok " + registration.name;
  // Each connection holds one registration, so registering again on the same connection replaces
  // the old one. The reply is built before `registration` is moved.
  m_registrations.insert_or_assign(connection, std::move(registration));
  return reply;
}

ReplyLine NoticeHub::register_power(int connection, unsigned pid) {
  // The empty guid is what `power` selects on. A device registration always holds "*" or a GUID
  // and so never gets power notices.
  Registration registration{"p" + std::to_string(m_next_power++), {}, pid};
  m_record("pid " + std::to_string(pid) + " PowerRegisterSuspendResumeNotification → " +
           registration.name);
  const std::string reply = "ok " + registration.name;
  m_registrations.insert_or_assign(connection, std::move(registration));
  return reply;
}

void NoticeHub::unregister(int connection, bool withdrawn) {
  const auto found = m_registrations.find(connection);
  if (found == m_registrations.end()) {
    return;
  }
  // The record gets a line only for a withdrawal; an ended connection is dropped silently. An
  // unknown connection does nothing.
  if (withdrawn) {
    m_record(found->second.name + " unregistered");
  }
  m_registrations.erase(found);
}

void NoticeHub::device_change(bool arrived, std::string_view key, const std::u16string& path,
                              Stack stack) {
  if (!m_device_notices) {
    return;
  }
  // The filter's interface comes first and goes first: the MIDI port is made from it.
  interface_change(arrived, k_interface_classes[0].guid, path);
  // For key "k1" under the classic stack, the port link is \\?\swd#mmdevapi#midii_k1#{…}, with the
  // midi-input class GUID in the braces. Under the MIDI Services it is swd#midisrv#midiu_ks_k1
  // instead.
  const std::string port = std::string("\\\\?\\swd#") +
                           (stack == Stack::services ? "midisrv#midiu_ks_" : "mmdevapi#midii_") +
                           std::string(key) + "#{" + std::string(k_interface_classes[1].guid) + "}";
  // Each byte of `port` becomes one UTF-16 unit, so only ASCII keys come through as the same text.
  interface_change(arrived, k_interface_classes[1].guid, std::u16string(port.begin(), port.end()));
}

void NoticeHub::interface_change(bool arrived, std::string_view guid, const std::u16string& link) {
  const std::string action = arrived ? "arrival" : "removal";
  // The DLL gets the link as hex units, so unpaired surrogates survive; the record shows it
  // through `escape_utf16`.
  const std::string line = action + " " + std::string(guid) + " " + hex_from_units(link);
  for (const auto& [connection, registration] : m_registrations) {
    // A power registration's empty guid matches neither test for any class GUID, so such
    // registrations get no interface notices.
    if (registration.guid == guid || registration.guid == "*") {
      m_record(registration.name + " CM_NOTIFY_ACTION_DEVICEINTERFACE" +
               (arrived ? "ARRIVAL " : "REMOVAL ") + class_name(guid) + " " + escape_utf16(link));
      m_send(connection, line);
    }
  }
}

void NoticeHub::power(unsigned type) {
  for (const auto& [connection, registration] : m_registrations) {
    if (registration.guid.empty()) {
      m_record(registration.name + " " + power_name(type));
      m_send(connection, "power " + std::to_string(type));
    }
  }
}

void NoticeHub::suspend() { power(k_suspend); }

void NoticeHub::resume(std::optional<std::chrono::milliseconds> user_after) {
  // The automatic resume always goes out first. Calling `send_due` at once means a zero delay
  // sends the user resume right after it, within the same call.
  power(k_resume_automatic);
  if (user_after) {
    m_user_resumes.push_back(Clock::now() + *user_after);
    send_due(Clock::now());
  }
}

std::optional<NoticeHub::Clock::time_point> NoticeHub::next_due() const {
  if (m_user_resumes.empty()) {
    return std::nullopt;
  }
  return *std::min_element(m_user_resumes.begin(), m_user_resumes.end());
}

void NoticeHub::send_due(Clock::time_point now) {
  std::sort(m_user_resumes.begin(), m_user_resumes.end());
  // The list is sorted so due times are taken earliest first. Each due time sends one
  // PBT_APMRESUMESUSPEND, and a time equal to `now` counts as due.
  while (!m_user_resumes.empty() && m_user_resumes.front() <= now) {
    m_user_resumes.erase(m_user_resumes.begin());
    power(k_resume_by_user);
  }
}

}  // namespace winmm_standin
