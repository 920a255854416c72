#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/planted_programs.h"

namespace tavrick {
namespace {

using Copies = std::vector<std::string>;

struct ProgramSearchWin32Test : test::PlantedProgramsTest {};

// Copies named like the helpers the bridge starts lie beside the running program, in the current
// folder and in a folder of PATH, as they may in Downloads: each time the system's own runs, and
// no copy. Wine keeps reg.exe and setx.exe in the system folder and powershell.exe only in
// system32\WindowsPowerShell\v1.0, which is not in this PATH: finding it there shows that its
// folder is searched. "/?" asks reg and setx for their help; Wine's powershell ends with 0.
TEST_F(ProgramSearchWin32Test, PlantedHelpersNeverStandInForTheSystemsOwn) {
  struct Helper {
    const char* name;
    std::vector<std::string> args;
  };
  const Helper helpers[] = {
      {"reg", {"/?"}},
      {"setx", {"/?"}},
      {"powershell", {"-NoProfile", "-NonInteractive", "-Command", "exit 0"}},
  };
  for (const Helper& helper : helpers) {
    for (const auto& folder : {app, here, listed}) {
      plant(folder, std::string(helper.name) + ".exe");
    }
    // The test child would not know these arguments: it would end with 2.
    EXPECT_EQ(run(helper.name, helper.args, listed.string()), "ok") << helper.name;
  }
  EXPECT_EQ(started(), Copies{});
}

}  // namespace
}  // namespace tavrick
