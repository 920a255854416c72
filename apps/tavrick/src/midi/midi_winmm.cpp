// MIDI input on Windows through the Windows Multimedia functions. A port is known by its product
// name, its device interface path (empty when the driver reports none) and its place among the
// ports listed with the same name and path; device numbers shift when devices come and go, so
// the number is looked up again from that identity whenever a port is opened.
//
// winmm.dll is loaded from the system folder when it is first needed, never from the program's
// folder. Under the Windows MIDI Services every WinMM call goes to a service process, which has
// been seen to hang listing, opening and closing, for seconds or for good; so every call that
// can wait on it runs on the WinMM service thread, and callers wait a bounded time only. The
// input procedure makes no WinMM call at all: it hands the buffers that come back to the requeue
// thread, which queues them again.
//
// A port whose device goes away says so in one of several ways, depending on the MIDI stack:
// the classic one calls the input procedure with MIM_CLOSE and keeps the handle valid until
// midiInClose; the Windows MIDI Services leave the handle silent and answer calls with an error
// (MMSYSERR_NODRIVER, or MMSYSERR_ERROR on some builds); and a notice of the interface's removal
// names its path.

#include <windows.h>
// mmsystem.h needs the types of windows.h first.
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "desktop/console_writer.h"
#include "desktop/log.h"
#include "desktop/system_library.h"
#include "desktop/text_convert.h"
#include "midi/loss_signal.h"
#include "midi/midi_port.h"
#include "midi/open_ports.h"
#include "midi/service_thread.h"
#include "midi/short_message.h"
#include "midi/system_notices.h"

namespace tavrick {

namespace {

using namespace std::chrono_literals;

// Driver messages of mmddk.h, which the MinGW headers do not all carry.
constexpr UINT k_query_device_interface_size = 0x80D;
constexpr UINT k_query_device_interface = 0x80C;

constexpr std::size_t k_buffer_count = 4;
constexpr DWORD k_buffer_size = 1024;

static_assert(sizeof(MIDIINCAPSW) == 76);
static_assert(sizeof(MIDIHDR) == 112);

/// How long a caller waits for a listing or an opening. A working service answers in a few
/// milliseconds. A service that does not answer costs a pass this once: no new call is started
/// while one is stuck, and `ports` still ends within a few seconds.
constexpr std::chrono::milliseconds k_answer_limit = 4s;
/// How long the process's first listing waits in all. Windows 11 starts its MIDI service on
/// demand, at the first WinMM call after the machine started, and that call was seen to take
/// about 10 s (Microsoft's MIDI issue #1076, programs' reports of the same); what comes to wait
/// more than k_answer_limit is told in a line meanwhile.
constexpr std::chrono::milliseconds k_first_answer_limit = 20s;
/// How long a caller waits for a close. One that takes longer goes on by itself on the service
/// thread, or stays stuck there with its state.
constexpr std::chrono::milliseconds k_close_limit = 1s;
/// How long a check that a handle is alive waits; the supervisor repeats it every half second.
constexpr std::chrono::milliseconds k_check_limit = 200ms;

constexpr std::string_view k_no_answer = "dịch vụ MIDI của Windows không trả lời";

std::string whole_seconds(std::chrono::milliseconds span) {
  return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(span).count());
}

/// The functions of the system's winmm.dll that the backend calls.
struct Winmm {
  decltype(&midiInGetNumDevs) get_num_devs = nullptr;
  decltype(&midiInGetDevCapsW) get_dev_caps = nullptr;
  decltype(&midiInMessage) message = nullptr;
  decltype(&midiInOpen) open = nullptr;
  decltype(&midiInPrepareHeader) prepare_header = nullptr;
  decltype(&midiInAddBuffer) add_buffer = nullptr;
  decltype(&midiInStart) start = nullptr;
  decltype(&midiInReset) reset = nullptr;
  decltype(&midiInStop) stop = nullptr;
  decltype(&midiInUnprepareHeader) unprepare_header = nullptr;
  decltype(&midiInClose) close = nullptr;
};

std::expected<Winmm, std::string> load_winmm() {
  Winmm api;
  std::string error;
  const auto resolve = [&error](auto& function, const char* name) {
    if (!error.empty()) {
      return;
    }
    if (const auto address = system_library_function(L"winmm.dll", name)) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(*address);
    } else {
      error = address.error();
    }
  };
  resolve(api.get_num_devs, "midiInGetNumDevs");
  resolve(api.get_dev_caps, "midiInGetDevCapsW");
  resolve(api.message, "midiInMessage");
  resolve(api.open, "midiInOpen");
  resolve(api.prepare_header, "midiInPrepareHeader");
  resolve(api.add_buffer, "midiInAddBuffer");
  resolve(api.start, "midiInStart");
  resolve(api.reset, "midiInReset");
  resolve(api.stop, "midiInStop");
  resolve(api.unprepare_header, "midiInUnprepareHeader");
  resolve(api.close, "midiInClose");
  if (!error.empty()) {
    return std::unexpected("không nạp được thư viện MIDI của Windows (" + error + ")");
  }
  return api;
}

