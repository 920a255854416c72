// The single-instance lock on Linux: the lock file held with flock, which the system drops when
// the process ends, a crash included.

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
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
  const std::filesystem::path path = folder / "loupedeck.lock";
  // Close-on-exec: a child program of the bridge must not keep the lock alive after it.
  UniqueFd file(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!file.is_open()) {
    return std::unexpected(
        InstanceLockError{LockRefusal::failed, path_text(path) + ": " + last_os_error_text()});
  }
  // flock belongs to this open file description: a second open, in this process or another,
  // cannot take it while this one is held.
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return std::unexpected(
          InstanceLockError{LockRefusal::held, "driver Loupedeck đã đang chạy (chỉ được một bản)"});
    }
    return std::unexpected(
        InstanceLockError{LockRefusal::failed, path_text(path) + ": " + last_os_error_text()});
  }
  return InstanceLock(std::move(file));
}

}  // namespace tavrick
