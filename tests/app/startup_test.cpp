// Start-up against real SQLCipher files and vault folders, with the credential store in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/log.h"
#include "app/startup.h"
#include "storage/database.h"
#include "storage/intake.h"
#include "storage/key_store_memory.h"
#include "storage/reconcile.h"
#include "storage/test_database.h"
#include "storage/vault.h"
#include "support/refused_modes.h"
#include "support/test_files.h"

namespace orvalin::app {
namespace {

namespace fs = std::filesystem;
using storage::ErrorKind;
using storage::MemoryKeyStore;

// Runs open_storage on a folder inside a temporary one, then checks the state it returns, the
// files it leaves and the records it logs. The tests share one pattern: a first start builds a
// profile, the test changes the files or the credential store, and a second start on the same dir_
// shows what is repaired, kept or refused. store_ carries the key from one start to the next, and
// a log sink copies the records into records_. Two wrapping stores further down let the first
// opening of the key succeed and spoil the later ones, to stop a start halfway.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        // set_log_sink hands back the sink it replaces, kept here so that TearDown can reinstall
        // it.
        previous_ = set_log_sink([this](const LogRecord& record) { records_.push_back(record); });
    }
    void TearDown() override {
        // The sink set in SetUp captures this fixture; left in place, it would append to records_
        // after the fixture is destroyed.
        set_log_sink(std::move(previous_));
    }

    // Compares the whole text, so a message with another count in it does not match. Messages
    // whose ending depends on the system are searched by prefix in the test itself.
    bool logged(LogLevel level, const std::string& text) const {
        for (const auto& r : records_) {
            if (r.level == level && r.text == text && r.target == "app_lib") return true;
        }
        return false;
    }

    // Makes the parent folders first, because a start does not create the vault folder and some
    // tests put files there before it exists. An existing file is overwritten, and the temporary
    // stream closes it before the next step runs.
    static void write_file(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    // The application's data folder, not yet made.
    testing::TempFolder folder_{"orvalin-startup"};
    // Initialised from folder_, so it must stay declared after it.
    fs::path dir_ = folder_.path() / "data";
    std::vector<LogRecord> records_;
    LogSink previous_;
    MemoryKeyStore store_;
};

TEST_F(StartUp, FirstStartCreatesTheKeyAndAnEmptyDatabase) {
    AppState state = open_storage(dir_, store_);
    // The streamed part is evaluated only when the assertion fails, that is when failure() is not
    // null, so the success path does not dereference a null pointer.
    ASSERT_EQ(state.failure(), nullptr) << state.failure()->message();
    const ReadyState* ready = state.ready();
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(ready->recovery_warnings.empty());
    EXPECT_EQ(ready->vault_dir, dir_ / "vault");
    EXPECT_FALSE(fs::exists(dir_ / "vault"));  // made by the vault on its first write
    EXPECT_TRUE(fs::exists(dir_ / "orvalin.db"));
    // The database and the vault each read the key during a start, yet both use one entry, so a
    // single blob is left.
    EXPECT_EQ(store_.blobs.size(), 1u);
    // The vault's key is the one the store holds.
    auto again = storage::get_or_create_master_key(store_, storage::kKeyService, storage::kKeyAccount, true);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, ready->master_key);
    EXPECT_TRUE(logged(LogLevel::Info, "מסד הנתונים נפתח בהצלחה"));

    // The storage works, and a second start finds the same data.
    ASSERT_TRUE(ready->db->create_case({{"id", "c1"}, {"createdAt", "2026-01-01"}},
                                       {{"id", "e1"}, {"caseId", "c1"}, {"recordedAt", "2026-01-01"}}));
    // The first state is still alive, so the same folder is opened twice within one process; the
    // second opening must see the case written through the first.
    AppState second = open_storage(dir_, store_);
    ASSERT_NE(second.ready(), nullptr);
    auto cases = second.ready()->db->list_cases();
    ASSERT_TRUE(cases);
    EXPECT_EQ(cases->size(), 1u);
}

TEST_F(StartUp, ADatabaseWithoutItsKeyFailsWithKeyMissing) {
    // The returned state is a temporary that dies with this statement. What remains for the next
    // start is the database on disk and the key in store_.
    ASSERT_NE(open_storage(dir_, store_).ready(), nullptr);
    // On an empty folder such a store would simply be given a new key. With a database present
    // that key could not decrypt it, so the start has to fail instead.
    MemoryKeyStore empty;
    AppState state = open_storage(dir_, empty);
    ASSERT_NE(state.failure(), nullptr);
    EXPECT_EQ(state.failure()->kind(), ErrorKind::KeyMissingButDatabaseExists);
    EXPECT_TRUE(empty.blobs.empty());  // no new key over an existing database
    EXPECT_TRUE(logged(LogLevel::Error, "פתיחת מסד הנתונים נכשלה: " + state.failure()->message()));
}

