#include "storage/profile_lock.h"

#include "storage/file_descriptor.h"
#include "storage/private_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace orvalin::storage {

namespace fs = std::filesystem;

ProfileLock::~ProfileLock() {
    if (fd_ >= 0) ::close(fd_);
}

Result<ProfileLock> ProfileLock::acquire(const fs::path& app_data_dir) {
    // The folder is the user's alone from the start: made here, before the database makes it.
    if (auto made = create_private_directories(app_data_dir); !made) {
        return std::unexpected(io_error("יצירת תיקיית נתונים נכשלה", made.error()));
    }

    // Close-on-exec (as open_retrying opens every file): the engine's helper processes must not inherit
    // the descriptor, or the lock would outlive the program in them. For reading and writing, though
    // nothing is ever written: over NFS the system takes flock as a lock on the whole file for writing,
    // which a file opened only for reading cannot have. Opening it for writing changes nothing of it. A
    // lock file that lost its owner's write permission still opens for reading, and locks where flock is
    // the system's own.
    const fs::path file = app_data_dir / kProfileLockFileName;
    int fd = open_retrying(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, kPrivateFileMode);
    if (fd < 0 && errno == EACCES) fd = open_retrying(file.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(io_error_from_errno("פתיחת קובץ הנעילה של תיקיית הנתונים נכשלה", errno));
    ProfileLock lock(fd);

    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == EWOULDBLOCK) {
            return std::unexpected(AppError(ErrorKind::ProfileInUse, std::string(kProfileInUseMessage)));
        }
        return std::unexpected(io_error_from_errno("נעילת תיקיית הנתונים נכשלה", errno));
    }
    return lock;
}

}  // namespace orvalin::storage
