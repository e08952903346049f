// The data folder is the user's alone: what the storage creates (folders, the database and its
// write-ahead files, vault files and their copies) is 0700 or 0600 whatever the umask, and an existing
// tree is tightened without following a link out of it. Tests run as root, so the modes are read back
// rather than tried.
#include "storage/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/key_store_memory.h"
#include "storage/profile_lock.h"
#include "storage/vault.h"
#include "support/refused_modes.h"
#include "support/test_files.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using orvalin::testing::pdf_bytes;
using orvalin::testing::TempFolder;
using orvalin::testing::write_file_bytes;

// The permission bits of an entry, not following a link.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The process's umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

class PrivateFiles : public ::testing::Test {
protected:
    TempFolder folder_{"private-files"};
    fs::path root_ = folder_.path();
    // Nothing is taken away by the umask: every bit that is missing was never asked for.
    Umask open_umask_{0};
};

TEST_F(PrivateFiles, TheDatabaseItsLogAndItsFoldersAreCreatedForTheOwnerAlone) {
    const fs::path data = root_ / "share" / "local.orvalin.desktop";
    MemoryKeyStore keys;
    auto db = Database::open(data, keys);
    ASSERT_TRUE(db) << db.error();
    // A write while the connection is open: the engine's write-ahead log and its index are there now.
    ASSERT_TRUE(db->create_case({{"id", "c1"}, {"createdAt", "2026-01-01"}},
                                {{"id", "e1"}, {"caseId", "c1"}, {"recordedAt", "2026-01-01"}}));
    EXPECT_EQ(mode_of(root_ / "share"), 0700u);
    EXPECT_EQ(mode_of(data), 0700u);
    for (const char* name : {"orvalin.db", "orvalin.db-wal", "orvalin.db-shm"}) {
        EXPECT_EQ(mode_of(data / name), 0600u) << name;
    }
}

TEST_F(PrivateFiles, VaultFilesTheirTemporaryFilesAndTheirCopiesAreTheOwnersAlone) {
    const fs::path vault = root_ / "vault";
    std::array<std::uint8_t, 32> key{};
    const auto content = pdf_bytes(300, 1);

    // A temporary file left by an earlier version's failed write is written over, not created.
    fs::create_directories(vault);
    fs::permissions(vault, fs::perms(0755));
    write_file_bytes(vault / "doc_1.tmp", content);
    fs::permissions(vault / "doc_1.tmp", fs::perms(0666));
    ASSERT_TRUE(write_vault_file(vault, VaultKeyBytes(key), "doc_1", content));
    EXPECT_EQ(mode_of(vault / "doc_1.bin"), 0600u);

    // A vault folder that is created by the write.
    ASSERT_TRUE(write_vault_file(root_ / "new_vault", VaultKeyBytes(key), "doc_2", content));
    EXPECT_EQ(mode_of(root_ / "new_vault"), 0700u);
    EXPECT_EQ(mode_of(root_ / "new_vault" / "doc_2.bin"), 0600u);

    // The copy a restore keeps of a file an earlier version left readable to all.
    fs::permissions(vault / "doc_1.bin", fs::perms(0644));
    ASSERT_TRUE(backup_vault_file(vault, "doc_1"));
    EXPECT_EQ(mode_of(vault / "doc_1.bak"), 0600u);
    // Put back over the file, it stays the owner's alone.
    ASSERT_TRUE(restore_vault_backup(vault, "doc_1"));
    EXPECT_EQ(mode_of(vault / "doc_1.bin"), 0600u);
}

TEST_F(PrivateFiles, AnExistingTreeIsTightenedWithoutFollowingALinkOutOfIt) {
    const fs::path data = root_ / "data";
    const fs::path outside = root_ / "outside";
    fs::create_directories(data / "vault");
    fs::create_directories(data / "webview" / "storage");
    fs::create_directories(outside);
    write_file_bytes(outside / "shared.txt", pdf_bytes(20, 2));
    for (const fs::path& file : {data / "orvalin.db", data / "orvalin.db-wal", data / "vault" / "a.bin",
                                 data / "webview" / "storage" / "local.sqlite"}) {
        write_file_bytes(file, pdf_bytes(20, 3));
        fs::permissions(file, fs::perms(0644));
    }
    write_file_bytes(data / "vault" / "read-only", pdf_bytes(20, 4));
    fs::permissions(data / "vault" / "read-only", fs::perms(0444));
    for (const fs::path& dir : {data, data / "vault", data / "webview", data / "webview" / "storage", outside}) {
        fs::permissions(dir, fs::perms(0755));
    }
    fs::permissions(outside / "shared.txt", fs::perms(0644));
    fs::create_symlink(outside / "shared.txt", data / "vault" / "link-to-file");
    fs::create_directory_symlink(outside, data / "link-to-folder");

    EXPECT_FALSE(make_tree_private(data));

    for (const fs::path& dir : {data, data / "vault", data / "webview", data / "webview" / "storage"}) {
        EXPECT_EQ(mode_of(dir), 0700u) << dir;
    }
    for (const fs::path& file : {data / "orvalin.db", data / "orvalin.db-wal", data / "vault" / "a.bin",
                                 data / "webview" / "storage" / "local.sqlite"}) {
        EXPECT_EQ(mode_of(file), 0600u) << file;
    }
    // Nothing is granted that was not there: a file the owner could only read stays so.
    EXPECT_EQ(mode_of(data / "vault" / "read-only"), 0400u);
    // What the links point at, outside the folder, is not the program's to change.
    EXPECT_EQ(mode_of(outside), 0755u);
    EXPECT_EQ(mode_of(outside / "shared.txt"), 0644u);
    // A folder that is not there is nothing to do.
    EXPECT_FALSE(make_tree_private(root_ / "missing"));
}

