// The bytes a device plays, parsed as a MIDI stream the way a driver hands them to the program:
// running status expanded, real-time bytes delivered at once (inside a system-exclusive message
// too), system-exclusive bytes into the front queued buffer, which goes back when it is full or
// the message ends. Service thread only.

#include <windows.h>
// mmsystem.h needs the types of windows.h first.
#include <mmsystem.h>

#include "input_handle.h"
#include "protocol.h"

namespace winmm_standin {

namespace {

MIDIHDR* as_header(void* header) { return static_cast<MIDIHDR*>(header); }

/// The length of a short message with `status`; 0 for F0 and F7, which are no short messages.
std::size_t short_length(std::uint8_t status) {
  if (status < 0xC0 || (status >= 0xE0 && status < 0xF0) || status == 0xF2) {
    return 3;
  }
  if (status < 0xE0 || status == 0xF1 || status == 0xF3) {
    return 2;
  }
  return status == 0xF0 || status == 0xF7 ? 0 : 1;
}

}  // namespace

void InputHandle::play(const std::vector<std::uint8_t>& bytes) {
  bool started = false;
  {
    std::lock_guard lock(m_lock);
    started = m_started;
  }
  // Recording may wait for the controller, which may be waiting for the reader thread, which
  // needs the lock: never record with it held.
  if (!started) {
    record("dropped " + std::to_string(bytes.size()) + " bytes (input not started)");
    return;
  }
  m_lost = 0;
  for (const std::uint8_t byte : bytes) {
    take_byte(byte);
  }
  record("played " + std::to_string(bytes.size()) + " bytes");
  if (m_lost != 0) {
    record("lost " + std::to_string(m_lost) + " system-exclusive bytes (no buffer queued)");
  }
}

void InputHandle::take_byte(std::uint8_t byte) {
  if (byte >= 0xF8) {
    // Real-time messages may come between any two bytes, inside a system-exclusive one too.
    deliver_short({byte});
    return;
  }
  if (m_in_sysex) {
    if (byte < 0x80 || byte == 0xF7) {
      take_sysex_byte(byte);
      return;
    }
    // A status byte cuts the message short: its buffer goes back as an error.
    m_in_sysex = false;
    return_front(MIM_LONGERROR, true);
  }
  if (byte == 0xF0) {
    m_in_sysex = true;
    m_running_status = 0;
    m_short.clear();
    take_sysex_byte(byte);
    return;
  }
  if (byte >= 0x80) {
    m_running_status = byte < 0xF0 ? byte : 0;
    m_short.assign(1, byte);
  } else if (m_short.empty()) {
    // Running status: the driver hands every message over with its status byte.
    if (m_running_status == 0) {
      record("dropped a data byte without status");
      return;
    }
    m_short.assign({m_running_status, byte});
  } else {
    m_short.push_back(byte);
  }
  const std::size_t length = short_length(m_short.front());
  if (length == 0) {
    record("dropped an F7 outside a system-exclusive message");
    m_short.clear();
  } else if (m_short.size() == length) {
    deliver_short(m_short);
    m_short.clear();
  }
}

void InputHandle::take_sysex_byte(std::uint8_t byte) {
  bool full = false;
  {
    std::lock_guard lock(m_lock);
    if (m_queue.empty()) {
      ++m_lost;
    } else {
      MIDIHDR* header = as_header(m_queue.front());
      header->lpData[header->dwBytesRecorded++] = static_cast<char>(byte);
      full = header->dwBytesRecorded == header->dwBufferLength;
    }
  }
  if (byte == 0xF7) {
    m_in_sysex = false;
    return_front(MIM_LONGDATA, true);
  } else if (full) {
    return_front(MIM_LONGDATA, true);
  }
}

void InputHandle::deliver_short(const std::vector<std::uint8_t>& message) {
  DWORD packed = 0;
  std::string text = "MIM_DATA";
  for (std::size_t i = 0; i < message.size(); ++i) {
    packed |= static_cast<DWORD>(message[i]) << (8 * i);
    text += " ";
    append_hex(text, message[i], 2);
  }
  const std::uint32_t time = milliseconds_since_start();
  record(text + " at " + std::to_string(time) + " ms");
  call_procedure(MIM_DATA, packed, time);
}

}  // namespace winmm_standin