TEST_F(StartUp, ADatabaseWrittenWithAnotherKeyFailsWithDecryptionFailed) {
    ASSERT_NE(open_storage(dir_, store_).ready(), nullptr);
    MemoryKeyStore other;
    // This text has to be accepted as a key: the expected failure comes from opening the database
    // with it, not from reading the store.
    other.put_text(storage::kKeyService, storage::kKeyAccount, std::string(64, 'a'));
    AppState state = open_storage(dir_, other);
    ASSERT_NE(state.failure(), nullptr);
    EXPECT_EQ(state.failure()->kind(), ErrorKind::DecryptionFailed);
    EXPECT_EQ(state.failure()->message(), storage::kDecryptionFailedMessage);
}

TEST_F(StartUp, AnUnreadableKeyStoreLeavesTheStateFailed) {
    // A read that fails is not the same as an absent entry. Were it taken for one, this empty
    // folder would get a new key and the start would end ready.
    store_.read_failure = "the keyring is locked";
    AppState state = open_storage(dir_, store_);
    ASSERT_NE(state.failure(), nullptr);
    EXPECT_EQ(state.failure()->kind(), ErrorKind::KeyStoreError);
}

TEST_F(StartUp, QuarantinedBackupsBecomeWarningsInListingOrder) {
    {
        // The inner scope destroys this state before the vault files are tampered with and the
        // folder is opened again.
        AppState first = open_storage(dir_, store_);
        const ReadyState* ready = first.ready();
        ASSERT_NE(ready, nullptr);
        ASSERT_TRUE(ready->db->create_case({{"id", "case_b"}, {"createdAt", "2026-01-01"}},
                                           {{"id", "e1"}, {"caseId", "case_b"}, {"recordedAt", "2026-01-01"}}));
        // The document's record ties doc_b to case_b, which is where the warning further down gets
        // its case_id.
        ASSERT_TRUE(storage::store_new_document(*ready->db, ready->vault_dir, ready->master_key.bytes(),
                                                storage::testing::sample_input("doc_b", "case_b"),
                                                testing::pdf_bytes(64, 1)));
    }
    // Leftovers of an interrupted restore that match nothing: one for a stored document, one for an
    // identifier the database does not know.
    const fs::path vault = dir_ / "vault";
    write_file(vault / "doc_b.bak", "not a vault file of ours");
    // The stored file is damaged too, because a .bak beside an intact .bin would be deleted as
    // redundant and give no warning.
    write_file(vault / "doc_b.bin", "damaged as well");
    write_file(vault / "doc_a.bak", "another leftover");
    write_file(vault / "doc_x.tmp", "half a write");

    // The expected order is taken from the listing instead of being written out, so the test does
    // not depend on the order in which the folder yields its files. doc_x.tmp is not a backup,
    // which leaves two.
    auto listing = storage::list_backup_ids(vault);
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 2u);

    AppState state = open_storage(dir_, store_);
    const ReadyState* ready = state.ready();
    ASSERT_NE(ready, nullptr);
    ASSERT_EQ(ready->recovery_warnings.size(), 2u);
    for (std::size_t i = 0; i < listing->size(); ++i) {
        const auto& warning = ready->recovery_warnings[i];
        EXPECT_EQ(warning.document_id, (*listing)[i]);
        if (warning.document_id == "doc_b") {
            EXPECT_EQ(warning.case_id, std::optional<std::string>("case_b"));
        } else {
            // doc_a has no record, so no case can be found for it, but it is still reported.
            EXPECT_EQ(warning.case_id, std::nullopt);
        }
    }
    EXPECT_FALSE(fs::exists(vault / "doc_x.tmp"));
    EXPECT_TRUE(fs::exists(vault / "doc_b.bak"));  // quarantined files stay for a manual check
    // The counts follow from the files laid out above: 2 for doc_a.bak and doc_b.bak, and 1 in the
    // next message for doc_x.tmp.
    EXPECT_TRUE(logged(LogLevel::Warning,
                       "2 מסמכים נכנסו ל-quarantine (checksum לא חד-משמעי) - נדרשת בדיקה ידנית"));
    EXPECT_TRUE(logged(LogLevel::Info, "נוקו 1 קובצי .tmp שריד בכספת"));
}

