#pragma once
// The process-wide lock of the WinMM driver of the Windows MIDI Services, as the stand-in
// models it: every WinMM call passes through it as it begins, and a call that the test makes
// hang (a service that does not answer) holds it for as long as it hangs, so that the process's
// other WinMM calls wait behind it. The gate also records any WinMM call made from inside an
// input procedure.

#include <string_view>

namespace winmm_standin {

/// Called as every WinMM function of the stand-in begins, on the calling thread; `function`
/// names the call as the record does. Returns when the call may go on: at once, or when the
/// hang the controller asked for and any hang before it have ended.
void pass_gate(std::string_view function);

}  // namespace winmm_standin
