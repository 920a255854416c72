#pragma once
// Only one bridge per user: an exclusively opened file in the data folder.

#include <expected>
#include <string>
#include <utility>

#include "desktop/os_handle.h"

namespace tavrick {

/// The held lock; closing it (destruction) releases it, and so does the end of the process.
class InstanceLock {
 public:
  /// Holds the open lock file `file`.
  explicit InstanceLock(UniqueFile file) : m_file(std::move(file)) {}

 private:
  UniqueFile m_file;
};

/// Why the lock was not taken: another process holds it (a bridge runs), or the lock file
/// could not be made or opened at all.
enum class LockRefusal { held, failed };

/// A lock that was not taken, with the text to show.
struct InstanceLockError {
  LockRefusal refusal;
  std::string message;
};

/// Creates the data folder and takes the lock file "loupedeck.lock" in it. Errors: `held` with
/// "driver Loupedeck đã đang chạy (chỉ được một bản)" only when another open of the file holds
/// it (a sharing or lock violation); `failed` with "{folder}: {reason}" when the folder cannot
/// be made and "{lock file}: {reason}" when the file cannot be opened for any other reason.
/// Main thread, before other threads start.
[[nodiscard]] std::expected<InstanceLock, InstanceLockError> acquire_instance_lock();

}  // namespace tavrick