TEST_F(StartUp, CollectingWarningsKeepsTheReconciliationOrderAndSkipsSettledFiles) {
    AppState state = open_storage(dir_, store_);
    ASSERT_NE(state.ready(), nullptr);
    // The quarantined entries are b, then a, with settled ones between and after them. Sorted
    // output would give a, b, so the expected b, a proves that the order is kept.
    const std::vector<storage::BackupVerdict> verdicts = {
        {"b", storage::ReconcileOutcome::Quarantined},
        {"r", storage::ReconcileOutcome::Restored},
        {"a", storage::ReconcileOutcome::Quarantined},
        {"d", storage::ReconcileOutcome::Redundant},
    };
    auto warnings = collect_recovery_warnings(verdicts, *state.ready()->db);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].document_id, "b");
    EXPECT_EQ(warnings[1].document_id, "a");
    // The database is empty, so the lookup of the case finds nothing.
    EXPECT_EQ(warnings[0].case_id, std::nullopt);
}

TEST_F(StartUp, NoVaultDirectoryIsAQuietStart) {
    AppState state = open_storage(dir_, store_);
    ASSERT_NE(state.ready(), nullptr);
    EXPECT_TRUE(state.ready()->recovery_warnings.empty());
    // A missing vault folder is normal before the first document, unlike one that exists but
    // cannot be listed, which is logged as a warning.
    for (const auto& r : records_) EXPECT_NE(r.level, LogLevel::Warning) << r.text;
}

TEST_F(StartUp, OrphanVaultFilesOfAnExistingDatabaseAreRemoved) {
    // The database has to exist before the file appears: files already there when a database is
    // created are kept, as the test with kept.bin shows.
    ASSERT_NE(open_storage(dir_, store_).ready(), nullptr);
    write_file(dir_ / "vault" / "gone.bin", "no record claims me");
    AppState state = open_storage(dir_, store_);
    ASSERT_NE(state.ready(), nullptr);
    EXPECT_FALSE(fs::exists(dir_ / "vault" / "gone.bin"));
    EXPECT_TRUE(logged(LogLevel::Info, "נוקו 1 קובצי כספת יתומים"));
}

// A credential store whose second opening fails: the database opens (and its file is created),
// then the vault's own read of the key fails and the start ends Failed.
class SecondOpenFails final : public storage::KeyStore {
public:
    explicit SecondOpenFails(storage::KeyStore& inner) : inner_(inner) {}
    std::expected<std::unique_ptr<storage::KeyStoreEntry>, std::string> open_entry(std::string_view service,
                                                                                  std::string_view account) override {
        // Openings are counted whatever entry they ask for. The first makes opens_ 1 and goes
        // through to the database's key; the second makes it 2 and fails, which is the vault's
        // read.
        if (++opens_ > 1) return std::unexpected(std::string("the store went away"));
        return inner_.open_entry(service, account);
    }
    const storage::KeyStoreTexts& texts() const override { return inner_.texts(); }

private:
    storage::KeyStore& inner_;
    int opens_ = 0;
};

TEST_F(StartUp, VaultFilesFoundByANewDatabaseSurviveAStartThatStoppedAfterCreatingIt) {
    write_file(dir_ / "vault" / "kept.bin", "a document whose database was lost");
    SecondOpenFails flaky(store_);
    // Not ready, yet the database file exists: together these show that the start stopped after
    // creating the database and not before.
    ASSERT_EQ(open_storage(dir_, flaky).ready(), nullptr);
    ASSERT_TRUE(fs::exists(dir_ / storage::kDatabaseFileName));

    // The database now exists and looks old; the file must still be kept, not removed as an orphan.
    AppState state = open_storage(dir_, store_);
    ASSERT_NE(state.ready(), nullptr);
    // The second start finds an existing database with no record of this file, just as with
    // gone.bin. The difference is that the file was there before the database, and that must still
    // count after an interrupted start.
    EXPECT_TRUE(fs::exists(dir_ / "vault" / "kept.bin"));
}

