#pragma once
// The controller of the stand-in DLLs: one thread that serves every connection of the DLLs
// (control, data, await and notice connections, see protocol.h), applies the test's commands
// from standard input and writes the record on standard output.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_model.h"
#include "hang_table.h"
#include "notice_hub.h"

namespace winmm_standin {

class Controller {
 public:
  /// Serves the connections that `listener` (a listening socket) accepts. Owns nothing.
  explicit Controller(int listener);
  /// Runs until the command `quit` or a failure of poll; the exit code.
  int run();

 private:
  using Clock = std::chrono::steady_clock;

  struct Connection {
    enum class Kind { unknown, control, data, await, notice } kind = Kind::unknown;
    unsigned pid = 0;
    std::string pending;  // bytes read past the last whole line
  };
  /// Bytes a device sends at its own rate.
  struct Stream {
    std::vector<std::uint8_t> bytes;
    std::size_t sent = 0;
    unsigned rate = 0;  // bytes a second
    Clock::time_point start;
  };
  struct Return {
    std::string key;
    std::u16string path;
    std::u16string name;
    Clock::time_point due;
  };

  void accept_connection();
  void serve(int fd);
  void request(int fd, Connection& connection, std::string_view line);
  void notice_request(int fd, Connection& connection, const std::vector<std::string>& words);
  /// Applies one command and echoes it into the record ("> …", or "! reason: …").
  void command(std::string_view line);
  /// Applies one command; the reason when it is refused.
  std::optional<std::string> apply(std::string_view line);
  std::optional<std::string> apply_hang(const std::vector<std::string>& words);
  std::optional<std::string> apply_power(const std::vector<std::string>& words);
  std::optional<std::string> plug(const std::string& key, std::string_view path,
                                  std::string_view name, int listings);
  /// Unplugs `key` and plugs it in again under its name and path MS milliseconds later
  /// (words[2], default 0); the old handles go deaf when `deaf` is set.
  std::optional<std::string> replug(const std::vector<std::string>& words, bool deaf);
  void plug_returns();
  void play_repeats();
  /// Sends what is due of each stream; ends the streams that are done.
  void play_streams();
  /// How long poll may wait: until the next repeat, return, hang's end or delayed notice.
  [[nodiscard]] int poll_timeout() const;

  int m_listener;
  DeviceModel m_model;
  NoticeHub m_notices;
  HangTable m_hangs;
  std::map<int, Connection> m_connections;
  std::map<std::string, std::string> m_repeats;  // device key → its "bytes" line
  std::map<std::string, Stream> m_streams;       // by device key
  std::vector<Return> m_returns;                 // devices replugged with a delay, not back yet
  Clock::time_point m_last_repeat;
  bool m_quit = false;
};

/// Writes `line` into the record (standard output) at once.
void write_record(std::string_view line);

/// Writes `line` and a line feed on `fd`; false when the connection is gone.
bool send_line(int fd, std::string_view line);

}  // namespace winmm_standin
