// The controller's loop: connections of the stand-in DLLs, their requests, and the timed work
// (repeated bytes, delayed returns, the ends of hangs, delayed notices).

#include "controller.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "protocol.h"
#include "words.h"

namespace winmm_standin {

namespace {

// Discards send_line's result to fit the two-argument callback that the model, hub and hang table
// take. A gone peer shows up later when serve's read fails.
void send_to(int fd, std::string_view line) { (void)send_line(fd, line); }

// Does one read of up to 64 KiB. End of file (0) and errors (< 0) both return false, which callers
// treat as a closed stream. Bytes of an unfinished line stay in `pending` for take_lines.
bool read_into(int fd, std::string& pending) {
  char chunk[65536];
  const ssize_t n = read(fd, chunk, sizeof(chunk));
  if (n <= 0) {
    return false;
  }
  pending.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// Calls `handler` on each whole line, without its '\n', then keeps only the unfinished tail. For
// example, "a\nb\nc" calls handler("a") and handler("b"), leaving "c".
template <class Handler>
void take_lines(std::string& pending, Handler&& handler) {
  std::size_t start = 0;
  for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    handler(std::string_view(pending).substr(start, end - start));
  }
  pending.erase(0, start);
}

}  // namespace

void write_record(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Flushes after each line so that a reader on a pipe sees every record line at once.
  std::fflush(stdout);
}

bool send_line(int fd, std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::size_t sent = 0;
  // send may write only part of the text, so this loops. MSG_NOSIGNAL makes a closed peer give an
  // error instead of SIGPIPE, and a zero or negative result is treated as a gone connection.
  while (sent < text.size()) {
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

Controller::Controller(int listener)
    : m_listener(listener),
      m_model(&write_record, &send_to,
              [this](bool arrived, std::string_view key, const std::u16string& path) {
                // This reaches m_notices, which is constructed after m_model. The constructor only
                // stores the callback; it first runs from later plug, unplug or count calls.
                m_notices.device_change(arrived, key, path, m_model.stack());
              }),
      m_notices(&write_record, &send_to),
      m_hangs(&write_record, &send_to) {}

// Rebuilds the poll set on every pass: index 0 is the listener, index 1 is standard input, and the
// rest are the accepted connections. The timed work at the end runs on every pass, whether poll
// woke for input or for its timeout.
int Controller::run() {
  bool input_open = true;
  std::string input;
  while (!m_quit) {
    std::vector<pollfd> fds;
    fds.push_back({m_listener, POLLIN, 0});
    // A negative fd makes poll skip the entry, so closed input stops waking the loop while
    // connections are still served.
    fds.push_back({input_open ? 0 : -1, POLLIN, 0});
    for (const auto& [fd, connection] : m_connections) {
      fds.push_back({fd, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), poll_timeout()) < 0) {
      return 1;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      accept_connection();
    }
    // Any revents value, such as POLLHUP, leads to a read. End of input reads 0 and turns
    // input_open off; it does not stop the loop.
    if (fds[1].revents != 0) {
      input_open = read_into(0, input);
      // Every whole line of one read is applied before any request is served, so that
      // commands written together take effect together.
      take_lines(input, [this](std::string_view line) { command(line); });
    }
    // `fds` is a separate copy, so serve erasing a connection does not disturb this loop.
    // Connections accepted in this pass join the next pass.
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents != 0) {
        serve(fds[i].fd);
      }
    }
    const auto now = Clock::now();
    play_repeats();
    play_streams();
    plug_returns();
    m_hangs.end_due(now);
    m_notices.send_due(now);
  }
  return 0;
}

void Controller::accept_connection() {
  const int fd = accept(m_listener, nullptr, nullptr);
  if (fd < 0) {
    return;
  }
  const int on = 1;
  // Turns off Nagle's algorithm so that short request and reply lines are not held back. The
  // connection's kind stays unknown until its first hello, attach, await or register request.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  m_connections.emplace(fd, Connection{});
}

void Controller::serve(int fd) {
  Connection& connection = m_connections.at(fd);
  // When a connection closes or fails, its kind decides which component releases what it held. The
  // `connection` reference is dead after the erase, hence the immediate return.
  if (!read_into(fd, connection.pending)) {
    switch (connection.kind) {
      case Connection::Kind::control:
        m_model.end_process(fd, connection.pid);
        break;
      case Connection::Kind::data:
        m_model.detach(fd);
        break;
      case Connection::Kind::await:
        m_hangs.end_connection(fd);
        break;
      case Connection::Kind::notice:
        m_notices.unregister(fd, false);
        break;
      case Connection::Kind::unknown:
        break;
    }
    ::close(fd);
    m_connections.erase(fd);
    return;
  }
  take_lines(connection.pending, [&](std::string_view line) { request(fd, connection, line); });
}

void Controller::request(int fd, Connection& connection, std::string_view line) {
  const auto words = split_words(line);
  if (words.empty()) {
    return;
  }
  const std::string& verb = words[0];
  std::optional<std::size_t> number;
  if (words.size() > 1) {
    number = number_of(words[1]);
  }
  // A number of 0 records the text as it is. Any other number is shown as a handle name: "log 7
  // midiInStart" records "h7 midiInStart".
  if (verb == "log" && number) {
    const std::string_view text = rest_after(line, 2);
    write_record(*number == 0 ? std::string(text)
                              : "h" + std::to_string(*number) + " " + std::string(text));
    return;
  }
  // Hello, attach, await and log get no reply. From here on, every request gets exactly one reply
  // line.
  if (verb == "hello" && number) {
    connection.kind = Connection::Kind::control;
    connection.pid = static_cast<unsigned>(*number);
    return;
  }
  if (verb == "attach" && number) {
    connection.kind = Connection::Kind::data;
    m_model.attach(static_cast<unsigned>(*number), fd);
    return;
  }
  if (verb == "await" && number) {
    connection.kind = Connection::Kind::await;
    m_hangs.await(fd, static_cast<unsigned>(*number));
    return;
  }
  if (verb == "register" || verb == "unregister") {
    notice_request(fd, connection, words);
    return;
  }
  std::string reply = "err 11";  // MMSYSERR_INVALPARAM for a request it cannot read
  // This is 0 on a connection that never sent hello.
  const unsigned pid = connection.pid;
  if (verb == "count") {
    reply = m_model.count(pid);
  } else if (verb == "gate" && words.size() == 2) {
    reply = m_hangs.gate(pid, words[1]);
  } else if (verb == "fault" && number && words.size() == 3) {
    reply = m_model.fault(static_cast<unsigned>(*number), words[2]);
  } else if (number) {
    if (verb == "caps") {
      reply = m_model.caps(pid, *number);
    } else if (verb == "hcaps") {
      reply = m_model.caps_of_handle(static_cast<unsigned>(*number));
    } else if (verb == "ifsize") {
      reply = m_model.interface_size(pid, *number);
    } else if (verb == "iface") {
      reply = m_model.interface_path(pid, *number);
    } else if (verb == "open") {
      reply = m_model.open(fd, pid, *number);
    } else if (verb == "closed") {
      reply = m_model.closed(static_cast<unsigned>(*number));
    }
  }
  send_line(fd, reply);
}

void Controller::notice_request(int fd, Connection& connection,
                                const std::vector<std::string>& words) {
  if (words[0] == "unregister") {
    m_notices.unregister(fd, true);
    return;
  }
  // The pid is parsed only when there are more than two words, which keeps words[2] in range
  // below.
  const auto number = words.size() > 2 ? number_of(words[1]) : std::nullopt;
  std::string reply = "err 13";  // CR_INVALID_DATA
  if (number) {
    const auto pid = static_cast<unsigned>(*number);
    if (words[2] == "power" && words.size() == 3) {
      reply = m_notices.register_power(fd, pid);
    } else if (words[2] == "device" && words.size() == 4) {
      reply = m_notices.register_device(fd, pid, words[3]);
    }
    // The kind becomes notice only on an "ok" reply, so a refused registration leaves the
    // connection as it was.
    if (reply.starts_with("ok")) {
      connection.kind = Connection::Kind::notice;
      connection.pid = pid;
    }
  }
  send_line(fd, reply);
}

void Controller::plug_returns() {
  const auto now = Clock::now();
  // A return may add another (none does now), so the due ones are taken out first.
  std::vector<Return> due;
  std::erase_if(m_returns, [&](Return& back) {
    if (back.due > now) {
      return false;
    }
    due.push_back(std::move(back));
    return true;
  });
  for (Return& back : due) {
    const auto refused = m_model.plug(back.key, back.path, back.name);
    // Each return is recorded, whether the plug succeeded or was refused.
    write_record(refused ? "! " + *refused + ": the return of " + back.key
                         : back.key + " plugged in again");
  }
}

void Controller::play_repeats() {
  const auto now = Clock::now();
  // One timestamp is shared by every key, so all repeats go out together at most once a
  // millisecond. This matches the 1 ms poll timeout while repeats run.
  if (m_repeats.empty() || now - m_last_repeat < std::chrono::milliseconds(1)) {
    return;
  }
  m_last_repeat = now;
  for (const auto& [key, line] : m_repeats) {
    // While nobody holds the device its bytes go nowhere, as a device's do.
    for (const int data : m_model.data_connections(key)) {
      send_line(data, line);
    }
  }
}

void Controller::play_streams() {
  const auto now = Clock::now();
  for (auto stream = m_streams.begin(); stream != m_streams.end();) {
    Stream& s = stream->second;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(now - s.start).count();
    // The due count is elapsed microseconds × rate / 1,000,000 + 1, capped at the stream's size,
    // so the first byte goes out at once. For example, at 3125 bytes/s after 1000 µs: 3,125,000 /
    // 1,000,000 = 3, plus 1 gives 4 bytes due.
    const auto due = std::min<std::size_t>(
        s.bytes.size(), static_cast<std::size_t>(elapsed) * s.rate / 1'000'000 + 1);
    if (due > s.sent) {
      const std::string line =
          "bytes " + hex_from_bytes(std::span(s.bytes).subspan(s.sent, due - s.sent));
      // While nobody holds the device its bytes go nowhere, as a device's do.
      for (const int data : m_model.data_connections(stream->first)) {
        send_line(data, line);
      }
      s.sent = due;
    }
    // The stream ends and is recorded once every byte is due, even if no handle received them.
    if (s.sent == s.bytes.size()) {
      write_record(stream->first + " streamed " + std::to_string(s.sent) + " bytes");
      stream = m_streams.erase(stream);
    } else {
      ++stream;
    }
  }
}

int Controller::poll_timeout() const {
  // While repeats or streams run, poll waits at most 1 ms. Otherwise it waits until the earliest
  // hang end, delayed notice or return, or forever (-1) when there is none.
  if (!m_repeats.empty() || !m_streams.empty()) {
    return 1;
  }
  std::optional<Clock::time_point> due = m_hangs.next_due();
  const auto consider = [&due](std::optional<Clock::time_point> next) {
    if (next && (!due || *next < *due)) {
      due = next;
    }
  };
  consider(m_notices.next_due());
  for (const Return& back : m_returns) {
    consider(back.due);
  }
  if (!due) {
    return -1;
  }
  // Rounding up keeps poll from waking just before the due time; for example, 2.3 ms left gives 3.
  // A time already past gives 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace winmm_standin