// A credential store that answers the first read with the stored key and every later read as if
// the entry were gone; it records any attempt to write a key.
class EntryGoneAfterFirstRead final : public storage::KeyStore {
public:
    explicit EntryGoneAfterFirstRead(storage::KeyStore& inner) : inner_(inner) {}
    std::expected<std::unique_ptr<storage::KeyStoreEntry>, std::string> open_entry(std::string_view service,
                                                                                  std::string_view account) override {
        // The first opening reaches the real store, so the database opens with its proper key;
        // from the second on, the entry looks deleted.
        if (++opens_ == 1) return inner_.open_entry(service, account);
        return std::make_unique<GoneEntry>(writes);
    }
    const storage::KeyStoreTexts& texts() const override { return inner_.texts(); }

    // Kept in the store and shared by reference with the entries, so the count outlives each entry
    // and the test can read it afterwards.
    int writes = 0;

private:
    class GoneEntry final : public storage::KeyStoreEntry {
    public:
        explicit GoneEntry(int& writes) : writes_(writes) {}
        storage::KeyStoreRead read() override { return storage::KeyStoreRead::no_entry(); }
        // Reports success, so code that tried to create a key would carry on undisturbed; the
        // count is what gives it away.
        std::expected<void, std::string> write(std::string_view) override {
            ++writes_;
            return {};
        }

    private:
        int& writes_;
    };

    storage::KeyStore& inner_;
    int opens_ = 0;
};

TEST_F(StartUp, TheVaultsOwnKeyReadNeverCreatesAKeyOverTheOpenedDatabase) {
    ASSERT_NE(open_storage(dir_, store_).ready(), nullptr);
    // The first start logged a successful opening as well. Without clearing, the check for that
    // message below could pass on the old record.
    records_.clear();
    EntryGoneAfterFirstRead store(store_);
    AppState state = open_storage(dir_, store);
    ASSERT_NE(state.failure(), nullptr);
    EXPECT_EQ(state.failure()->kind(), ErrorKind::KeyMissingButDatabaseExists);
    EXPECT_EQ(store.writes, 0);
    EXPECT_TRUE(logged(LogLevel::Info, "מסד הנתונים נפתח בהצלחה"));
    // Both messages belong to one start: the database opened, then the vault's key was missing,
    // and the state ends as a failure all the same.
    EXPECT_TRUE(logged(LogLevel::Error, "אחזור מפתח הכספת נכשל: " + state.failure()->text()));
}

TEST_F(StartUp, AVaultThatCannotBeListedLeavesTheStorageReadyWithoutWarnings) {
    ASSERT_NE(open_storage(dir_, store_).ready(), nullptr);
    // Possible because the first start made no vault folder, so the name is still free for a
    // regular file.
    write_file(dir_ / "vault", "a file where the vault folder should be");
    records_.clear();
    AppState state = open_storage(dir_, store_);
    ASSERT_NE(state.ready(), nullptr);
    EXPECT_TRUE(state.ready()->recovery_warnings.empty());
    const std::vector<std::string> prefixes = {"reconciliation של קובצי .bak נכשל: ", "ניקוי קובצי .tmp שריד נכשל: ",
                                               "ניקוי קובצי כספת יתומים נכשל: "};
    // Each of the three clean-up steps must log its own warning, so a failure in one does not skip
    // the others. The reason after the prefix comes from the system, so it only has to be
    // non-empty.
    for (const auto& prefix : prefixes) {
        bool found = false;
        for (const auto& r : records_) {
            if (r.level == LogLevel::Warning && r.text.starts_with(prefix) && r.text.size() > prefix.size()) found = true;
        }
        EXPECT_TRUE(found) << prefix;
    }
    EXPECT_TRUE(fs::is_regular_file(dir_ / "vault"));
}

TEST_F(StartUp, ALeftoverCopyOfAnIntactDocumentIsCountedAsRedundant) {
    {
        AppState first = open_storage(dir_, store_);
        const ReadyState* ready = first.ready();
        ASSERT_NE(ready, nullptr);
        ASSERT_TRUE(ready->db->create_case({{"id", "case_1"}, {"createdAt", "2026-01-01"}},
                                           {{"id", "e1"}, {"caseId", "case_1"}, {"recordedAt", "2026-01-01"}}));
        ASSERT_TRUE(storage::store_new_document(*ready->db, ready->vault_dir, ready->master_key.bytes(),
                                                storage::testing::sample_input("doc_1", "case_1"),
                                                testing::pdf_bytes(64, 1)));
    }
    const fs::path vault = dir_ / "vault";
    // An exact copy beside an intact .bin has nothing to restore, so it is deleted and counted as
    // 0 restored, 1 redundant.
    fs::copy_file(vault / "doc_1.bin", vault / "doc_1.bak");
    records_.clear();
    AppState state = open_storage(dir_, store_);
    ASSERT_NE(state.ready(), nullptr);
    EXPECT_TRUE(state.ready()->recovery_warnings.empty());
    EXPECT_FALSE(fs::exists(vault / "doc_1.bak"));
    EXPECT_TRUE(fs::exists(vault / "doc_1.bin"));
    EXPECT_TRUE(logged(LogLevel::Info, "reconciliation של .bak: 0 שוחזרו, 1 נמחקו כמיותרים"));
}