/// winmm.dll's functions, loaded at the first call (on the service thread: loading a library
/// may wait too), or why they cannot be.
const std::expected<Winmm, std::string>& winmm() {
  static const std::expected<Winmm, std::string> loaded = load_winmm();
  return loaded;
}

/// The interface path that the driver reports for device `number`, without its terminating NUL;
/// empty when it reports none or the query fails (the port works all the same).
std::u16string interface_path(const Winmm& api, UINT number) {
  // Device numbers double as handles for these two driver queries.
  const auto device = reinterpret_cast<HMIDIIN>(static_cast<UINT_PTR>(number));
  DWORD size = 0;
  if (api.message(device, k_query_device_interface_size, reinterpret_cast<DWORD_PTR>(&size), 0) !=
      MMSYSERR_NOERROR) {
    return {};
  }
  std::u16string path(size / sizeof(char16_t), u'\0');
  if (path.empty() ||
      api.message(device, k_query_device_interface, reinterpret_cast<DWORD_PTR>(path.data()),
                  size) != MMSYSERR_NOERROR) {
    return {};
  }
  path.resize(path.find(u'\0') == std::u16string::npos ? path.size() : path.find(u'\0'));
  return path;
}

/// The input devices whose capabilities can be read, in device order, with their numbers.
struct Listing {
  std::vector<MidiPort> ports;
  std::vector<UINT> numbers;
};

Listing list_devices(const Winmm& api) {
  Listing listing;
  const UINT count = api.get_num_devs();
  for (UINT number = 0; number < count; ++number) {
    MIDIINCAPSW caps{};
    if (api.get_dev_caps(number, &caps, sizeof(caps)) != MMSYSERR_NOERROR) {
      continue;
    }
    std::u16string name;
    for (const wchar_t unit : caps.szPname) {
      if (unit == L'\0') {
        break;
      }
      name.push_back(static_cast<char16_t>(unit));
    }
    listing.ports.push_back(MidiPort{.name = utf8_from_utf16(name),
                                     .interface_path = interface_path(api, number),
                                     .api = 0,
                                     .twin = 0});
    listing.numbers.push_back(number);
  }
  number_twins(listing.ports);
  return listing;
}

/// One system-exclusive input buffer and its header; the system holds the header's address
/// while the buffer is queued, so it never moves.
struct SysexBuffer {
  MIDIHDR header{};
  std::array<char, k_buffer_size> data{};
  bool prepared = false;
};

