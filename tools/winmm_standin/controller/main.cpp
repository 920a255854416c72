// winmm-standin [--port N]: the controller of the stand-in DLLs (winmm.dll, cfgmgr32.dll,
// powrprof.dll). Listens on 127.0.0.1 (port 0, the default, picks a free one), says "listening
// on 127.0.0.1:PORT" on standard error, serves every stand-in DLL that connects (their programs
// get the port in WINMM_STANDIN_PORT), reads the test's commands on standard input and writes
// the record, one event a line, on standard output. The commands and the record are described
// in the stand-in's README.md.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string_view>

#include "controller.h"
#include "words.h"

int main(int argc, char** argv) {
  unsigned short port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::optional<std::size_t> value;
    if (i + 1 < argc) {
      value = winmm_standin::number_of(argv[i + 1]);
    }
    if (arg == "--port" && value && *value <= 65535) {
      port = static_cast<unsigned short>(*value);
      ++i;
      continue;
    }
    std::fputs("usage: winmm-standin [--port N]\n", stderr);
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("winmm-standin: cannot listen");
    return 1;
  }
  std::fprintf(stderr, "listening on 127.0.0.1:%u\n",
               static_cast<unsigned>(ntohs(address.sin_port)));
  return winmm_standin::Controller(listener).run();
}
