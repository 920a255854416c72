// A registration of the stand-in's notification DLLs and its callback thread.

#include "notice_registration.h"

#include <windows.h>

#include <utility>

namespace winmm_standin {

std::unique_ptr<NoticeRegistration> NoticeRegistration::open(std::string_view what,
                                                             Deliver deliver) {
  auto socket = LineSocket::connect_to_controller();
  if (!socket || !socket->send_line("register " + std::to_string(GetCurrentProcessId()) + " " +
                                    std::string(what))) {
    return nullptr;
  }
  const auto reply = socket->read_line();
  if (!reply || !reply->starts_with("ok ")) {
    return nullptr;
  }
  // The constructor is private, so the object is made with new rather than make_unique; the "ok R"
  // reply gives the name, e.g. "ok n1" becomes "n1".
  return std::unique_ptr<NoticeRegistration>(
      new NoticeRegistration(std::move(*socket), reply->substr(3), std::move(deliver)));
}

NoticeRegistration::NoticeRegistration(LineSocket socket, std::string name, Deliver deliver)
    : m_socket(std::move(socket)), m_name(std::move(name)), m_deliver(std::move(deliver)) {
  // The thread starts in the body, after every member is initialized, because read_loop uses them
  // at once.
  m_thread = std::thread([this] { read_loop(); });
}

NoticeRegistration::~NoticeRegistration() {
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

void NoticeRegistration::read_loop() {
  while (const auto line = m_socket.read_line()) {
    // Checked after each read, so a notice that arrives once close has begun is dropped instead of
    // delivered.
    if (m_closed.load()) {
      break;
    }
    m_deliver(*line);
  }
}

bool NoticeRegistration::close() {
  // Set before the socket is shut down, so the reader thread stops delivering even a line it has
  // already read.
  m_closed = true;
  const bool inside = std::this_thread::get_id() == m_thread.get_id();
  if (inside) {
    record(m_name + " unregistered from inside its own callback (a deadlock on Windows)");
  }
  {
    // Under m_write_lock, so the line cannot interleave with a record sent from another thread.
    std::lock_guard lock(m_write_lock);
    (void)m_socket.send_line("unregister");
  }
  m_socket.shut_down();
  if (inside) {
    // The thread ends once the callback returns; it still uses this object then.
    m_thread.detach();
    return false;
  }
  // Once it returns, no callback runs, and withdraw may delete the object.
  m_thread.join();
  return true;
}

void NoticeRegistration::record(std::string_view text) {
  std::lock_guard lock(m_write_lock);
  (void)m_socket.send_line("log 0 " + std::string(text));
}

}  // namespace winmm_standin