/// What the input procedure reaches through its instance data: the callback, the message being
/// assembled and the buffers. Shared by the open handle and the requeue jobs of its buffers.
struct InputState : std::enable_shared_from_this<InputState> {
  InputState(const Winmm& api_in, std::shared_ptr<ServiceThread> requeue_thread_in,
             MidiCallback callback_in, std::shared_ptr<LossSignal> loss_in)
      : api(api_in),
        requeue_thread(std::move(requeue_thread_in)),
        callback(std::move(callback_in)),
        loss(std::move(loss_in)) {}

  /// Called by the MIDI service on its own thread, one call at a time for this connection.
  void handle_input(HMIDIIN handle, UINT kind, DWORD_PTR param1);
  /// Queues a buffer that came back with data again, unless the close has begun. The requeue
  /// thread.
  void requeue(HMIDIIN handle, MIDIHDR* header);
  /// From now on nothing is delivered or queued again; returns once no delivery and no requeue
  /// is under way. The service thread.
  void begin_close();

  const Winmm& api;
  const std::shared_ptr<ServiceThread> requeue_thread;
  // Set once, with `lock` held, when closing begins. The input procedure reads it before
  // anything else: the reset of the close hands buffers back on the system's thread and waits
  // for it, so the procedure must return at once then, without waiting for anything.
  std::atomic<bool> closing{false};
  // Serialises delivery and requeueing with the start of closing; guards `callback` and
  // `requeuing`. A requeue does not hold it across midiInAddBuffer, which may wait for the
  // system's thread while that thread waits here to deliver.
  std::mutex lock;
  std::condition_variable requeue_ended;
  bool requeuing = false;
  MidiCallback callback;
  std::vector<std::uint8_t> message;  // the message being assembled; input procedure only
  std::array<std::unique_ptr<SysexBuffer>, k_buffer_count> buffers;
  const std::shared_ptr<LossSignal> loss;  // set when the device is known gone
};

void InputState::handle_input(HMIDIIN handle, UINT kind, DWORD_PTR param1) {
  if (closing.load()) {
    return;
  }
  if (kind == MIM_CLOSE) {
    // Not ours (closing is not under way): the device became unavailable.
    loss->report();
    return;
  }
  if (kind == MIM_DATA) {
    // The time stamp (param2) is of no use to the bridge.
    if (const auto bytes = unpack_short_message(static_cast<std::uint32_t>(param1))) {
      std::lock_guard guard(lock);
      if (!closing.load()) {
        callback(bytes->view());
      }
    }
    return;
  }
  if (kind != MIM_LONGDATA && kind != MIM_LONGERROR) {
    return;
  }
  auto* header = reinterpret_cast<MIDIHDR*>(param1);
  if (kind == MIM_LONGDATA) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(header->lpData);
    message.insert(message.end(), data, data + header->dwBytesRecorded);
  }
  // The system hands buffers back empty when it stops without input; queueing them again then
  // would never end.
  if (header->dwBytesRecorded == 0) {
    return;
  }
  std::lock_guard guard(lock);
  if (closing.load()) {
    return;
  }
  // No multimedia function may be called from the input procedure (it can deadlock, and under the
  // MIDI Services it waits on the service): the requeue thread queues the buffer again.
  requeue_thread->post(
      [self = shared_from_this(), handle, header] { self->requeue(handle, header); });
  callback(message);
  message.clear();
}

void InputState::requeue(HMIDIIN handle, MIDIHDR* header) {
  {
    std::lock_guard guard(lock);
    if (closing.load()) {
      return;  // the close takes the buffer back
    }
    requeuing = true;
  }
  const MMRESULT queued = api.add_buffer(handle, header, sizeof(MIDIHDR));
  {
    std::lock_guard guard(lock);
    requeuing = false;
  }
  requeue_ended.notify_all();
  if (queued != MMSYSERR_NOERROR) {
    queue_console_line("Error in handle_input: Requeuing WinMM input sysex buffer failed.\n",
                       Stream::err);
  }
}

void InputState::begin_close() {
  // Waits for a delivery under way (it holds the lock) and for a requeue under way.
  std::unique_lock guard(lock);
  closing = true;
  requeue_ended.wait(guard, [this] { return !requeuing; });
}

