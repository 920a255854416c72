#include <windows.h>

#include <string>

#include "desktop/os_error.h"
#include "desktop/system_library.h"
#include "desktop/text_convert.h"

namespace tavrick {

void load_libraries_from_system_folder_only() {
  // Without this, a library that one of the system's own loads by its bare name would be looked
  // for in the program's folder first, and in the current folder.
  (void)SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::expected<void*, std::string> system_library_function(const wchar_t* library,
                                                          const char* name) {
  // A library that is loaded already is only counted again; neither is ever freed.
  HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    const std::string reason = last_os_error_text();
    return std::unexpected(utf8_from_utf16(reinterpret_cast<const char16_t*>(library)) + ": " +
                           reason);
  }
  const FARPROC function = GetProcAddress(module, name);
  if (function == nullptr) {
    const std::string reason = last_os_error_text();
    return std::unexpected(utf8_from_utf16(reinterpret_cast<const char16_t*>(library)) + ": " +
                           name + ": " + reason);
  }
  return reinterpret_cast<void*>(function);
}

}  // namespace tavrick
