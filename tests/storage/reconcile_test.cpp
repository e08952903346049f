/*
 * Runs the start-up repair of the vault folder against real files and a real database, and checks
 * both the returned verdicts and what is left on disk. A test records documents in the database,
 * places ".bin", ".bak" or ".tmp" files beside them, then runs one pass over the folder. The
 * record says what a document should contain, so the pass can tell a good file from a stale one.
 * Failures are injected through a file-operations object handed to the pass, either for an
 * operation by name or for one call by its number. Several tests run further passes over the same
 * folder, so each step there depends on what the previous one left.
 */
#include "storage/reconcile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document_vault_fixture.h"
#include "storage/failing_vault_file_ops.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FailingVaultFileOps;
using testing::pdf_bytes;

// Record and files are set up separately, so a test can make them agree, disagree or be absent
// independently of each other.
class ReconcileTest : public testing::DocumentVaultTest {
protected:
    // The folder is made here because the helpers write straight into it; a test that needs it
    // absent removes it again.
    void SetUp() override {
        DocumentVaultTest::SetUp();
        fs::create_directories(vault_dir());
    }

    // Puts `content` into the vault under an exact file name, encrypted with the test key.
    void place(const std::string& file_name, const Bytes& content) {
        // Sealed with the same key the tests hand to reconcile_backups, so the pass can open the
        // file and compare its content with the record. A failed assertion in this helper leaves
        // only the helper, not the test that called it.
        auto sealed = encrypt_vault_bytes(key(), content);
        ASSERT_TRUE(sealed.has_value());
        testing::write_file_bytes(vault_dir() / file_name, *sealed);
    }
    // Writes the bytes unencrypted, for torn files and for tests where only the file's name
    // matters.
    void place_raw(const std::string& file_name, const Bytes& bytes) {
        testing::write_file_bytes(vault_dir() / file_name, bytes);
    }
    // Adds the database row only and puts no file in the vault.
    void record(const std::string& id, const Bytes& content) {
        ASSERT_TRUE(db().insert_document(testing::record_for(id, "case_1", content), {}).has_value());
    }
    bool has(const std::string& file_name) const { return fs::exists(vault_dir() / file_name); }

    // The ".bak" identifiers in the order the directory lists them.
    std::vector<std::string> listed_backups() const {
        // Taken from the directory itself, because its order is unspecified and the verdicts must
        // follow it. The size check keeps out a bare ".bak", which has no identifier: "doc_1.bak"
        // has 9 characters and gives "doc_1", while ".bak" has 4 and is passed over.
        std::vector<std::string> ids;
        for (const auto& entry : fs::directory_iterator(vault_dir())) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.ends_with(".bak") && is_valid_document_id(name.substr(0, name.size() - 4))) {
                ids.push_back(name.substr(0, name.size() - 4));
            }
        }
        return ids;
    }
};

// What each kind of leftover becomes, and what is on disk afterwards.
struct BackupCase {
    const char* id;
    std::optional<unsigned> record;      // the record's content (seed), if there is a record
    std::optional<unsigned> bin;         // the ".bin" content (seed); nothing: no file
    std::optional<unsigned> bak;         // the ".bak" content (seed)
    ReconcileOutcome outcome;
    std::optional<unsigned> bin_after;   // content of the ".bin" afterwards
    bool bak_after;                      // whether the ".bak" is still there
};

// The two markers travel in the same fields as ordinary seeds, so no case may use 998 or 999 for
// plain content.
constexpr unsigned kTorn = 999;        // a file too short to hold a nonce
constexpr unsigned kOtherKey = 998;    // sealed under another master key

