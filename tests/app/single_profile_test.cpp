// One process per data folder: a start against a folder that another live process holds is refused
// before it reads the key or opens anything, and changes nothing on the disk. The other process is a
// real one (a child holding the lock), and the folder a real profile: an SQLCipher database, a vault
// with a document, and leftovers that the start-up repair would remove.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/startup.h"
#include "fake_app.h"
#include "storage/database.h"
#include "storage/intake.h"
#include "storage/key_store_memory.h"
#include "storage/profile_lock.h"
#include "storage/test_database.h"
#include "support/profile_lock_holder.h"
#include "support/test_files.h"

namespace orvalin::app {
namespace {

namespace fs = std::filesystem;
using storage::ErrorKind;

// Every file under the folder with its bytes.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const fs::path& dir) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = testing::read_file_bytes(entry.path());
    }
    return files;
}

class SingleProfile : public ::testing::Test {
protected:
    SingleProfile() { app_.data_dir = dir_; }

    // A profile a user has worked in, closed: a case with a stored document, and in the vault an orphan
    // file and the remains of an unfinished write, both of which a start that opens the storage removes.
    void make_profile() {
        AppState state = open_storage(dir_, store_);
        const ReadyState* ready = state.ready();
        ASSERT_NE(ready, nullptr);
        ASSERT_TRUE(ready->db->create_case({{"id", "case_1"}, {"createdAt", "2026-01-01"}},
                                           {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-01"}}));
        ASSERT_TRUE(storage::store_new_document(*ready->db, ready->vault_dir, ready->master_key.bytes(),
                                                storage::testing::sample_input("doc_1", "case_1"),
                                                testing::pdf_bytes(2048, 7)));
    }
    void add_leftovers() {
        testing::write_file_bytes(dir_ / "vault" / "orphan.bin", std::vector<std::uint8_t>(64, 1));
        testing::write_file_bytes(dir_ / "vault" / "doc_9.tmp", std::vector<std::uint8_t>(8, 2));
    }

    // The set-up as the program runs it on the profile, with this test's credential store; counts the
    // times it was asked for.
    void run_setup(storage::KeyStore& store) {
        setup_with(app_, [&]() -> storage::KeyStore& {
            ++key_store_asked_;
            return store;
        });
    }
    void run_setup() { run_setup(store_); }

    const AppState* state() { return app_.state().try_get<AppState>(); }

    // Whether the last set-up ended in a failure of `kind`; what it ended in otherwise.
    ::testing::AssertionResult failed_with(ErrorKind kind) {
        const AppState* now = state();
        if (now == nullptr) return ::testing::AssertionFailure() << "the set-up left no state";
        if (now->failure() == nullptr) return ::testing::AssertionFailure() << "the set-up opened the storage";
        if (now->failure()->kind() != kind) return ::testing::AssertionFailure() << "another failure: " << now->failure()->message();
        return ::testing::AssertionSuccess();
    }

    // Whether the last set-up opened the storage; why not otherwise.
    ::testing::AssertionResult opened() {
        const AppState* now = state();
        if (now == nullptr) return ::testing::AssertionFailure() << "the set-up left no state";
        if (now->ready() == nullptr) return ::testing::AssertionFailure() << now->failure()->message();
        return ::testing::AssertionSuccess();
    }

    testing::TempFolder folder_{"orvalin-single-profile"};
    fs::path dir_ = folder_.path() / "data";
    storage::MemoryKeyStore store_;
    int key_store_asked_ = 0;
    testing::FakeApp app_;
};

TEST_F(SingleProfile, AStartAgainstAHeldProfileIsRefusedChangesNothingAndOpensOnceTheHolderIsGone) {
    make_profile();
    add_leftovers();
    testing::ProfileLockHolder other(dir_);
    ASSERT_TRUE(other.held());
    const auto before = snapshot(dir_);
    const int reads_before = store_.reads;

    run_setup();
    ASSERT_TRUE(failed_with(ErrorKind::ProfileInUse));
    EXPECT_EQ(state()->failure()->message(), storage::kProfileInUseMessage);
    // No key asked for, no database opened (no journal beside it), no file of the vault settled.
    EXPECT_EQ(key_store_asked_, 0);
    EXPECT_EQ(store_.reads, reads_before);
    EXPECT_EQ(snapshot(dir_), before);
    EXPECT_TRUE(fs::exists(dir_ / "vault" / "orphan.bin"));

    // The other window closed (here: it crashed). Trying again opens the storage, and only now are the
    // leftovers settled.
    other.crash();
    run_setup();
    ASSERT_TRUE(opened());
    EXPECT_FALSE(fs::exists(dir_ / "vault" / "orphan.bin"));
    EXPECT_FALSE(fs::exists(dir_ / "vault" / "doc_9.tmp"));
    EXPECT_TRUE(fs::exists(dir_ / "vault" / "doc_1.bin"));

    // From now on this process holds the folder against the next one.
    testing::ProfileLockHolder next(dir_);
    EXPECT_FALSE(next.held());
}

TEST_F(SingleProfile, AFirstStartRefusedByAnotherProcessMakesNoKeyAndNoDatabase) {
    testing::ProfileLockHolder other(dir_);
    ASSERT_TRUE(other.held());
    run_setup();
    ASSERT_TRUE(failed_with(ErrorKind::ProfileInUse));
    EXPECT_TRUE(store_.blobs.empty());
    EXPECT_FALSE(fs::exists(dir_ / storage::kDatabaseFileName));
    EXPECT_FALSE(fs::exists(dir_ / "vault"));
}

TEST_F(SingleProfile, ASetUpRunAgainKeepsTheLockItTookInsteadOfRefusingItself) {
    make_profile();
    // The first run takes the folder, then the credential store fails (a keyring left locked).
    storage::MemoryKeyStore locked = store_;
    locked.read_failure = "the keyring is locked";
    run_setup(locked);
    ASSERT_TRUE(failed_with(ErrorKind::KeyStoreError));
    testing::ProfileLockHolder meanwhile(dir_);
    EXPECT_FALSE(meanwhile.held());

    run_setup();
    ASSERT_TRUE(opened());
    auto cases = state()->ready()->db->list_cases();
    ASSERT_TRUE(cases);
    EXPECT_EQ(cases->size(), 1u);
}

}  // namespace
}  // namespace orvalin::app
