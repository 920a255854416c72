// The single-instance lock on Windows: the lock file opened with no sharing at all.

#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>

#include "desktop/data_dir.h"
#include "desktop/file_system.h"
#include "desktop/instance_lock.h"
#include "desktop/os_error.h"

namespace tavrick {

std::expected<InstanceLock, InstanceLockError> acquire_instance_lock() {
  const std::filesystem::path folder = data_dir();
  if (auto made = create_folder_chain(folder); !made) {
    return std::unexpected(
        InstanceLockError{LockRefusal::failed, path_text(folder) + ": " + made.error()});
  }
  const std::filesystem::path path = folder / L"loupedeck.lock";
  // No sharing: while this handle is open every other open of the file fails, in any process.
  // The handle is not inheritable, so child programs do not keep the lock alive.
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.is_open()) {
    const DWORD error = GetLastError();
    // Only another open of the file means another bridge; access denied (a read-only file, a
    // folder in its place) or a path that cannot be made is a fault to name.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      return std::unexpected(
          InstanceLockError{LockRefusal::held, "driver Loupedeck đã đang chạy (chỉ được một bản)"});
    }
    return std::unexpected(InstanceLockError{
        LockRefusal::failed, path_text(path) + ": " + os_error_text(static_cast<int>(error))});
  }
  return InstanceLock(std::move(file));
}

}  // namespace tavrick