TEST_F(ReconcileTest, OutcomeOfEveryKindOfBackupInListingOrder) {
    // A ".bin" that matches the record wins, whatever the ".bak" holds, and the ".bak" goes.
    // Otherwise a matching ".bak" takes its place: in "bak_matches" the record is 5, the ".bin" 6
    // and the ".bak" 5, so the ".bin" ends as 5 and the ".bak" is gone. With no record, or with no
    // file that matches it, both files stay as they were.
    const std::vector<BackupCase> cases = {
        // id                      record bin      bak      outcome                         bin after bak left
        {"bin_matches", 1, 1, 2, ReconcileOutcome::Redundant, 1, false},
        {"bin_matches_bak_torn", 3, 3, kTorn, ReconcileOutcome::Redundant, 3, false},
        {"bin_and_bak_both_match", 4, 4, 4, ReconcileOutcome::Redundant, 4, false},
        {"bak_matches", 5, 6, 5, ReconcileOutcome::Restored, 5, false},
        {"bak_matches_no_bin", 7, std::nullopt, 7, ReconcileOutcome::Restored, 7, false},
        {"bak_matches_bin_torn", 8, kTorn, 8, ReconcileOutcome::Restored, 8, false},
        {"bak_matches_bin_other_key", 9, kOtherKey, 9, ReconcileOutcome::Restored, 9, false},
        {"no_record", std::nullopt, 10, 11, ReconcileOutcome::Quarantined, 10, true},
        {"neither_matches", 12, 13, 14, ReconcileOutcome::Quarantined, 13, true},
        {"bak_other_key", 15, 16, kOtherKey, ReconcileOutcome::Quarantined, 16, true},
    };
    // A file sealed with this second key is complete, unlike a torn one, yet still must not count
    // as a match.
    std::array<std::uint8_t, 32> other{};
    other.fill(0x11);
    const MasterKey other_key{std::span<const std::uint8_t, 32>(other)};
    const auto put = [&](const std::string& name, unsigned seed) {
        if (seed == kTorn) {
            place_raw(name, Bytes(11, 0x42));
        } else if (seed == kOtherKey) {
            testing::write_file_bytes(vault_dir() / name, *encrypt_vault_bytes(other_key.bytes(), pdf_bytes(300, seed)));
        } else {
            place(name, pdf_bytes(300, seed));
        }
    };
    for (const auto& c : cases) {
        const std::string id = c.id;
        if (c.record) record(id, pdf_bytes(300, *c.record));
        if (c.bin) put(id + ".bin", *c.bin);
        if (c.bak) put(id + ".bak", *c.bak);
    }
    // Names that are not a document's ".bak" are never touched.
    const std::vector<std::string> ignored = {"a.b.bak", "UPPER.BAK", ".bak", "has space.bak", "notes.txt"};
    // A known content lets the end of the test check that these files are unchanged, not merely
    // present.
    for (const auto& name : ignored) place_raw(name, Bytes(40, 0x33));

    // Must be read before the pass, which renames and deletes the very files being listed.
    const auto listing = listed_backups();
    auto verdicts = reconcile_backups(db(), vault_dir(), key());
    ASSERT_TRUE(verdicts.has_value()) << verdicts.error();

    std::vector<std::string> order;
    for (const auto& [id, outcome] : *verdicts) order.push_back(id);
    EXPECT_EQ(order, listing);
    ASSERT_EQ(verdicts->size(), cases.size());

    for (const auto& c : cases) {
        const std::string id = c.id;
        // Looked up by identifier, since the verdicts come in directory order and not in the order
        // of the table.
        const auto found = std::find_if(verdicts->begin(), verdicts->end(), [&](auto& v) { return v.first == id; });
        ASSERT_NE(found, verdicts->end()) << id;
        EXPECT_EQ(reconcile_outcome_name(found->second), reconcile_outcome_name(c.outcome)) << id;
        if (c.bin_after == kOtherKey || c.bin_after == kTorn) continue;
        EXPECT_EQ(vault_content(id), pdf_bytes(300, *c.bin_after)) << id;
        EXPECT_EQ(has(id + ".bak"), c.bak_after) << id;
    }
    for (const auto& name : ignored) EXPECT_EQ(testing::read_file_bytes(vault_dir() / name), Bytes(40, 0x33)) << name;

    // The next start finds only the quarantined ones again, still in listing order.
    auto again = reconcile_backups(db(), vault_dir(), key());
    // Of the ten backups, three were redundant and four restored, so their ".bak" files are gone.
    // The remaining three, "no_record", "neither_matches" and "bak_other_key", get the same
    // verdict on each pass because nothing about them changed.
    ASSERT_TRUE(again.has_value());
    std::vector<BackupVerdict> expected;
    for (const auto& id : listed_backups()) expected.emplace_back(id, ReconcileOutcome::Quarantined);
    EXPECT_EQ(*again, expected);
    EXPECT_EQ(again->size(), 3u);
}

