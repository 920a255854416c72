#pragma once
// Functions of Windows' own libraries, looked up when the program runs. A library is loaded from
// the system folder only: the program's own folder is often Downloads, where any DLL of the same
// name that happens to lie there would otherwise run inside the bridge. Windows only.

#include <expected>
#include <string>

namespace tavrick {

/// Keeps every later load of a library, by the program or by the system's libraries it uses, to
/// the system folder. Call first thing in each program's entry, before any other thread starts.
void load_libraries_from_system_folder_only();

/// The address of the function `name` of the system library `library` (a file name such as
/// L"winmm.dll", loaded from the system folder only and kept for the process), or
/// "{library}: {reason}" with the system's text when the library cannot be loaded or lacks the
/// function. Any thread.
[[nodiscard]] std::expected<void*, std::string> system_library_function(const wchar_t* library,
                                                                        const char* name);

}  // namespace tavrick
