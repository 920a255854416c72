// The test's commands to the controller (see the stand-in's README for each).

#include <utility>

#include "controller.h"
#include "protocol.h"
#include "text_escape.h"
#include "words.h"

namespace winmm_standin {

namespace {

/// The functions whose calls can be made to hang: every WinMM function of the stand-in, the
/// interface queries by their message names.
constexpr std::string_view k_functions[] = {
    "midiInGetNumDevs",
    "midiInGetDevCapsW",
    "DRV_QUERYDEVICEINTERFACESIZE",
    "DRV_QUERYDEVICEINTERFACE",
    "midiInOpen",
    "midiInPrepareHeader",
    "midiInAddBuffer",
    "midiInStart",
    "midiInStop",
    "midiInReset",
    "midiInUnprepareHeader",
    "midiInClose",
};

// Compares against each name in k_functions exactly, so case and spelling must match. apply_hang
// uses it so that hang, hang-off and release can only name a function from that table.
bool known_function(std::string_view name) {
  for (const std::string_view function : k_functions) {
    if (function == name) {
      return true;
    }
  }
  return false;
}

/// Hexadecimal bytes written one or more to a word ("b0 21 01" or "b02101"); none when the
/// words are not that.
std::vector<std::uint8_t> bytes_of(const std::vector<std::string>& words, std::size_t first) {
  // The words from `first` on are joined without separators, so "b0 21 01" and "b02101" both
  // become "b02101" before parsing. A parse failure becomes an empty vector, which every caller
  // refuses as "bad bytes".
  std::string hex;
  for (std::size_t i = first; i < words.size(); ++i) {
    hex += words[i];
  }
  return bytes_from_hex(hex).value_or(std::vector<std::uint8_t>{});
}

}  // namespace

void Controller::command(std::string_view line) {
  if (const auto refused = apply(line)) {
    write_record("! " + *refused + ": " + std::string(line));
  } else {
    write_record("> " + std::string(line));
  }
}

// Each branch checks the verb and the word count together. A known verb with the wrong count falls
// through to "unknown command": for example, "unplug a b" has three words and matches no branch.
std::optional<std::string> Controller::apply(std::string_view line) {
  const auto words = split_words(line);
  if (words.empty()) {
    return "empty command";
  }
  const std::string& verb = words[0];
  if (verb == "plug" && words.size() >= 4) {
    // The name comes from rest_after on the raw line, so it may contain blanks. A listing count of
    // -1 never reaches zero in DeviceModel::count, so the device stays listed until it is
    // unplugged.
    return plug(words[1], words[2], rest_after(line, 3), -1);
  }
  if (verb == "plug-for" && words.size() >= 5) {
    // The device is listed in exactly N listings. With N = 2, the first two counts step
    // listings_left from 2 to 1 and then to 0, and the third count removes the device. With N = 0,
    // the first count removes it before it is ever listed.
    const auto listings = number_of(words[1]);
    if (!listings) {
      return "bad listing count";
    }
    return plug(words[2], words[3], rest_after(line, 4), static_cast<int>(*listings));
  }
  if (verb == "unplug" && words.size() == 2) {
    // The repeat and the stream are dropped here so that a device plugged later under the same key
    // does not inherit them.
    m_repeats.erase(words[1]);
    m_streams.erase(words[1]);
    return m_model.unplug(words[1]);
  }
  if ((verb == "replug" || verb == "silent-replug") && (words.size() == 2 || words.size() == 3)) {
    return replug(words, verb == "silent-replug");
  }
  if (verb == "stack" && words.size() == 2 && (words[1] == "classic" || words[1] == "services")) {
    m_model.use_stack(words[1] == "classic" ? Stack::classic : Stack::services);
    return std::nullopt;
  }
  // With result 0, removal_line makes services handles deaf, so "stranded" is refused with that
  // result.
  if (verb == "removal" && (words.size() == 2 || (words.size() == 3 && words[2] == "stranded"))) {
    const auto code = result_code(words[1]);
    if (!code || (*code == 0 && words.size() == 3)) {
      return !code ? "bad result" : "a deaf handle is not stranded";
    }
    m_model.set_removal(Removal{*code, words.size() == 3});
    return std::nullopt;
  }
  if (verb == "buffers" && words.size() == 2 &&
      (words[1] == "documented" || words[1] == "wdmaud2")) {
    m_model.set_buffers(words[1] == "wdmaud2" ? Buffers::wdmaud2 : Buffers::documented);
    return std::nullopt;
  }
  // The forms are "path <key> real" and "path <key> empty [size]". The size defaults to 2, which
  // is what the real formula in interface_size gives for an empty path: (0 + 1) × 2. "real" stores
  // a non-empty answer, so the device's real path is used again.
  if (verb == "path" && words.size() >= 3 && words.size() <= 4 &&
      (words[2] == "empty" || (words[2] == "real" && words.size() == 3))) {
    const auto size = words.size() == 4 ? number_of(words[3]) : std::optional<std::size_t>(2);
    // The size is limited to 0xFFFFFFFF before the cast to unsigned below.
    if (!size || *size > 0xFFFFFFFF) {
      return "bad size";
    }
    m_model.set_path_answer(words[1],
                            PathAnswer{words[2] == "empty", static_cast<unsigned>(*size)});
    return std::nullopt;
  }
  if (verb == "play" && words.size() >= 3) {
    // The bytes are sent once, as a single "bytes" line, to each data connection of a handle that
    // holds the device.
    const auto bytes = bytes_of(words, 2);
    if (bytes.empty()) {
      return "bad bytes";
    }
    const auto connections = m_model.data_connections(words[1]);
    if (connections.empty()) {
      return "no open handle holds " + words[1];
    }
    for (const int data : connections) {
      send_line(data, "bytes " + hex_from_bytes(bytes));
    }
    return std::nullopt;
  }
  if (verb == "stream" && words.size() >= 4) {
    const auto rate = number_of(words[2]);
    auto bytes = bytes_of(words, 3);
    // The rate is in bytes a second and must lie between 1 and 10,000,000. The reason checks the
    // bytes first, so an input with both bad bytes and a bad rate reports "bad bytes".
    if (!rate || *rate == 0 || *rate > 10'000'000 || bytes.empty()) {
      return bytes.empty() ? "bad bytes" : "bad rate";
    }
    // Each key has at most one stream. A new one is refused until play_streams erases the finished
    // one; a key with no stream gets a fresh, empty entry here.
    Stream& stream = m_streams[words[1]];
    if (!stream.bytes.empty()) {
      return "a stream of " + words[1] + " is under way";
    }
    stream.bytes = std::move(bytes);
    stream.rate = static_cast<unsigned>(*rate);
    stream.start = Clock::now();
    return std::nullopt;
  }
  if (verb == "repeat" && words.size() >= 3) {
    if (words[2] == "off") {
      m_repeats.erase(words[1]);
      return std::nullopt;
    }
    const auto bytes = bytes_of(words, 2);
    if (bytes.empty()) {
      return "bad bytes";
    }
    // The line is built once and replaces any earlier repeat for the key. play_repeats sends it at
    // most once a millisecond.
    m_repeats[words[1]] = "bytes " + hex_from_bytes(bytes);
    return std::nullopt;
  }
  if (verb == "fail" && (words.size() == 4 || words.size() == 5)) {
    // "off" maps to code 0, and DeviceModel::fail treats code 0, like a count of 0, as removing
    // the fault. With no count, -1 is passed, which take_fault never counts down.
    const auto code = words[3] == "off" ? std::optional<unsigned>(0) : result_code(words[3]);
    std::optional<std::size_t> times;
    if (words.size() == 5) {
      times = number_of(words[4]);
    }
    if (!code || (words.size() == 5 && !times)) {
      return "bad result or count";
    }
    m_model.fail(words[1], words[2], *code, times ? static_cast<int>(*times) : -1);
    return std::nullopt;
  }
  if (verb == "hang" || verb == "release") {
    return apply_hang(words);
  }
  if (verb == "notices" && words.size() == 2 && (words[1] == "on" || words[1] == "off")) {
    m_notices.set_device_notices(words[1] == "on");
    return std::nullopt;
  }
  if (verb == "notice" && words.size() == 4 && (words[1] == "arrival" || words[1] == "removal")) {
    const auto guid = class_guid(words[2]);
    if (!guid) {
      return "unknown interface class";
    }
    m_notices.interface_change(words[1] == "arrival", *guid, unescape_utf16(words[3]));
    return std::nullopt;
  }
  if (verb == "suspend" || verb == "resume") {
    return apply_power(words);
  }
  // A mark changes nothing; command still echoes it into the record.
  if (verb == "mark") {
    return std::nullopt;
  }
  if (verb == "quit") {
    // run checks m_quit only after finishing the rest of the current pass, including timed work.
    m_quit = true;
    return std::nullopt;
  }
  return "unknown command";
}

// A bare "release" passes an empty name to HangTable::release; "release <function>" passes that
// function.
std::optional<std::string> Controller::apply_hang(const std::vector<std::string>& words) {
  if (words[0] == "release") {
    if (words.size() > 2 || (words.size() == 2 && !known_function(words[1]))) {
      return "unknown function";
    }
    m_hangs.release(words.size() == 2 ? words[1] : std::string());
    return std::nullopt;
  }
  // The form is "hang <function> <ms|held|off> [count|all]". "off" is accepted only in the
  // three-word form, so "hang midiInOpen off 3" reaches number_of("off") and is refused as "bad
  // length".
  if (words.size() < 3 || words.size() > 4 || !known_function(words[1])) {
    return "unknown function";
  }
  if (words[2] == "off" && words.size() == 3) {
    m_hangs.disarm(words[1]);
    return std::nullopt;
  }
  std::optional<std::chrono::milliseconds> length;
  // "held" leaves `length` unset, which tells the hang table there is no timed end.
  if (words[2] != "held") {
    const auto ms = number_of(words[2]);
    if (!ms) {
      return "bad length";
    }
    length = std::chrono::milliseconds(*ms);
  }
  // The count defaults to 1, "all" becomes -1, and 0 is refused.
  int count = 1;
  if (words.size() == 4) {
    const auto times = number_of(words[3]);
    if (words[3] != "all" && (!times || *times == 0)) {
      return "bad count";
    }
    count = words[3] == "all" ? -1 : static_cast<int>(*times);
  }
  m_hangs.arm(words[1], length, count);
  return std::nullopt;
}

std::optional<std::string> Controller::apply_power(const std::vector<std::string>& words) {
  if (words[0] == "suspend" && words.size() == 1) {
    m_notices.suspend();
    return std::nullopt;
  }
  // The resume form is "<verb> <ms|auto> [silent]". "auto" leaves user_after unset for
  // NoticeHub::resume.
  if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "silent")) {
    return "bad resume";
  }
  std::optional<std::chrono::milliseconds> user_after;
  if (words[1] != "auto") {
    const auto ms = number_of(words[1]);
    if (!ms) {
      return "bad delay";
    }
    user_after = std::chrono::milliseconds(*ms);
  }
  // The handles go deaf as the system resumes, before any program hears of the resume.
  if (words.size() == 3) {
    m_model.deafen_all("resume");
  }
  m_notices.resume(user_after);
  return std::nullopt;
}

