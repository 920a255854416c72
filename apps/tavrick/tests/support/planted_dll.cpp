// A DLL that stands for one a user happened to have in a folder the programs run from (a
// winmm.dll in Downloads). Loaded into a process, it leaves an empty file at the path that the
// environment variable PLANTED_DLL_MARKER gives, and nothing else.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"PLANTED_DLL_MARKER", path, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
      }
    }
  }
  return TRUE;
}