/// Keeps `state` for the rest of the process: its handle could not be closed, so the system may
/// still write into its buffers and call the input procedure with its address.
void keep_for_process(std::shared_ptr<InputState> state) {
  static std::mutex mutex;
  static auto* const kept = new std::vector<std::shared_ptr<InputState>>;
  std::lock_guard guard(mutex);
  kept->push_back(std::move(state));
}

/// An open WinMM input handle with its state. Made, used and destroyed on the service thread.
class OpenInput {
 public:
  OpenInput(const Winmm& api, std::shared_ptr<InputState> state)
      : m_api(api), m_state(std::move(state)) {}
  OpenInput(const OpenInput&) = delete;
  OpenInput& operator=(const OpenInput&) = delete;

  /// The close sequence, also after an open that failed half-way.
  ~OpenInput();

  /// Opens device `number`, queues the buffers and starts input; one of the open failure reasons
  /// on failure.
  std::expected<void, std::string> open(UINT number);

  /// What starting the started handle answers: it has no effect on a live handle and succeeds,
  /// and it is the cheapest call that still reaches the driver.
  [[nodiscard]] MMRESULT check() { return m_api.start(m_handle); }

 private:
  /// Called by the MIDI service on its own thread, one call at a time for this connection.
  static void CALLBACK input_procedure(HMIDIIN handle, UINT message, DWORD_PTR instance,
                                       DWORD_PTR param1, DWORD_PTR) {
    reinterpret_cast<InputState*>(instance)->handle_input(handle, message, param1);
  }

  const Winmm& m_api;
  std::shared_ptr<InputState> m_state;
  HMIDIIN m_handle = nullptr;
};

OpenInput::~OpenInput() {
  if (m_handle == nullptr) {
    return;
  }
  m_state->begin_close();
  // A port whose device is gone answers with errors that say only that.
  const bool lost = m_state->loss->lost();
  // The lock is not held here: the reset waits for the system's thread, which may be calling the
  // input procedure.
  m_api.reset(m_handle);
  m_api.stop(m_handle);
  for (auto& buffer : m_state->buffers) {
    if (!buffer || !buffer->prepared) {
      continue;
    }
    if (m_api.unprepare_header(m_handle, &buffer->header, sizeof(MIDIHDR)) == MMSYSERR_NOERROR) {
      buffer.reset();
    } else if (!lost) {
      queue_console_line(
          "Warning: Ignoring error shutting down Windows MM input port (UnprepareHeader).\n",
          Stream::err);
    }
  }
  if (m_api.close(m_handle) != MMSYSERR_NOERROR) {
    // The handle stays open (buffers still queued: some builds of the MIDI Services refuse the
    // reset and the stop once the device is gone). Only the callback, and with it the channel
    // sender, is dropped.
    {
      std::lock_guard guard(m_state->lock);
      m_state->callback = nullptr;
    }
    keep_for_process(std::move(m_state));
    return;
  }
  // A buffer that could not be unprepared may still be the system's (a handle that its service
  // no longer serves closes all the same, with the buffers still queued): it is never freed.
  for (auto& buffer : m_state->buffers) {
    if (buffer && buffer->prepared) {
      (void)buffer.release();
    }
  }
}

