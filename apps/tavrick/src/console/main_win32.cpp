// Entry of `tavrick.exe`: wide arguments, converted to UTF-8 (unpaired surrogates become U+FFFD).

#include <string>
#include <vector>

#include "console/console_main.h"
#include "desktop/console_writer.h"
#include "desktop/system_library.h"
#include "desktop/text_convert.h"

int wmain(int argc, wchar_t** argv) {
  // Before anything loads a library: the program's own folder is often Downloads.
  tavrick::load_libraries_from_system_folder_only();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(tavrick::utf8_from_utf16(reinterpret_cast<const char16_t*>(argv[i])));
  }
  // The exit code goes to the process exit once the queued output is out: after `run` the
  // bridge's threads are still running, and destructors of objects they use must not run under
  // them.
  tavrick::exit_process(tavrick::console_main(args));
}
