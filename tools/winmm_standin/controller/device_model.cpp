// The stand-in's device list, ownership and injected failures.

#include "device_model.h"

#include <algorithm>
#include <utility>

#include "protocol.h"

namespace winmm_standin {

namespace {

constexpr unsigned k_no_error = 0;
constexpr unsigned k_bad_device_id = 2;
constexpr unsigned k_allocated = 4;
constexpr unsigned k_invalid_handle = 5;
constexpr unsigned k_no_driver = 6;

// Builds the "err N" reply that the DLLs read as a failed call.
ReplyLine error_reply(unsigned code) { return "err " + std::to_string(code); }

// Uses the same "h<number>" form as the controller's log request.
std::string handle_name(unsigned handle) { return "h" + std::to_string(handle); }

}  // namespace

DeviceModel::DeviceModel(std::function<void(std::string_view)> record,
                         std::function<void(int, std::string_view)> tell, Changed changed)
    : m_record(std::move(record)), m_tell(std::move(tell)), m_changed(std::move(changed)) {}

// Keys are unique. Devices are appended, so the device numbers used by caps, open and the
// interface queries are positions in this list and shift when an earlier device leaves. The change
// callback runs only after the device is listed.
std::optional<std::string> DeviceModel::plug(std::string key, std::u16string path,
                                             std::u16string name, int listings) {
  for (const auto& device : m_devices) {
    if (device->key == key) {
      return "already plugged: " + key;
    }
  }
  auto device = std::make_shared<Device>();
  device->key = std::move(key);
  device->path = std::move(path);
  device->name = std::move(name);
  device->listings_left = listings;
  m_devices.push_back(device);
  m_changed(true, device->key, device->path);
  return std::nullopt;
}

std::optional<std::string> DeviceModel::unplug(std::string_view key, bool deaf) {
  const auto found = std::find_if(m_devices.begin(), m_devices.end(),
                                  [key](const auto& device) { return device->key == key; });
  if (found == m_devices.end()) {
    return "not plugged: " + std::string(key);
  }
  // A copy of the pointer keeps the device alive for its handles after the list drops it. Each
  // still-open handle is told once; closed handles are not told.
  const std::shared_ptr<Device> device = *found;
  m_devices.erase(found);
  const auto [line, why] = removal_line(deaf);
  for (auto& [number, handle] : m_handles) {
    if (handle.device == device && handle.open) {
      tell_gone(number, handle, line, why);
    }
  }
  m_changed(false, device->key, device->path);
  return std::nullopt;
}

void DeviceModel::deafen_all(std::string_view cause) {
  for (auto& device : m_devices) {
    // Each listed device is replaced by a copy with no holders. Old open handles keep pointing at
    // the old instance and stay deaf, while later opens get the copy. The replacement must come
    // after the handle loop, whose comparison uses the old pointer.
    auto instance = std::make_shared<Device>(*device);
    instance->holders.clear();
    for (auto& [number, handle] : m_handles) {
      if (handle.device == device && handle.open) {
        tell_gone(number, handle, "gone deaf",
                  "(" + std::string(cause) + "): deaf, answers as before and hears nothing");
      }
    }
    device = std::move(instance);
  }
}

std::pair<std::string, std::string> DeviceModel::removal_line(bool deaf) const {
  // A removal is deaf when `deaf` is set, or on the services stack with result 0. Otherwise the
  // classic stack gives "gone classic", and the services stack gives "gone services <result>"
  // followed by "stranded" or "lets-go".
  if (deaf || (m_stack == Stack::services && m_removal.result == k_no_error)) {
    return {"gone deaf", std::string(deaf ? "(silent replug)" : "(MIDI Services)") +
                             ": deaf, answers as before and hears nothing"};
  }
  if (m_stack == Stack::classic) {
    return {"gone classic", "(classic stack): MIM_CLOSE follows"};
  }
  std::string line = "gone services " + std::to_string(m_removal.result) +
                     (m_removal.stranded ? " stranded" : " lets-go");
  std::string why = "(MIDI Services): silent, every call but midiInClose ";
  if (m_removal.result == k_no_driver && !m_removal.stranded) {
    why += "fails";
  } else {
    why += "answers " + result_name(m_removal.result);
  }
  if (m_removal.stranded) {
    why += "; midiInClose refused while buffers are queued";
  }
  return {std::move(line), std::move(why)};
}

void DeviceModel::tell_gone(unsigned number, Handle& handle, std::string line,
                            std::string_view why) {
  // The line is kept on the handle so that attach can deliver it to a data connection that arrives
  // later. The record line is written even when nothing can be sent.
  handle.gone = std::move(line);
  m_record(handle_name(number) + " lost its device " + std::string(why));
  if (handle.data >= 0) {
    m_tell(handle.data, handle.gone);
  }
}

std::optional<std::pair<std::u16string, std::u16string>> DeviceModel::identity(
    std::string_view key) const {
  for (const auto& device : m_devices) {
    if (device->key == key) {
      return std::pair{device->path, device->name};
    }
  }
  return std::nullopt;
}

void DeviceModel::use_stack(Stack stack) { m_stack = stack; }

void DeviceModel::set_removal(Removal removal) { m_removal = removal; }

void DeviceModel::set_path_answer(std::string key, PathAnswer answer) {
  // An answer is kept by key and survives unplug, so it also applies to a device plugged again
  // under the same key.
  m_path_answers.insert_or_assign(std::move(key), answer);
}

void DeviceModel::fail(std::string key, std::string function, unsigned code, int times) {
  // Any earlier fault for the same key and function is removed first. A code of 0 or a count of 0
  // therefore leaves none, and -1 keeps the fault forever.
  std::erase_if(m_faults,
                [&](const Fault& fault) { return fault.key == key && fault.function == function; });
  if (code != k_no_error && times != 0) {
    m_faults.push_back(Fault{std::move(key), std::move(function), code, times});
  }
}

std::vector<int> DeviceModel::data_connections(std::string_view key) const {
  std::vector<int> connections;
  for (const auto& device : m_devices) {
    if (device->key != key) {
      continue;
    }
    // Only holders are considered, that is open handles, and among them only those with an
    // attached data connection.
    for (const unsigned holder : device->holders) {
      if (const int data = m_handles.at(holder).data; data >= 0) {
        connections.push_back(data);
      }
    }
  }
  return connections;
}

std::shared_ptr<DeviceModel::Device> DeviceModel::at(std::size_t number) const {
  // A number past the end gives null, which callers answer with k_bad_device_id.
  return number < m_devices.size() ? m_devices[number] : nullptr;
}

// Only the first matching fault is used. A positive count goes down by one per call and the fault
// is erased at zero: with times 2, two calls fail and the third succeeds. A negative count never
// runs out.
unsigned DeviceModel::take_fault(const Device& device, std::string_view function) {
  for (auto fault = m_faults.begin(); fault != m_faults.end(); ++fault) {
    if (fault->key == device.key && fault->function == function) {
      const unsigned code = fault->code;
      if (fault->times > 0 && --fault->times == 0) {
        m_faults.erase(fault);
      }
      return code;
    }
  }
  return k_no_error;
}

ReplyLine DeviceModel::count(unsigned pid) {
  // A device plugged for a number of listings leaves at the start of the first one too many.
  std::erase_if(m_devices, [this](const auto& device) {
    if (device->listings_left != 0) {
      return false;
    }
    m_changed(false, device->key, device->path);
    return true;
  });
  // The decrement comes after this listing's removals, so a count of N lasts exactly N listings.
  for (const auto& device : m_devices) {
    if (device->listings_left > 0) {
      --device->listings_left;
    }
  }
  m_record("pid " + std::to_string(pid) + " midiInGetNumDevs → " +
           std::to_string(m_devices.size()));
  return "ok " + std::to_string(m_devices.size());
}

ReplyLine DeviceModel::listing_reply(unsigned pid, std::string_view function, std::size_t number,
                                     const std::function<std::string(const Device&)>& value) {
  const auto device = at(number);
  std::string text =
      "pid " + std::to_string(pid) + " " + std::string(function) + " " + std::to_string(number);
  // A number past the end is refused without consuming a fault. `value` is called only when the
  // code is k_no_error, which can only happen with a device, so dereferencing it there is valid.
  unsigned code = k_bad_device_id;
  if (device) {
    text += " (" + device->key + ")";
    code = take_fault(*device, function);
  }
  m_record(text + " → " + result_name(code));
  return code == k_no_error ? "ok " + value(*device) : error_reply(code);
}

ReplyLine DeviceModel::caps(unsigned pid, std::size_t number) {
  return listing_reply(pid, "midiInGetDevCapsW", number,
                       [](const Device& device) { return hex_from_units(device.name); });
}

// Only the handle's existence is checked, so a closed handle still reports its device's name.
ReplyLine DeviceModel::caps_of_handle(unsigned handle) {
  const auto found = m_handles.find(handle);
  if (found == m_handles.end()) {
    return error_reply(k_invalid_handle);
  }
  return "ok " + hex_from_units(found->second.device->name);
}

std::u16string DeviceModel::reported_path(const Device& device) const {
  if (const auto answer = m_path_answers.find(device.key);
      answer != m_path_answers.end() && answer->second.empty) {
    return {};
  }
  if (m_stack == Stack::classic) {
    return device.path;
  }
  // The MIDI Services' WinMM driver stores the path in lower case, without surrounding blanks.
  const std::size_t first = device.path.find_first_not_of(u' ');
  const std::size_t last = device.path.find_last_not_of(u' ');
  std::u16string path =
      first == std::u16string::npos ? u"" : device.path.substr(first, last - first + 1);
  for (char16_t& unit : path) {
    if (unit >= u'A' && unit <= u'Z') {
      unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
  }
  return path;
}

ReplyLine DeviceModel::interface_size(unsigned pid, std::size_t number) {
  // The size in bytes of the path with its terminating NUL, unless the test chose another.
  return listing_reply(pid, "DRV_QUERYDEVICEINTERFACESIZE", number, [this](const Device& device) {
    const auto answer = m_path_answers.find(device.key);
    if (answer != m_path_answers.end() && answer->second.empty) {
      return std::to_string(answer->second.empty_size);
    }
    // The size is in UTF-16 bytes: a reported path of 10 units gives (10 + 1) × 2 = 22.
    return std::to_string((reported_path(device).size() + 1) * 2);
  });
}

ReplyLine DeviceModel::interface_path(unsigned pid, std::size_t number) {
  return listing_reply(pid, "DRV_QUERYDEVICEINTERFACE", number, [this](const Device& device) {
    return hex_from_units(reported_path(device));
  });
}

ReplyLine DeviceModel::open(int process, unsigned pid, std::size_t number) {
  const auto device = at(number);
  std::string text = "pid " + std::to_string(pid) + " midiInOpen " + std::to_string(number);
  unsigned code = k_bad_device_id;
  if (device) {
    text += " (" + device->key + ")";
    // An injected fault is taken before the classic-stack sharing check, so it wins over
    // k_allocated.
    code = take_fault(*device, "midiInOpen");
    // On the classic stack another handle holds the device, in this process or another one;
    // the MIDI Services let every program open it.
    if (code == k_no_error && m_stack == Stack::classic && !device->holders.empty()) {
      code = k_allocated;
    }
  }
  if (code != k_no_error) {
    m_record(text + " → " + result_name(code));
    return error_reply(code);
  }
  // Handle numbers only increase and are never reused. `process` is the opener's control
  // connection; the data connection stays -1 until attach.
  const unsigned handle = m_next_handle++;
  device->holders.insert(handle);
  m_handles.emplace(handle, Handle{device, process, -1, true, {}});
  m_record(text + " → MMSYSERR_NOERROR " + handle_name(handle));
  return "ok " + std::to_string(handle);
}

ReplyLine DeviceModel::fault(unsigned handle, std::string_view function) {
  const auto found = m_handles.find(handle);
  if (found == m_handles.end()) {
    return error_reply(k_invalid_handle);
  }
  // Only the handle's existence is checked, so faults also apply to closed handles.
  const unsigned code = take_fault(*found->second.device, function);
  if (code != k_no_error) {
    return error_reply(code);
  }
  // The DLL asks at each reset and stop how the buffers go back.
  const bool returns = function == "midiInReset" || function == "midiInStop";
  return returns && m_buffers == Buffers::wdmaud2 ? "ok wdmaud2" : "ok";
}

ReplyLine DeviceModel::closed(unsigned handle) {
  const auto found = m_handles.find(handle);
  if (found == m_handles.end() || !found->second.open) {
    return error_reply(k_invalid_handle);
  }
  Handle& closing = found->second;
  // The handle stays in m_handles marked closed, so a second close answers k_invalid_handle.
  closing.open = false;
  closing.device->holders.erase(handle);
  m_record(handle_name(handle) + " midiInClose → MMSYSERR_NOERROR");
  return "ok";
}

void DeviceModel::attach(unsigned handle, int connection) {
  // An unknown handle number is ignored.
  if (const auto found = m_handles.find(handle); found != m_handles.end()) {
    found->second.data = connection;
    // Removed between the open and the attach: told now.
    if (!found->second.gone.empty()) {
      m_tell(connection, found->second.gone);
    }
  }
}

void DeviceModel::detach(int connection) {
  for (auto& [number, handle] : m_handles) {
    if (handle.data == connection) {
      // Later removal lines are still kept on the handle but are sent nowhere until another
      // attach.
      handle.data = -1;
    }
  }
}

void DeviceModel::end_process(int process, unsigned pid) {
  for (auto& [number, handle] : m_handles) {
    // `process` is the control connection's fd. Each of its open handles is released and its
    // device freed for others on the classic stack.
    if (handle.process == process && handle.open) {
      handle.open = false;
      handle.device->holders.erase(number);
      m_record(handle_name(number) + " released: process " + std::to_string(pid) + " ended");
    }
  }
  m_record("pid " + std::to_string(pid) + " ended");
}

}  // namespace winmm_standin
