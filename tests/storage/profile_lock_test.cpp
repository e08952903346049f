// The data folder's lock between real processes: refused while another live process holds it, free as
// soon as that process is gone, however it went.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storage/profile_lock.h"
#include "support/profile_lock_holder.h"
#include "support/test_files.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

TEST(ProfileLock, AnotherProcessIsRefusedWhileTheHolderLivesAndNotAfterItCrashed) {
    testing::TempFolder folder("orvalin-profile-lock");
    const fs::path dir = folder.path() / "data";
    // The holder also starts a program of its own, as the window starts the web engine's processes: the
    // lock must not live on in it.
    testing::ProfileLockHolder holder(dir, /*start_helper=*/true);
    ASSERT_TRUE(holder.held());

    auto refused = ProfileLock::acquire(dir);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::ProfileInUse);
    EXPECT_EQ(refused.error().message(), kProfileInUseMessage);

    holder.crash();
    ASSERT_TRUE(holder.helper_alive());
    auto taken = ProfileLock::acquire(dir);
    ASSERT_TRUE(taken) << taken.error().message();

    // Now this process holds it, against the next one.
    testing::ProfileLockHolder next(dir);
    EXPECT_FALSE(next.held());
    EXPECT_EQ(next.refused_kind(), static_cast<int>(ErrorKind::ProfileInUse));
}

TEST(ProfileLock, ANewFolderAndItsLockFileAreTheUsersAlone) {
    testing::TempFolder folder("orvalin-profile-lock");
    const fs::path dir = folder.path() / "share" / "data";
    auto lock = ProfileLock::acquire(dir);
    ASSERT_TRUE(lock) << lock.error().message();
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((dir / kProfileLockFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
}

TEST(ProfileLock, ALockFileThatLostItsOwnersWritePermissionStillLocks) {
    testing::TempFolder folder("orvalin-profile-lock");
    const fs::path dir = folder.path() / "data";
    fs::create_directories(dir);
    testing::write_file_bytes(dir / kProfileLockFileName, std::vector<std::uint8_t>{});
    // Tests run as root, whom no permission stops: the start is made by another account, in a child.
    constexpr uid_t kNobody = 65534;
    fs::permissions(folder.path(), fs::perms(0711));
    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((dir / kProfileLockFileName).c_str(), kNobody, kNobody), 0);
    fs::permissions(dir / kProfileLockFileName, fs::perms(0400));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
        auto lock = ProfileLock::acquire(dir);
        ::_exit(lock ? 0 : 1 + static_cast<int>(lock.error().kind()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 + the kind of the error, or 100: the account could not be changed";
}

TEST(ProfileLock, AFolderThatCannotBeMadeIsAnIoError) {
    testing::TempFolder folder("orvalin-profile-lock");
    testing::write_file_bytes(folder.path() / "data", std::vector<std::uint8_t>{'x'});
    auto lock = ProfileLock::acquire(folder.path() / "data");
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind(), ErrorKind::Io);
    EXPECT_TRUE(lock.error().message().starts_with("יצירת תיקיית נתונים נכשלה: ")) << lock.error().message();
}

}  // namespace
}  // namespace orvalin::storage