std::expected<void, std::string> OpenInput::open(UINT number) {
  HMIDIIN handle = nullptr;
  const MMRESULT opened = m_api.open(&handle, number, reinterpret_cast<DWORD_PTR>(&input_procedure),
                                     reinterpret_cast<DWORD_PTR>(m_state.get()), CALLBACK_FUNCTION);
  if (opened != MMSYSERR_NOERROR) {
    if (opened == MMSYSERR_ALLOCATED) {
      return std::unexpected("could not create Windows MM MIDI input port (MMSYSERR_ALLOCATED)");
    }
    return std::unexpected("could not create Windows MM MIDI input port");
  }
  m_handle = handle;
  for (std::size_t index = 0; index < k_buffer_count; ++index) {
    auto& buffer = m_state->buffers[index];
    buffer = std::make_unique<SysexBuffer>();
    buffer->header.lpData = buffer->data.data();
    buffer->header.dwBufferLength = k_buffer_size;
    buffer->header.dwUser = index;
    if (m_api.prepare_header(m_handle, &buffer->header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
      return std::unexpected("could not initialize Windows MM MIDI input port (PrepareHeader)");
    }
    buffer->prepared = true;
    if (m_api.add_buffer(m_handle, &buffer->header, sizeof(MIDIHDR)) != MMSYSERR_NOERROR) {
      return std::unexpected("could not initialize Windows MM MIDI input port (AddBuffer)");
    }
  }
  if (m_api.start(m_handle) != MMSYSERR_NOERROR) {
    return std::unexpected("could not start Windows MM MIDI input port");
  }
  return {};
}

using Opened = std::expected<std::unique_ptr<OpenInput>, std::string>;

/// Finds `port` in the current list and opens it. The service thread.
Opened open_input(const MidiPort& port, MidiCallback callback, std::shared_ptr<LossSignal> loss,
                  std::shared_ptr<ServiceThread> requeue_thread) {
  const auto& api = winmm();
  if (!api) {
    return std::unexpected(api.error());
  }
  const Listing listing = list_devices(*api);
  std::optional<UINT> number;
  for (std::size_t i = 0; i < listing.ports.size(); ++i) {
    if (listing.ports[i] == port) {
      number = listing.numbers[i];
      break;
    }
  }
  if (!number) {
    return std::unexpected("invalid port");
  }
  auto input = std::make_unique<OpenInput>(
      *api, std::make_shared<InputState>(*api, std::move(requeue_thread), std::move(callback),
                                         std::move(loss)));
  // A failure leaves the handle half open: the input's destructor closes it here.
  if (auto opened = input->open(*number); !opened) {
    return std::unexpected(std::move(opened.error()));
  }
  return input;
}

/// A connection as its owner holds it: the open input lives on the service thread's side, and
/// every call on it goes there.
class WinmmConnection final : public MidiConnection::Impl {
 public:
  WinmmConnection(std::shared_ptr<ServiceThread> service, std::unique_ptr<OpenInput> input,
                  std::shared_ptr<LossSignal> loss)
      : m_service(std::move(service)), m_input(std::move(input)), m_loss(std::move(loss)) {}

  /// A close that does not return in time is left to finish, or to hang, on the service thread.
  ~WinmmConnection() override {
    (void)m_service->call<bool>(
        [input = std::move(m_input)]() mutable {
          input.reset();
          return true;
        },
        Start::in_turn, k_close_limit);
  }

  /// Dead when known lost, or when the handle answers anything but success: a removed device's
  /// handle says MMSYSERR_NODRIVER on the classic stack, MMSYSERR_ERROR or another error under the
  /// MIDI Services. A check that gets no answer in time says nothing: the listing finds out
  /// whether the service works.
  bool alive() override {
    if (m_loss->lost()) {
      return false;
    }
    // The check runs before a later close of this connection, which is queued after it.
    const auto started = m_service->call<MMRESULT>(
        [input = m_input.get()] { return input->check(); }, Start::when_idle, k_check_limit);
    if (started && *started != MMSYSERR_NOERROR) {
      m_loss->note();
      return false;
    }
    return true;
  }

 private:
  std::shared_ptr<ServiceThread> m_service;
  std::unique_ptr<OpenInput> m_input;
  std::shared_ptr<LossSignal> m_loss;
};

class WinmmBackend final : public MidiBackend {
 public:
  void follow_devices(std::shared_ptr<MidiEvents> events) override {
    m_events = events;
    (void)register_system_notices(SystemNoticeHandlers{
        .device =
            [events, open = m_open](InterfaceChange change, std::u16string_view path) {
              (void)lose_by_interface_notice(*open, change, path);
              events->device_changed();
            },
        .resumed = [events] { events->resumed(); }});
  }

  std::expected<std::vector<MidiPort>, std::string> list_input_ports() override {
    using Ports = std::expected<std::vector<MidiPort>, std::string>;
    const auto list = []() -> Ports {
      const auto& api = winmm();
      if (!api) {
        return std::unexpected(api.error());
      }
      return list_devices(*api).ports;
    };
    const bool first = !m_listed_before.exchange(true);
    auto listed = m_service->call<Ports>(list, Start::when_idle, k_answer_limit);
    if (!listed && first) {
      // Most likely the service is starting. Once the first listing is through, a second one,
      // queued behind it, reads the list as it is then.
      const auto more = k_first_answer_limit - k_answer_limit;
      log_line("… dịch vụ MIDI của Windows chưa trả lời sau " + whole_seconds(k_answer_limit) +
               " giây; có thể nó đang khởi động (lần đầu sau khi bật máy), chờ thêm đến " +
               whole_seconds(more) + " giây");
      listed = m_service->call<Ports>(list, Start::in_turn, more);
    }
    if (!listed) {
      await_answer();
      return std::unexpected(std::string(k_no_answer));
    }
    return std::move(*listed);
  }

  std::expected<MidiConnection, std::string> open_port(const MidiPort& port,
                                                       MidiCallback callback) override {
    auto loss = std::make_shared<LossSignal>(m_events);
    // Known to the notices before the device is opened, so that a removal told while it opens is
    // not lost; an open that fails drops the signal, and with it the entry.
    m_open->add(port.interface_path, loss);
    auto opened = m_service->call<Opened>(
        [port, callback = std::move(callback), loss, requeue = m_requeue]() mutable {
          return open_input(port, std::move(callback), std::move(loss), std::move(requeue));
        },
        Start::when_idle, k_answer_limit);
    if (!opened) {
      await_answer();
      return std::unexpected("could not create Windows MM MIDI input port (" +
                             std::string(k_no_answer) + ")");
    }
    if (!*opened) {
      return std::unexpected(std::move(opened->error()));
    }
    return MidiConnection(
        std::make_unique<WinmmConnection>(m_service, std::move(**opened), std::move(loss)));
  }

 private:
  /// A call got no answer in time: once the service thread is through with what holds it up, the
  /// supervisor hears of it as of a device change, and looks again at once instead of at its
  /// next regular pass.
  void await_answer() {
    if (!m_events || m_awaiting_answer->exchange(true)) {
      return;
    }
    m_service->post([events = m_events, awaiting = m_awaiting_answer] {
      awaiting->store(false);
      events->device_changed();
    });
  }

  std::shared_ptr<MidiEvents> m_events;  // set once, before any port is opened
  // A listing was asked for before: only the process's first one may wait for the service to
  // start.
  std::atomic<bool> m_listed_before = false;
  // A job that tells of the service's answer is queued.
  std::shared_ptr<std::atomic<bool>> m_awaiting_answer = std::make_shared<std::atomic<bool>>(false);
  // Every WinMM call but the requeueing runs on this thread. Shared with the jobs, which may
  // outlast a caller that stopped waiting.
  std::shared_ptr<ServiceThread> m_service = std::make_shared<ServiceThread>("midi service");
  // Queues the buffers that came back again, promptly also while a listing or a close waits on
  // the service.
  std::shared_ptr<ServiceThread> m_requeue = std::make_shared<ServiceThread>("midi requeue");
  // Shared with the notice handler, which may run as long as the process.
  std::shared_ptr<OpenPorts<std::u16string>> m_open = std::make_shared<OpenPorts<std::u16string>>();
};

}  // namespace

MidiBackend& system_midi_backend() {
  static WinmmBackend backend;
  return backend;
}

}  // namespace tavrick
