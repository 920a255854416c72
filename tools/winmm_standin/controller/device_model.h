#pragma once
// What the controller of the WinMM stand-in knows: the device list (a device's number is its
// position, so numbers shift when devices come and go), which handles hold which device (one at
// a time across every process on the classic stack, any number under the Windows MIDI
// Services), the failures and interface paths the test has asked for, and the handles' data
// connections. It answers the DLL's requests and writes every event to the record. Used by the
// controller's one thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winmm_standin {

/// A reply line for the DLL ("ok …" or "err CODE").
using ReplyLine = std::string;

/// The MIDI stack whose behaviour later opens and removals follow.
enum class Stack {
  classic,   ///< one holder per device; a removal sends MIM_CLOSE, the handle stays valid
  services,  ///< the Windows MIDI Services: many holders; a removal leaves the handle as the
             ///< Removal setting says
};

/// What a handle open under the Windows MIDI Services answers once its device is gone.
struct Removal {
  unsigned result = 6;    ///< MMRESULT of every call but midiInClose (MMSYSERR_NODRIVER); 0 (deaf)
                          ///< answers as before and hears nothing
  bool stranded = false;  ///< midiInReset and midiInStop refused too, so that midiInClose keeps
                          ///< failing with MIDIERR_STILLPLAYING while buffers are queued
};

/// How midiInReset and midiInStop hand queued buffers back.
enum class Buffers {
  documented,  ///< through the input procedure, as the WinMM documentation says
  wdmaud2,     ///< as the MIDI Services' WinMM driver does: a reset marks them done without a
               ///< callback; a stop hands a partly filled one back as MIM_LONGERROR
};

/// The interface path of a device as WinMM reports it.
struct PathAnswer {
  bool empty = false;       ///< DRV_QUERYDEVICEINTERFACE gives a path of only the NUL
  unsigned empty_size = 2;  ///< what DRV_QUERYDEVICEINTERFACESIZE then says, in bytes
};

class DeviceModel {
 public:
  /// Tells of a device that is plugged in (`arrived`) or goes, by its key and interface path.
  using Changed =
      std::function<void(bool arrived, std::string_view key, const std::u16string& path)>;

  /// `record` receives every line of the record; `tell` sends a line on a data connection;
  /// `changed` hears of every device that comes or goes.
  DeviceModel(std::function<void(std::string_view)> record,
              std::function<void(int connection, std::string_view line)> tell, Changed changed);

  // Commands of the test.

  /// Adds a device at the end of the list, known by `key` in later commands; `listings` ≥ 0
  /// makes it vanish again when that many listings (midiInGetNumDevs calls) have seen it.
  /// The error text when the key is already plugged.
  [[nodiscard]] std::optional<std::string> plug(std::string key, std::u16string path,
                                                std::u16string name, int listings = -1);
  /// Takes the device out of the list. Each handle open on it stays open and learns of it as
  /// the stack in use says, or goes deaf when `deaf` is set whatever the stack.
  [[nodiscard]] std::optional<std::string> unplug(std::string_view key, bool deaf = false);
  /// Every handle open now goes deaf, as after a resume of the system; each device stays at its
  /// number as a new instance that a new open hears.
  void deafen_all(std::string_view cause);
  /// The interface path and name of the plugged device `key`.
  [[nodiscard]] std::optional<std::pair<std::u16string, std::u16string>> identity(
      std::string_view key) const;
  void use_stack(Stack stack);
  [[nodiscard]] Stack stack() const { return m_stack; }
  void set_removal(Removal removal);
  void set_buffers(Buffers buffers) { m_buffers = buffers; }
  /// How WinMM reports the interface path of the device `key`, now and after a replug.
  void set_path_answer(std::string key, PathAnswer answer);
  /// Makes `function` fail with `code` for the device `key`, `times` times (-1: until cleared);
  /// `code` 0 clears it.
  void fail(std::string key, std::string function, unsigned code, int times);
  /// The data connections of the handles that hold the device `key` (none when nobody does).
  [[nodiscard]] std::vector<int> data_connections(std::string_view key) const;

  // Requests of a DLL: `process` names its control connection, `pid` its Windows process.

  [[nodiscard]] ReplyLine count(unsigned pid);
  [[nodiscard]] ReplyLine caps(unsigned pid, std::size_t number);
  [[nodiscard]] ReplyLine caps_of_handle(unsigned handle);
  [[nodiscard]] ReplyLine interface_size(unsigned pid, std::size_t number);
  [[nodiscard]] ReplyLine interface_path(unsigned pid, std::size_t number);
  [[nodiscard]] ReplyLine open(int process, unsigned pid, std::size_t number);
  [[nodiscard]] ReplyLine fault(unsigned handle, std::string_view function);
  [[nodiscard]] ReplyLine closed(unsigned handle);
  /// The handle's data connection is `connection`.
  void attach(unsigned handle, int connection);
  /// A data connection has ended.
  void detach(int connection);
  /// A process's control connection has ended: its handles are released, as the system
  /// releases the devices of a process that ends.
  void end_process(int process, unsigned pid);

 private:
  struct Device {
    std::string key;
    std::u16string path;
    std::u16string name;
    int listings_left = -1;      // listings before it vanishes; -1: stays
    std::set<unsigned> holders;  // handles open on it
  };
  struct Handle {
    std::shared_ptr<Device> device;
    int process = -1;
    int data = -1;  // data connection, -1 until attached
    bool open = true;
    std::string gone;  // the line that tells the DLL that the device is gone, once it is
  };
  struct Fault {
    std::string key;
    std::string function;
    unsigned code = 0;
    int times = -1;
  };

  /// The device at `number`, when the number is in the list.
  [[nodiscard]] std::shared_ptr<Device> at(std::size_t number) const;
  /// The failure asked for `function` of `device`, counting its use; 0 for none.
  [[nodiscard]] unsigned take_fault(const Device& device, std::string_view function);
  [[nodiscard]] ReplyLine listing_reply(unsigned pid, std::string_view function, std::size_t number,
                                        const std::function<std::string(const Device&)>& value);
  /// The interface path WinMM reports for `device`.
  [[nodiscard]] std::u16string reported_path(const Device& device) const;
  /// Tells `handle` (number `number`) that its device is gone with `line`, recording `why`.
  void tell_gone(unsigned number, Handle& handle, std::string line, std::string_view why);
  /// The line and record text for a removal under the stack and removal setting in use.
  [[nodiscard]] std::pair<std::string, std::string> removal_line(bool deaf) const;

  std::function<void(std::string_view)> m_record;
  std::function<void(int, std::string_view)> m_tell;
  Changed m_changed;
  Stack m_stack = Stack::classic;
  Removal m_removal;
  Buffers m_buffers = Buffers::documented;
  std::vector<std::shared_ptr<Device>> m_devices;  // present devices, in device-number order
  std::map<unsigned, Handle> m_handles;            // every handle ever opened
  std::vector<Fault> m_faults;
  std::map<std::string, PathAnswer, std::less<>> m_path_answers;  // by device key
  unsigned m_next_handle = 1;
};

}  // namespace winmm_standin