// The two documents need different operations: "restorable" has a wrong ".bin" and needs the
// rename, "redundant" has a right one and needs only the delete. Failing one operation therefore
// must spoil one verdict and leave the other as usual.
TEST_F(ReconcileTest, AFailingRenameOrDeleteQuarantinesAndTheLoopGoesOn) {
    record("restorable", pdf_bytes(200, 1));
    place("restorable.bin", pdf_bytes(200, 2));
    place("restorable.bak", pdf_bytes(200, 1));
    record("redundant", pdf_bytes(200, 3));
    place("redundant.bin", pdf_bytes(200, 3));
    place("redundant.bak", pdf_bytes(200, 4));

    FailingVaultFileOps ops;
    ops.fail_operation("rename");
    auto verdicts = reconcile_backups(db(), vault_dir(), key(), ops);
    ASSERT_TRUE(verdicts.has_value());
    for (const auto& [id, outcome] : *verdicts) {
        EXPECT_EQ(outcome, id == "restorable" ? ReconcileOutcome::Quarantined : ReconcileOutcome::Redundant) << id;
    }
    // After the failed rename both files are still there, the ".bin" with its old content, so a
    // later pass can try again.
    EXPECT_TRUE(has("restorable.bak"));
    EXPECT_EQ(vault_content("restorable"), pdf_bytes(200, 2));

    // The first pass deleted this backup, so it is placed again. "restorable.bak" needs no such
    // step, as its rename failed and left it in the folder.
    place("redundant.bak", pdf_bytes(200, 4));
    FailingVaultFileOps no_delete;
    no_delete.fail_operation("remove");
    verdicts = reconcile_backups(db(), vault_dir(), key(), no_delete);
    ASSERT_TRUE(verdicts.has_value());
    for (const auto& [id, outcome] : *verdicts) {
        // The rename works now, and restoring does not depend on the delete that fails.
        EXPECT_EQ(outcome, id == "restorable" ? ReconcileOutcome::Restored : ReconcileOutcome::Quarantined) << id;
    }
    EXPECT_TRUE(has("redundant.bak"));
    EXPECT_EQ(vault_content("restorable"), pdf_bytes(200, 1));
}

// The ".bin" matches the record, so with a readable database the backup would be redundant and
// deleted. Dropping the tables makes the lookup fail, and an unknown record must not cost a file.
TEST_F(ReconcileTest, ADatabaseThatCannotBeReadQuarantinesEveryBackup) {
    record("doc_1", pdf_bytes(200, 1));
    place("doc_1.bin", pdf_bytes(200, 1));
    place("doc_1.bak", pdf_bytes(200, 2));
    exec("DROP TABLE document_associations; DROP TABLE documents;");
    auto verdicts = reconcile_backups(db(), vault_dir(), key());
    ASSERT_TRUE(verdicts.has_value());
    // The pass itself succeeds: the failed lookup shows as the verdict on the backup, not as an
    // error of the whole call.
    EXPECT_EQ(*verdicts, (std::vector<BackupVerdict>{{"doc_1", ReconcileOutcome::Quarantined}}));
    EXPECT_TRUE(has("doc_1.bak"));

    // Here the failure stops the whole clean-up. Taking an unreadable table for an empty one would
    // make each ".bin" look unclaimed and delete it.
    auto orphans = clean_orphan_files(db(), vault_dir(), false);
    ASSERT_FALSE(orphans.has_value());
    EXPECT_EQ(orphans.error().kind(), ErrorKind::DatabaseError);
    EXPECT_TRUE(has("doc_1.bin"));
}

// A missing folder counts as an empty one, not as an error, and none of these calls creates it.
TEST_F(ReconcileTest, WithoutAVaultDirectoryThereIsNothingToDo) {
    fs::remove_all(vault_dir());
    EXPECT_EQ(list_backup_ids(vault_dir()), std::vector<std::string>{});
    EXPECT_EQ(reconcile_backups(db(), vault_dir(), key()), std::vector<BackupVerdict>{});
    EXPECT_EQ(clean_tmp_files(vault_dir()), 0u);
    auto orphans = clean_orphan_files(db(), vault_dir(), false);
    ASSERT_TRUE(orphans.has_value());
    EXPECT_EQ(orphans->removed, 0u);
    EXPECT_FALSE(fs::exists(vault_dir()));
}