// A profile an earlier version left to the umask (folders 0755, files 0644) is the user's alone once
// the program has started on it, before anything in it is opened.
TEST_F(StartUp, AProfileLeftReadableToOthersIsMadeTheUsersAloneAtStart) {
    {
        AppState first = open_storage(dir_, store_);
        ASSERT_NE(first.ready(), nullptr);
        const auto& ready = *first.ready();
        ASSERT_TRUE(storage::store_new_document(*ready.db, ready.vault_dir, ready.master_key.bytes(),
                                                storage::testing::sample_input("doc_1"), testing::pdf_bytes(200, 1)));
    }
    // A file that the storage did not write, to show that the whole data folder is restricted and
    // not just the database and the vault.
    write_file(dir_ / "webview" / "localstorage" / "app_localhost_0.localstorage", "x");
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
    // The recursive iterator yields what is inside the folder but not the folder itself, so its
    // mode is set, and later checked, separately.
    fs::permissions(dir_, fs::perms(0755));

    AppState again = open_storage(dir_, store_);
    ASSERT_NE(again.ready(), nullptr);
    auto mode = [](const fs::path& path) { return static_cast<unsigned>(fs::status(path).permissions()); };
    std::vector<std::string> checked;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
        checked.push_back(fs::relative(entry.path(), dir_).string());
        EXPECT_EQ(mode(entry.path()), entry.is_directory() ? 0700u : 0600u) << checked.back();
    }
    EXPECT_EQ(mode(dir_), 0700u);
    // The loop above checks only what it finds and would pass on an empty folder; these names
    // prove that it really visited each part of the profile.
    for (const char* expected : {"orvalin.db", "vault", "vault/doc_1.bin", "webview/localstorage"}) {
        EXPECT_NE(std::find(checked.begin(), checked.end(), expected), checked.end()) << expected;
    }
}

// A data folder on vfat, exFAT or NFS, where every mode is refused: the start opens the storage and a
// document is stored all the same, and each refusal is a warning of the log that names its entry.
TEST_F(StartUp, ADataFolderThatRefusesModesOpensTakesADocumentAndLogsEachRefusal) {
    testing::RefusedModes refused(EPERM);
    report_mode_failures_to_log();
    // A failed ASSERT returns from the test at once, so the reporter is reset in a destructor;
    // otherwise it would stay set for the tests that follow.
    struct Unreport {
        ~Unreport() { storage::report_mode_failures_to({}); }
    } unreport;

    AppState state = open_storage(dir_, store_);
    const ReadyState* ready = state.ready();
    ASSERT_NE(ready, nullptr) << state.failure()->message();
    ASSERT_TRUE(storage::store_new_document(*ready->db, ready->vault_dir, ready->master_key.bytes(),
                                            storage::testing::sample_input("doc_1"), testing::pdf_bytes(200, 1)));
    ASSERT_TRUE(ready->db->get_document("doc_1"));

    // Builds the expected line with the program's own functions, since logged() compares the full
    // text and the system's wording for EPERM is part of it.
    const auto refusal = [](const fs::path& path) {
        return storage::io_error(format_log("הגבלת ההרשאות של {} נכשלה", {path.string()}),
                                 std::error_code(EPERM, std::generic_category()))
            .text();
    };
    EXPECT_TRUE(logged(LogLevel::Warning, refusal(dir_)));
    EXPECT_TRUE(logged(LogLevel::Warning, refusal(ready->vault_dir)));
    const auto warnings = std::count_if(records_.begin(), records_.end(),
                                        [](const LogRecord& r) { return r.level == LogLevel::Warning; });
    // Equal counts mean that each refused change gave exactly one warning and that nothing else in
    // the start or the storing warned.
    EXPECT_EQ(warnings, refused.asked());
    EXPECT_FALSE(std::any_of(records_.begin(), records_.end(), [](const LogRecord& r) { return r.level == LogLevel::Error; }));
}

}  // namespace
}  // namespace orvalin::app
