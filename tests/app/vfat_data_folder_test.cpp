// The data folder on a real vfat file system: an image made by mkfs.vfat and mounted through FUSE by
// fusefat (the kernel here has no vfat of its own). It keeps no Unix modes and refuses every change of
// one, as a USB stick or an SD card does. The folder is held against another process, and documents are
// written to the vault there, copied as a restore keeps them and put back, and a restore's journal is
// kept beside them; each refused mode is a warning of the log. (fusefat cannot grow a file by truncating
// it, which SQLite's shared-memory index needs: the database's part of a start under refused modes is
// tested on the ordinary file system.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/log.h"
#include "app/startup.h"
#include "fake_app.h"
#include "storage/private_files.h"
#include "storage/restore_journal.h"
#include "storage/vault.h"
#include "support/profile_lock_holder.h"
#include "support/test_files.h"

namespace orvalin::app {
namespace {

namespace fs = std::filesystem;

// Runs a program to its end, its output dropped; true when it ended with status 0.
bool run(std::vector<std::string> arguments) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A vfat image of 32 MiB mounted in a folder of the test's own for the life of the object.
class VfatMount {
public:
    VfatMount() {
        const fs::path image = folder_.path() / "stick.img";
        fs::create_directory(mount_);
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            no_fuse_ = true;
            return;
        }
        if (!run({"truncate", "-s", "32M", image.string()}) || !run({"mkfs.vfat", image.string()})) {
            why_not_ = "mkfs.vfat (dosfstools) could not make the image";
            return;
        }
        if (!run({"fusefat", "-o", "rw+", image.string(), mount_.string()})) {
            why_not_ = "fusefat could not mount the image";
            return;
        }
        mounted_ = true;
    }
    VfatMount(const VfatMount&) = delete;
    VfatMount& operator=(const VfatMount&) = delete;
    ~VfatMount() {
        if (mounted_ && !run({"fusermount", "-u", "-z", mount_.string()})) run({"umount", "-l", mount_.string()});
    }

    bool mounted() const { return mounted_; }
    // The machine lets no file system be mounted through FUSE (a container without /dev/fuse).
    bool no_fuse() const { return no_fuse_; }
    const std::string& why_not() const { return why_not_; }
    const fs::path& path() const { return mount_; }

private:
    testing::TempFolder folder_{"orvalin-vfat"};
    fs::path mount_ = folder_.path() / "stick";
    bool mounted_ = false;
    bool no_fuse_ = false;
    std::string why_not_;
};

class VfatDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (vfat_.no_fuse()) GTEST_SKIP() << "no /dev/fuse on this machine: no vfat file system can be mounted";
        if (!vfat_.mounted()) GTEST_FAIL() << "no vfat file system to test on: " << vfat_.why_not();
        previous_ = set_log_sink([this](const LogRecord& record) { records_.push_back(record); });
        report_mode_failures_to_log();
        app_.data_dir = dir_;
    }
    void TearDown() override {
        storage::report_mode_failures_to({});
        set_log_sink(std::move(previous_));
    }

    std::vector<std::string> texts(LogLevel level) const {
        std::vector<std::string> found;
        for (const auto& record : records_) {
            if (record.level == level) found.push_back(record.text);
        }
        return found;
    }

    VfatMount vfat_;
    fs::path dir_ = vfat_.path() / "local.orvalin.desktop";
    std::vector<LogRecord> records_;
    LogSink previous_;
    testing::FakeApp app_;
};

TEST_F(VfatDataFolder, IsHeldAndTakesDocumentsAndTheirCopiesWithEachRefusedModeLogged) {
    // Held before anything else of the folder, as the window does, and against another process.
    const auto refused = hold_profile(app_, dir_);
    ASSERT_FALSE(refused) << refused->message();
    {
        testing::ProfileLockHolder other(dir_);
        EXPECT_FALSE(other.held());
        EXPECT_EQ(other.refused_kind(), static_cast<int>(storage::ErrorKind::ProfileInUse));
    }

    const fs::path vault = dir_ / "vault";
    std::array<std::uint8_t, 32> key{};
    key.fill(7);
    const auto first = testing::pdf_bytes(4096, 3);
    const auto second = testing::pdf_bytes(9000, 4);
    ASSERT_TRUE(storage::write_vault_file(vault, storage::VaultKeyBytes(key), "doc_1", first));
    // The copy a restore keeps, a new file written over the old, and the copy put back.
    ASSERT_TRUE(storage::backup_vault_file(vault, "doc_1"));
    ASSERT_TRUE(storage::write_vault_file(vault, storage::VaultKeyBytes(key), "doc_1", second));
    auto written = storage::read_vault_file(vault / "doc_1.bin", storage::VaultKeyBytes(key));
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(*written, second);
    ASSERT_TRUE(storage::restore_vault_backup(vault, "doc_1"));
    auto restored = storage::read_vault_file(vault / "doc_1.bin", storage::VaultKeyBytes(key));
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(*restored, first);

    // The journal of a restore in progress, beside the vault.
    const storage::RestoreJournal journal{"גיבוי מלא.orvalin", "merge", "keep-existing", 3, 1, "2026-03-01T08:00:00.000Z"};
    ASSERT_TRUE(storage::write_restore_journal(dir_, storage::VaultKeyBytes(key), journal));
    auto kept = storage::read_restore_journal(dir_, storage::VaultKeyBytes(key));
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(*kept, journal);

    // Nothing failed; the modes the file system refused are warnings, the folder's and the vault's among them.
    EXPECT_EQ(texts(LogLevel::Error), std::vector<std::string>{});
    const auto warnings = texts(LogLevel::Warning);
    for (const auto& warning : warnings) EXPECT_TRUE(warning.starts_with("הגבלת ההרשאות של ")) << warning;
    for (const fs::path& refused : {dir_, vault, vault / "doc_1.bak", dir_ / storage::kRestoreJournalTempFileName}) {
        EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
            return w.starts_with("הגבלת ההרשאות של " + refused.string() + " נכשלה: ");
        })) << refused;
    }
    // A start's tightening of the whole tree meets the same refusal, and goes on.
    EXPECT_TRUE(storage::make_tree_private(dir_));
}

}  // namespace
}  // namespace orvalin::app