TEST_F(ReconcileTest, ADirectoryThatCannotBeListedIsAnIoError) {
    // The folder exists here, so this is not the case of a missing one: a listing that fails must
    // reach the caller and not pass for an empty folder.
    FailingVaultFileOps ops;
    ops.fail_operation("list_directory");
    const AppError expected = AppError::io("קריאת תיקיית הכספת נכשלה: Input/output error (os error 5)");
    EXPECT_EQ(list_backup_ids(vault_dir(), ops).error(), expected);
    EXPECT_EQ(reconcile_backups(db(), vault_dir(), key(), ops).error(), expected);
    EXPECT_EQ(clean_tmp_files(vault_dir(), ops).error(), expected);
    EXPECT_EQ(clean_orphan_files(db(), vault_dir(), false, ops).error(), expected);
}

TEST_F(ReconcileTest, TemporaryFilesGoWhateverTheirStemButNothingElse) {
    for (const char* name : {"doc_1.tmp", "not an id!.tmp", "x.y.tmp", "A.TMP", ".tmp", "doc_1.bin", "doc_1.bak"}) {
        place_raw(name, Bytes(30, 1));
    }
    // A folder whose name ends in ".tmp" must stay, since only files are removed.
    fs::create_directories(vault_dir() / "folder.tmp");
    FailingVaultFileOps ops;
    auto removed = clean_tmp_files(vault_dir(), ops);
    ASSERT_TRUE(removed.has_value());
    // The three are "doc_1.tmp", "not an id!.tmp" and "x.y.tmp". The stem need not be a valid
    // identifier but must not be empty, and the ending is matched in lower case only.
    EXPECT_EQ(*removed, 3u);
    // The directory's picture lists it with no content.
    EXPECT_EQ(testing::names_of(testing::directory_picture(vault_dir())), ".tmp A.TMP doc_1.bak doc_1.bin folder.tmp ");
    EXPECT_TRUE(fs::is_directory(vault_dir() / "folder.tmp"));

    // A deletion that fails is not counted and the others go on.
    for (const char* name : {"a.tmp", "b.tmp"}) place_raw(name, Bytes(30, 1));
    FailingVaultFileOps failing;
    std::size_t first_remove = 0;
    {
        // Finds the number of the call to fail by counting what a listing alone costs: if it takes
        // one call, the first deletion is call 2. This holds while clean_tmp_files lists the
        // folder the same way before it deletes anything.
        FailingVaultFileOps probe;
        (void)list_backup_ids(vault_dir(), probe);
        first_remove = probe.calls().size() + 1;
    }
    failing.fail_call(first_remove);
    // Two files can be removed, "a.tmp" and "b.tmp". Which one fails depends on the listing order,
    // so only the count is checked.
    EXPECT_EQ(clean_tmp_files(vault_dir(), failing), 1u);
}

// Claims go by name, not content: "kept.bin" holds raw bytes that do not match its record and
// still stays. Only it and the first two orphans are ".bin" files with a valid identifier.
TEST_F(ReconcileTest, OrphanFilesGoUnlessANewDatabaseFoundThem) {
    record("kept", pdf_bytes(100, 1));
    for (const char* name : {"kept.bin", "orphan_1.bin", "orphan_2.bin", "UP.BIN", "a.b.bin", "orphan_3.bak",
                             "orphan_4.tmp", "notes.txt"}) {
        place_raw(name, Bytes(30, 1));
    }
    const auto sorted = [](std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };

    // A new database: every file stays, and the unclaimed ones are named and remembered.
    auto first = clean_orphan_files(db(), vault_dir(), true);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(first->removed, 0u);
    EXPECT_EQ(sorted(first->kept), (std::vector<std::string>{"orphan_1", "orphan_2"}));
    // The list is compared byte for byte: one identifier to a line, each ended by a line break.
    EXPECT_EQ(testing::read_file_bytes(vault_dir() / kKeptUnclaimedListName), testing::to_bytes("orphan_1\norphan_2\n"));

    // A later start, whose database now exists: the remembered files still stay; an orphan that
    // appeared since (a deletion that failed) goes; nothing but ".bin" files is ever touched.
    place_raw("orphan_5.bin", Bytes(30, 1));
    auto later = clean_orphan_files(db(), vault_dir(), false);
    ASSERT_TRUE(later.has_value()) << later.error();
    // The one removed is "orphan_5", which is in neither the database nor the list.
    EXPECT_EQ(later->removed, 1u);
    EXPECT_EQ(sorted(later->kept), (std::vector<std::string>{"orphan_1", "orphan_2"}));
    EXPECT_EQ(testing::names_of(testing::directory_picture(vault_dir())),
              "UP.BIN a.b.bin kept.bin notes.txt orphan_1.bin orphan_2.bin orphan_3.bak orphan_4.tmp "
              "unclaimed-kept.list ");

    // Once the remembered list cannot be read, nothing is removed.
    place_raw("orphan_6.bin", Bytes(30, 1));
    // Going on without the list would delete "orphan_1" and "orphan_2", which it exists to
    // protect, so the clean-up must stop with an error.
    FailingVaultFileOps ops;
    ops.fail_operation("read_file");
    auto unreadable = clean_orphan_files(db(), vault_dir(), false, ops);
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error().kind(), ErrorKind::Io);
    EXPECT_TRUE(has("orphan_6.bin"));

    // Without any remembered list, an existing database removes every unclaimed ".bin".
    fs::remove(vault_dir() / kKeptUnclaimedListName);
    auto cleaned = clean_orphan_files(db(), vault_dir(), false);
    ASSERT_TRUE(cleaned.has_value());
    // These are "orphan_1", "orphan_2" and "orphan_6". With nothing kept, no new list is written,
    // as the folder's names below show.
    EXPECT_EQ(cleaned->removed, 3u);
    EXPECT_TRUE(cleaned->kept.empty());
    EXPECT_EQ(testing::names_of(testing::directory_picture(vault_dir())),
              "UP.BIN a.b.bin kept.bin notes.txt orphan_3.bak orphan_4.tmp ");
}

