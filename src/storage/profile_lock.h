// The data folder's lock: one live process at a time opens a profile's database and vault. Start-up
// reconciliation removes vault files that no record names, and the database connection's mutex is the
// only other lock; a second process on the same folder could remove the file that the first is about
// to name in a record.
//
// The lock is an advisory lock (flock) on the file kProfileLockFileName in the data folder, taken
// before anything else of the folder is opened and held until the process ends. It ends with the
// process however that ends, so a crash leaves no stale lock behind, and the file itself is never
// removed (removing it would let two processes hold locks on two different files of one name).
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>

#include "storage/app_error.h"

namespace orvalin::storage {

inline constexpr std::string_view kProfileLockFileName = "orvalin.lock";

// Why a start did not open the storage while another process holds the folder.
inline constexpr std::string_view kProfileInUseMessage =
    "התוכנה כבר פתוחה בחלון אחר על אותם נתונים. כדי ששני חלונות לא יכתבו בהם בבת אחת, חלון זה לא פתח את "
    "הנתונים ולא שינה בהם דבר.";

class ProfileLock {
public:
    // Creates the data folder when it is missing, then takes the lock without waiting. Another live
    // process holding it: ProfileInUse, and nothing in the folder was opened or changed (the folder and
    // the empty lock file aside, when they were missing). A folder or lock file that cannot be made or
    // locked: Io.
    static Result<ProfileLock> acquire(const std::filesystem::path& app_data_dir);

    ProfileLock(ProfileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ProfileLock& operator=(ProfileLock&&) = delete;
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;
    // Closing the file releases the lock.
    ~ProfileLock();

private:
    explicit ProfileLock(int fd) : fd_(fd) {}

    int fd_;
};

}  // namespace orvalin::storage
