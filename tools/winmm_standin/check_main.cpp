// winmm_standin_check PHASE: holds the stand-in DLLs to the documented behaviour of the
// functions the programs use, calling them directly. PHASE (see each phase's file, and
// apps/tavrick/tests/e2e/standin_wine_test.sh for the test's side):
//   classic    the WinMM functions on the classic stack (check_classic.cpp)
//   services   what the Windows MIDI Services do differently (check_services.cpp)
//   notices    cfgmgr32.dll and powrprof.dll (check_notices.cpp)
// Prints "ok" at the end; on the first difference "FAIL: …" on standard error and exit code 1.

#include <cstdio>
#include <cstring>

#include "check_support.h"

int main(int argc, char** argv) {
  const char* phase = argc == 2 ? argv[1] : "";
  if (std::strcmp(phase, "classic") == 0) {
    check::check_classic();
  } else if (std::strcmp(phase, "services") == 0) {
    check::check_services();
  } else if (std::strcmp(phase, "notices") == 0) {
    check::check_notices();
  } else {
    std::fputs("usage: winmm_standin_check classic|services|notices\n", stderr);
    return 2;
  }
  std::puts("ok");
  return 0;
}