// A start that found no database file and stopped after creating it, before its clean-up could
// remember the unclaimed files: remembered beforehand, they survive the next start, whose database
// now exists.
TEST_F(ReconcileTest, FilesRememberedBeforeANewDatabaseSurviveAStartThatStoppedEarly) {
    EXPECT_EQ(remember_vault_files_before_new_database(vault_dir() / "absent"), 0u);
    for (const char* name : {"found_1.bin", "found_2.bin", "a.b.bin", "found_3.bak", "notes.txt"}) {
        place_raw(name, Bytes(30, 1));
    }
    FailingVaultFileOps ops;
    auto remembered = remember_vault_files_before_new_database(vault_dir(), ops);
    ASSERT_TRUE(remembered.has_value()) << remembered.error();
    // Only "found_1" and "found_2" count, since "a.b" is not a valid identifier and the others are
    // not ".bin" files. The call is given no database, so it cannot ask which files are claimed.
    EXPECT_EQ(*remembered, 2u);
    EXPECT_EQ(testing::read_file_bytes(vault_dir() / kKeptUnclaimedListName), testing::to_bytes("found_1\nfound_2\n"));

    // The next start: the database exists, nothing claims the files, and they stay.
    auto cleaned = clean_orphan_files(db(), vault_dir(), false);
    ASSERT_TRUE(cleaned.has_value()) << cleaned.error();
    // The database has no records here, so without the list both files would have been deleted.
    EXPECT_EQ(cleaned->removed, 0u);
    EXPECT_TRUE(has("found_1.bin") && has("found_2.bin"));

    // Remembering again adds nothing and writes nothing.
    FailingVaultFileOps again;
    // The result counts the files remembered, not those newly added, so it is 2 again.
    EXPECT_EQ(remember_vault_files_before_new_database(vault_dir(), again), 2u);
    for (const auto& call : again.calls()) EXPECT_NE(call, "write_file");

    // A list that cannot be written is an error.
    place_raw("found_4.bin", Bytes(30, 1));
    // "found_4" is not on the list yet, which forces a write; with nothing to add, the failing
    // operation would not be reached.
    FailingVaultFileOps failing;
    failing.fail_operation("write_file");
    auto refused = remember_vault_files_before_new_database(vault_dir(), failing);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), ErrorKind::Io);
}

// Neither a missing folder nor an empty one counts as a database. A file of no bytes does, so the
// answer rests on the file being there and not on its content.
TEST(DatabaseFileExists, AsksForTheDatabaseFileOnly) {
    const testing::TempFolder folder("db-exists");
    const auto dir = folder.path() / "data";
    EXPECT_FALSE(database_file_exists(dir));
    fs::create_directories(dir);
    EXPECT_FALSE(database_file_exists(dir));
    testing::write_file_bytes(dir / "orvalin.db", Bytes{});
    EXPECT_TRUE(database_file_exists(dir));
}

}  // namespace
}  // namespace orvalin::storage