std::optional<std::string> Controller::plug(const std::string& key, std::string_view path,
                                            std::string_view name, int listings) {
  return m_model.plug(key, unescape_utf16(path), unescape_utf16(name), listings);
}

// The delay defaults to 0 and is given in milliseconds.
std::optional<std::string> Controller::replug(const std::vector<std::string>& words, bool deaf) {
  const std::string& key = words[1];
  std::optional<std::size_t> delay = 0;
  if (words.size() == 3) {
    delay = number_of(words[2]);
  }
  // The identity is read before unplugging, because after unplug the key is gone from the device
  // list and its path and name could not be found.
  const auto identity = m_model.identity(key);
  if (!delay || !identity) {
    return !delay ? "bad delay" : "not plugged: " + key;
  }
  // The repeat and the stream are cleared here, as in unplug.
  m_repeats.erase(key);
  m_streams.erase(key);
  if (auto refused = m_model.unplug(key, deaf)) {
    return refused;
  }
  if (*delay == 0) {
    // A delay of 0 plugs the device back at once, and the refusal from plug, if any, becomes this
    // command's answer.
    return m_model.plug(key, identity->first, identity->second);
  }
  // plug_returns plugs the device back once `due` has passed, and poll_timeout wakes the loop for
  // it.
  m_returns.push_back(Return{key, identity->first, identity->second,
                             Clock::now() + std::chrono::milliseconds(*delay)});
  return std::nullopt;
}

}  // namespace winmm_standin
