// The behaviour of an open MIDI input handle as the Windows documentation describes it:
// system-exclusive bytes fill the front queued buffer, which goes back to the program (done,
// out of the queue) when it is full or the message's F7 arrives; midiInReset hands back every
// queued buffer and returns when that is finished; midiInStop hands back only a partly filled
// one; midiInClose and midiInUnprepareHeader refuse while buffers are queued. Every callback
// runs on the handle's service thread. A handle whose device went away under the Windows MIDI
// Services goes silent, and its threads end. The byte stream is parsed in input_stream.cpp.

#include "input_handle.h"

#include <windows.h>
// mmsystem.h needs the types of windows.h first.
#include <mmsystem.h>

#include <utility>

#include "protocol.h"

namespace winmm_standin {

namespace {

thread_local InputHandle* t_delivering = nullptr;  // the handle whose procedure runs here

/// The input procedure's type as documented (mmsystem.h types it for driver callbacks).
using MidiInProc = void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

MIDIHDR* as_header(void* header) { return static_cast<MIDIHDR*>(header); }

std::string message_name(unsigned message) {
  switch (message) {
    case MIM_OPEN:
      return "MIM_OPEN";
    case MIM_CLOSE:
      return "MIM_CLOSE";
    case MIM_DATA:
      return "MIM_DATA";
    case MIM_LONGDATA:
      return "MIM_LONGDATA";
    case MIM_LONGERROR:
      return "MIM_LONGERROR";
    default:
      return std::to_string(message);
  }
}

}  // namespace

InputHandle::InputHandle(unsigned id, std::uintptr_t value, std::uintptr_t procedure,
                         std::uintptr_t instance, LineSocket data)
    : m_id(id),
      m_value(value),
      m_procedure(procedure),
      m_instance(instance),
      m_data(std::move(data)) {}

void InputHandle::open() {
  m_service = std::thread([this] { service_loop(); });
  // Set before the service thread gets any work, which reaches it through m_lock.
  m_service_id = m_service.get_id();
  m_reader = std::thread([this] { reader_loop(); });
  run_on_service([this] {
    record("MIM_OPEN");
    call_procedure(MIM_OPEN, 0, 0);
  });
}

void InputHandle::service_loop() {
  while (!m_quit) {
    Work work;
    {
      std::unique_lock lock(m_lock);
      m_work_ready.wait(lock, [this] { return !m_work.empty(); });
      work = std::move(m_work.front());
      m_work.pop_front();
    }
    if (work.task) {
      work.task();
      if (work.done != nullptr) {
        work.done->set_value();
      }
    } else {
      play(work.bytes);
    }
  }
  std::deque<Work> left;
  {
    std::lock_guard lock(m_lock);
    m_service_ended = true;
    left.swap(m_work);
  }
  // A call that raced with the removal waits for its task: let it go, without the task.
  for (Work& work : left) {
    if (work.done != nullptr) {
      work.done->set_value();
    }
  }
}

void InputHandle::reader_loop() {
  while (const auto line = m_data.read_line()) {
    if (line->starts_with("gone ")) {
      if (take_removal(*line)) {
        end_threads_after_removal();
        return;
      }
      continue;
    }
    if (!line->starts_with("bytes ")) {
      continue;
    }
    if (auto bytes = bytes_from_hex(std::string_view(*line).substr(6))) {
      std::lock_guard lock(m_lock);
      m_work.push_back(Work{.bytes = std::move(*bytes), .task = {}, .done = nullptr});
      m_work_ready.notify_one();
    }
  }
}

bool InputHandle::take_removal(std::string_view line) {
  if (line == "gone classic") {
    // The classic stack tells the program through its input procedure, on the service thread;
    // the handle stays valid until midiInClose.
    std::lock_guard lock(m_lock);
    m_work.push_back(Work{.bytes = {},
                          .task =
                              [this] {
                                record("MIM_CLOSE (device removed)");
                                m_removal_closed = true;
                                call_procedure(MIM_CLOSE, 0, 0);
                              },
                          .done = nullptr});
    m_work_ready.notify_one();
    return false;
  }
  // "gone deaf": the controller sends the handle nothing any more, and it answers as before.
  if (!line.starts_with("gone services ")) {
    return false;
  }
  const std::string_view rest = line.substr(14);
  const auto code = result_code(rest.substr(0, rest.find(' ')));
  m_stranded = rest.ends_with(" stranded");
  m_gone_result = code.value_or(MMSYSERR_NODRIVER);
  std::lock_guard lock(m_threads_lock);
  // A close under way ends the threads itself.
  if (m_threads != Threads::running) {
    return false;
  }
  m_threads = Threads::ending;
  return true;
}

void InputHandle::end_service() {
  {
    std::lock_guard lock(m_lock);
    m_work.push_back(Work{.bytes = {}, .task = [this] { m_quit = true; }, .done = nullptr});
    m_work_ready.notify_one();
  }
  m_service.join();
}

void InputHandle::end_threads_after_removal() {
  end_service();
  // Nothing reads or writes the connection again, and a handle whose close is refused for good
  // may live as long as the process: its threads and socket go now.
  m_data.close();
  std::lock_guard lock(m_threads_lock);
  m_reader.detach();
}

void InputHandle::stop_threads() {
  end_service();
  m_data.shut_down();
  m_reader.join();
}

void InputHandle::run_on_service(const std::function<void()>& task) {
  // A call from inside the input procedure is already on the service thread.
  if (std::this_thread::get_id() == m_service_id) {
    task();
    return;
  }
  std::promise<void> done;
  {
    std::lock_guard lock(m_lock);
    if (m_service_ended) {
      return;
    }
    m_work.push_back(Work{.bytes = {}, .task = task, .done = &done});
    m_work_ready.notify_one();
  }
  done.get_future().wait();
}

bool InputHandle::return_front(unsigned message, bool only_filled, const char* cause,
                               bool call_back) {
  MIDIHDR* header = nullptr;
  std::string name;
  {
    std::lock_guard lock(m_lock);
    if (m_queue.empty()) {
      return false;
    }
    header = as_header(m_queue.front());
    if (only_filled && header->dwBytesRecorded == 0) {
      return false;
    }
    m_queue.pop_front();
    header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
    name = buffer_name(header);
  }
  std::string text = message_name(message) + " " + name + " with " +
                     std::to_string(header->dwBytesRecorded) + " bytes";
  if (cause != nullptr) {
    text.append(" (from ").append(cause).append(call_back ? ")" : ", no callback)");
  }
  record(text);
  if (call_back) {
    call_procedure(message, reinterpret_cast<std::uintptr_t>(header), milliseconds_since_start());
  }
  return true;
}

void InputHandle::call_procedure(unsigned message, std::uintptr_t param1, std::uintptr_t param2) {
  if (m_close_returned.load()) {
    record("callback after midiInClose returned: " + message_name(message));
  }
  // A handle of the MIDI Services whose device is gone calls nothing any more.
  if (m_procedure == 0 || silenced()) {
    return;
  }
  // The procedure may call back into the stand-in, which may call it again (a stop from inside
  // the procedure hands a buffer back on this thread).
  InputHandle* const outer = std::exchange(t_delivering, this);
  reinterpret_cast<MidiInProc>(m_procedure)(reinterpret_cast<HMIDIIN>(m_value), message, m_instance,
                                            param1, param2);
  t_delivering = outer;
}

unsigned InputHandle::delivering_here() { return t_delivering == nullptr ? 0 : t_delivering->m_id; }

void InputHandle::note_delivery() {
  InputHandle* handle = t_delivering;
  if (handle == nullptr) {
    ControllerLink::get().record(0, "delivery outside an input procedure");
    return;
  }
  const char* busy = handle->m_busy.load();
  handle->record(busy == nullptr ? std::string("delivery")
                                 : std::string("delivery during ") + busy);
}

unsigned InputHandle::injected(std::string_view function) { return asked(function).code; }

Reply InputHandle::asked(std::string_view function) {
  return ControllerLink::get().request("fault " + std::to_string(m_id) + " " +
                                       std::string(function));
}

void InputHandle::record(std::string_view text) { ControllerLink::get().record(m_id, text); }

void InputHandle::record_call(std::string_view function, std::string_view what, unsigned result,
                              std::string_view after) {
  std::string text(function);
  if (!what.empty()) {
    text.append(" ").append(what);
  }
  text.append(" → ").append(result_name(result));
  if (!after.empty()) {
    text.append(" (").append(after).append(")");
  }
  // A call made while a reset, stop or close is under way: from the input procedure, which
  // those calls invoke, or from another thread.
  if (const char* busy = m_busy.load(); busy != nullptr && function != busy) {
    text.append(" during ").append(busy);
  }
  record(text);
}

std::string InputHandle::buffer_name(const void* header) {
  const auto [entry, added] = m_numbers.try_emplace(header, m_numbers.size());
  return "buffer " + std::to_string(entry->second);
}

std::uint32_t InputHandle::milliseconds_since_start() {
  std::lock_guard lock(m_lock);
  const auto elapsed = std::chrono::steady_clock::now() - m_start_time;
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

MIDIHDR* InputHandle::checked_header(void* pointer, unsigned size, std::string& name) {
  MIDIHDR* header = as_header(pointer);
  if (header == nullptr || size < sizeof(MIDIHDR)) {
    return nullptr;
  }
  std::lock_guard lock(m_lock);
  name = buffer_name(header);
  return header;
}

unsigned InputHandle::prepare(void* pointer, unsigned size) {
  std::string name;
  MIDIHDR* header = checked_header(pointer, size, name);
  unsigned result = MMSYSERR_NOERROR;
  if (header == nullptr || header->lpData == nullptr || header->dwBufferLength == 0) {
    result = MMSYSERR_INVALPARAM;
  } else if ((header->dwFlags & MHDR_PREPARED) == 0) {
    result = injected("midiInPrepareHeader");
    if (result == MMSYSERR_NOERROR) {
      header->dwFlags |= MHDR_PREPARED;
    }
  }
  record_call("midiInPrepareHeader", name, result);
  return result;
}

unsigned InputHandle::unprepare(void* pointer, unsigned size) {
  std::string name;
  MIDIHDR* header = checked_header(pointer, size, name);
  unsigned result = MMSYSERR_NOERROR;
  if (header == nullptr) {
    result = MMSYSERR_INVALPARAM;
  } else if ((header->dwFlags & MHDR_INQUEUE) != 0) {
    result = MIDIERR_STILLPLAYING;
  } else if ((header->dwFlags & MHDR_PREPARED) != 0) {
    // Unpreparing a buffer that is not prepared has no effect and succeeds.
    result = injected("midiInUnprepareHeader");
    if (result == MMSYSERR_NOERROR) {
      header->dwFlags &= ~MHDR_PREPARED;
    }
  }
  record_call("midiInUnprepareHeader", name, result);
  return result;
}

unsigned InputHandle::add_buffer(void* pointer, unsigned size) {
  std::string name;
  MIDIHDR* header = checked_header(pointer, size, name);
  unsigned result = MMSYSERR_NOERROR;
  if (header == nullptr) {
    result = MMSYSERR_INVALPARAM;
  } else if ((header->dwFlags & MHDR_PREPARED) == 0) {
    result = MIDIERR_UNPREPARED;
  } else if ((header->dwFlags & MHDR_INQUEUE) != 0) {
    result = MIDIERR_STILLPLAYING;
  } else {
    result = injected("midiInAddBuffer");
  }
  std::size_t queued = 0;
  {
    std::lock_guard lock(m_lock);
    if (result == MMSYSERR_NOERROR) {
      header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
      header->dwBytesRecorded = 0;
      m_queue.push_back(header);
    }
    queued = m_queue.size();
  }
  record_call("midiInAddBuffer", name, result, std::to_string(queued) + " queued");
  return result;
}

unsigned InputHandle::start() {
  const unsigned result = injected("midiInStart");
  if (result == MMSYSERR_NOERROR) {
    std::lock_guard lock(m_lock);
    // Starting a started handle has no effect; a new start counts time from zero.
    if (!m_started) {
      m_started = true;
      m_start_time = std::chrono::steady_clock::now();
    }
  }
  record_call("midiInStart", {}, result);
  return result;
}

unsigned InputHandle::stop() {
  const Reply reply = asked("midiInStop");
  const unsigned result = reply.code;
  std::size_t returned = 0;
  if (result == MMSYSERR_NOERROR) {
    m_busy = "midiInStop";
    const bool wdmaud2 = reply.value == "wdmaud2";
    run_on_service([this, &returned, wdmaud2] {
      {
        std::lock_guard lock(m_lock);
        m_started = false;
      }
      const bool in_sysex = std::exchange(m_in_sysex, false);
      m_short.clear();
      if (!wdmaud2) {
        // Only the buffer being filled goes back; empty ones stay queued and not done.
        returned = return_front(MIM_LONGDATA, true, "midiInStop") ? 1 : 0;
      } else if (in_sysex) {
        // The MIDI Services' driver ends a message under way as an error.
        bool filled = false;
        {
          std::lock_guard lock(m_lock);
          filled = !m_queue.empty() && as_header(m_queue.front())->dwBytesRecorded != 0;
        }
        returned = return_front(filled ? MIM_LONGERROR : MIM_LONGDATA, false, "midiInStop") ? 1 : 0;
      }
    });
    m_busy = nullptr;
  }
  record_call("midiInStop", {}, result, "returned " + std::to_string(returned) + " buffers");
  return result;
}

unsigned InputHandle::reset() {
  const Reply reply = asked("midiInReset");
  const unsigned result = reply.code;
  std::size_t returned = 0;
  if (result == MMSYSERR_NOERROR) {
    m_busy = "midiInReset";
    // The MIDI Services' driver marks the buffers done without calling the procedure.
    const bool call_back = reply.value != "wdmaud2";
    run_on_service([this, &returned, call_back] {
      std::size_t count = 0;
      {
        std::lock_guard lock(m_lock);
        m_started = false;
        count = m_queue.size();
      }
      m_in_sysex = false;
      m_short.clear();
      m_running_status = 0;
      // The buffers queued when the reset began; one that the procedure queues again meanwhile
      // stays queued, and midiInClose then refuses.
      for (std::size_t i = 0; i < count; ++i) {
        returned += return_front(MIM_LONGDATA, false, "midiInReset", call_back) ? 1 : 0;
      }
    });
    m_busy = nullptr;
  }
  record_call("midiInReset", {}, result, "returned " + std::to_string(returned) + " buffers");
  return result;
}

unsigned InputHandle::answer_gone(std::string_view function, void* pointer, unsigned size) {
  std::string name;
  MIDIHDR* header = pointer != nullptr ? checked_header(pointer, size, name) : nullptr;
  // On the builds that strand the handle, WinMM itself still refuses to unprepare a buffer that
  // the driver holds.
  const unsigned result = m_stranded.load() && function == "midiInUnprepareHeader" &&
                                  header != nullptr && (header->dwFlags & MHDR_INQUEUE) != 0
                              ? MIDIERR_STILLPLAYING
                              : m_gone_result.load();
  record_call(function, name, result, "device gone");
  return result;
}

unsigned InputHandle::close() {
  std::size_t queued = 0;
  {
    std::lock_guard lock(m_lock);
    queued = m_queue.size();
  }
  if (silenced()) {
    return close_silenced(queued);
  }
  const unsigned result = queued != 0 ? MIDIERR_STILLPLAYING : injected("midiInClose");
  if (result != MMSYSERR_NOERROR) {
    record_call("midiInClose", {}, result, std::to_string(queued) + " queued");
    m_close_returned = true;
    return result;
  }
  {
    std::lock_guard lock(m_threads_lock);
    // The device went under the MIDI Services since this call began: its threads are ending.
    if (m_threads != Threads::running) {
      return close_silenced(queued);
    }
    m_threads = Threads::closing;
  }
  m_busy = "midiInClose";
  run_on_service([this] {
    // One MIM_CLOSE for a handle: a device that went on the classic stack has sent it already.
    if (!m_removal_closed) {
      record("MIM_CLOSE");
      call_procedure(MIM_CLOSE, 0, 0);
    }
    m_quit = true;
  });
  m_closed = true;
  if (std::this_thread::get_id() != m_service_id) {
    m_service.join();
  } else {
    m_service.detach();
  }
  m_data.shut_down();
  m_reader.join();
  m_busy = nullptr;
  // The controller records the close and frees the device for the next midiInOpen.
  (void)ControllerLink::get().request("closed " + std::to_string(m_id));
  m_close_returned = true;
  return result;
}

unsigned InputHandle::close_silenced(std::size_t queued) {
  // The builds that refuse midiInReset and midiInStop after a removal refuse the close too
  // while buffers are queued: it can never complete.
  if (m_stranded.load() && queued != 0) {
    record_call("midiInClose", {}, MIDIERR_STILLPLAYING, std::to_string(queued) + " queued");
    m_close_returned = true;
    return MIDIERR_STILLPLAYING;
  }
  // Otherwise the close lets go of whatever is queued; those buffers never come back.
  record("midiInClose of a silent handle (" + std::to_string(queued) + " queued)");
  m_closed = true;
  bool join = false;
  {
    std::lock_guard lock(m_threads_lock);
    join = m_threads == Threads::running;
    m_threads = Threads::closing;
  }
  if (join) {
    stop_threads();
  }
  (void)ControllerLink::get().request("closed " + std::to_string(m_id));
  m_close_returned = true;
  return MMSYSERR_NOERROR;
}

}  // namespace winmm_standin
