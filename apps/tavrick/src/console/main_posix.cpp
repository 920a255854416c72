// Entry of `tavrick` on Linux: the arguments arrive as bytes and are taken as UTF-8.

#include <string>
#include <vector>

#include "console/console_main.h"
#include "desktop/console_writer.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The exit code goes to the process exit once the queued output is out: after `run` the
  // bridge's threads are still running, and destructors of objects they use must not run under
  // them.
  tavrick::exit_process(tavrick::console_main(args));
}
