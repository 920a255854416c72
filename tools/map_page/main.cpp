// map-page: writes the printable map of the controls (ban-do-phim.html) from the binding table
// and the labels of this build.
//   map-page --version TEXT OUT.html
// Exit code 0 when written, 1 when the page cannot be built or written, 2 for bad usage.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "bindings/binding_table.h"
#include "console/map_page.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "map-page: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || std::string_view(argv[1]) != "--version") {
    std::fprintf(stderr, "usage: map-page --version TEXT OUT.html\n");
    return 2;
  }
  const auto page = tavrick::map_page(tavrick::binding_table(), argv[2]);
  if (!page) {
    return fail(page.error());
  }
  // Written beside the target and renamed, so that a build never sees half a page.
  const std::filesystem::path out = argv[3];
  std::filesystem::path partial = out;
  partial += ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(page->data(), static_cast<std::streamsize>(page->size()));
    file.close();
    if (!file) {
      return fail("cannot write " + partial.string());
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, out, error);
  if (error) {
    return fail("cannot rename " + partial.string() + " to " + out.string() + ": " +
                error.message());
  }
  return 0;
}