TEST_F(PrivateFiles, ADataFolderThatIsALinkIsFollowedOnce) {
    // The user keeps the data elsewhere and links the folder to it.
    const fs::path real = root_ / "disk" / "orvalin";
    fs::create_directories(real);
    fs::permissions(real, fs::perms(0755));
    write_file_bytes(real / "orvalin.db", pdf_bytes(20, 5));
    fs::permissions(real / "orvalin.db", fs::perms(0644));
    fs::create_directory_symlink(real, root_ / "data");

    EXPECT_FALSE(make_tree_private(root_ / "data"));
    EXPECT_EQ(mode_of(real), 0700u);
    EXPECT_EQ(mode_of(real / "orvalin.db"), 0600u);
    // A folder that was there already is made private by the creation too.
    fs::permissions(real, fs::perms(0755));
    auto created = create_private_directories(root_ / "data");
    ASSERT_TRUE(created);
    EXPECT_FALSE(*created);
    EXPECT_EQ(mode_of(real), 0700u);
}

// A data folder on a file system that refuses modes, with the error each one gives: vfat and exFAT keep
// none of their own (EPERM; ENOSYS through FUSE), an NFS server with root squashed refuses (EPERM), some
// servers know no such call (ENOTSUP), a read-only mount refuses everything (EROFS).
class RefusedModesAt : public PrivateFiles, public ::testing::WithParamInterface<int> {};

TEST_P(RefusedModesAt, TheFolderTheLockTheDatabaseAndTheVaultAreWrittenAndEachRefusalIsReported) {
    const std::error_code refusal(GetParam(), std::generic_category());
    orvalin::testing::RefusedModes refused(GetParam());
    orvalin::testing::ModeReports reports;
    const fs::path data = root_ / "share" / "data";
    {
        auto lock = ProfileLock::acquire(data);
        ASSERT_TRUE(lock) << lock.error().message();
    }
    EXPECT_TRUE(reports.reported(root_ / "share"));
    EXPECT_TRUE(reports.reported(data));

    MemoryKeyStore keys;
    auto db = Database::open(data, keys);
    ASSERT_TRUE(db) << db.error();
    ASSERT_TRUE(db->create_case({{"id", "c1"}, {"createdAt", "2026-01-01"}},
                                {{"id", "e1"}, {"caseId", "c1"}, {"recordedAt", "2026-01-01"}}));

    // A new vault folder and its file, the copy a restore keeps, and that copy put back.
    const fs::path vault = data / "vault";
    std::array<std::uint8_t, 32> key{};
    const auto content = pdf_bytes(300, 1);
    ASSERT_TRUE(write_vault_file(vault, VaultKeyBytes(key), "doc_1", content));
    ASSERT_TRUE(backup_vault_file(vault, "doc_1"));
    ASSERT_TRUE(restore_vault_backup(vault, "doc_1"));
    auto read = read_vault_file(vault / "doc_1.bin", VaultKeyBytes(key));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, content);
    EXPECT_TRUE(reports.reported(vault));
    EXPECT_TRUE(reports.reported(vault / "doc_1.bak"));

    // The folder there already with the mount's own mode: opened again, the refusal reported again.
    fs::permissions(data, fs::perms(0755));
    const std::size_t before = reports.refusals.size();
    auto again = Database::open(data, keys);
    ASSERT_TRUE(again) << again.error();
    ASSERT_GT(reports.refusals.size(), before);
    EXPECT_EQ(reports.refusals.back().path, data);

    for (const auto& [path, error] : reports.refusals) {
        EXPECT_EQ(error, refusal) << path;
        EXPECT_TRUE(path.native().starts_with(root_.native())) << path;
    }
    EXPECT_EQ(reports.refusals.size(), static_cast<std::size_t>(refused.asked()));
    // The whole tree is tried, and the caller hears of the refusal once.
    EXPECT_EQ(make_tree_private(data), refusal);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RefusedModesAt, ::testing::Values(EPERM, ENOTSUP, EROFS, ENOSYS),
                         [](const ::testing::TestParamInfo<int>& info) {
                             switch (info.param) {
                                 case EPERM: return std::string("EPERM");
                                 case ENOTSUP: return std::string("ENOTSUP");
                                 case EROFS: return std::string("EROFS");
                                 default: return std::string("ENOSYS");
                             }
                         });

}  // namespace
}  // namespace orvalin::storage
