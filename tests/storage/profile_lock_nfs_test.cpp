// The data folder's lock where the system takes flock as a lock on the whole file for writing, as it
// does over NFS: in this test program flock is carried out that way (this definition takes the place
// of the system's for the program's own calls), so a lock file opened for reading only is not locked at
// all, and two processes still exclude each other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "storage/profile_lock.h"
#include "support/profile_lock_holder.h"
#include "support/test_files.h"

extern "C" int flock(int fd, int operation) noexcept {
    struct flock whole {};
    whole.l_whence = SEEK_SET;
    whole.l_type = (operation & LOCK_UN) != 0 ? F_UNLCK : (operation & LOCK_EX) != 0 ? F_WRLCK : F_RDLCK;
    const int rc = ::fcntl(fd, (operation & LOCK_NB) != 0 ? F_SETLK : F_SETLKW, &whole);
    if (rc != 0 && (errno == EACCES || errno == EAGAIN)) errno = EWOULDBLOCK;
    return rc;
}

namespace orvalin::storage {
namespace {

TEST(ProfileLockOverNfs, IsTakenAndRefusesAnotherProcessWhileTheHolderLives) {
    testing::TempFolder folder("orvalin-profile-lock-nfs");
    const std::filesystem::path dir = folder.path() / "data";
    testing::ProfileLockHolder holder(dir);
    ASSERT_TRUE(holder.held()) << "the holder was refused with kind " << holder.refused_kind();

    auto refused = ProfileLock::acquire(dir);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::ProfileInUse);

    holder.crash();
    auto taken = ProfileLock::acquire(dir);
    ASSERT_TRUE(taken) << taken.error().message();
    testing::ProfileLockHolder next(dir);
    EXPECT_FALSE(next.held());
    EXPECT_EQ(next.refused_kind(), static_cast<int>(ErrorKind::ProfileInUse));
}

}  // namespace
}  // namespace orvalin::storage
