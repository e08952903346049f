#include "storage/restore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "late_commit_error.h"
#include "restore_scenario.h"
#include "storage/failing_vault_file_ops.h"
#include "storage/reconcile.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FailingVaultFileOps;
using testing::pdf_bytes;
using testing::RestoreScenario;
using testing::Store;

using Rows = std::vector<std::vector<std::string>>;

class RestoreTest : public ::testing::Test {
protected:
    fs::path folder(const std::string& name) const { return root_.path() / name; }
    testing::TempFolder root_{"restore"};

    // A seeded store with pictures of its files and rows.
    struct Seeded {
        std::unique_ptr<Store> store;
        std::map<std::string, Bytes> files_before;
        Rows rows_before;
    };
    Seeded seeded(const std::string& name, const RestoreScenario& scenario) {
        Seeded s{std::make_unique<Store>(folder(name)), {}, {}};
        scenario.seed(*s.store);
        s.files_before = testing::directory_picture(s.store->vault_dir());
        s.rows_before = testing::database_rows(s.store->db());
        return s;
    }
    // The vault and the rows are exactly as they were.
    void expect_untouched(const Seeded& s, const std::string& context) {
        EXPECT_EQ(testing::directory_picture(s.store->vault_dir()), s.files_before)
            << context << ": " << testing::names_of(testing::directory_picture(s.store->vault_dir()));
        EXPECT_EQ(testing::database_rows(s.store->db()), s.rows_before) << context;
    }
    // The restore's result is in place: the new rows and exactly the new files.
    void expect_restored(const Store& store, const RestoreScenario& scenario, const Rows& new_rows,
                         const std::string& context) {
        EXPECT_EQ(testing::database_rows(store.db()), new_rows) << context;
        std::string names;
        for (const auto& [id, content] : scenario.new_contents) {
            EXPECT_EQ(store.content(id), content) << context << ": " << id;
            names += id + ".bin ";
        }
        EXPECT_EQ(testing::names_of(testing::directory_picture(store.vault_dir())), names) << context;
    }
};

TEST_F(RestoreTest, ReplacesRowsAndFilesAndLeavesNoCopiesBehind) {
    RestoreScenario scenario;
    auto s = seeded("store", scenario);
    auto restored = scenario.run(*s.store);
    ASSERT_TRUE(restored.has_value()) << restored.error();

    const Rows rows = testing::database_rows(s.store->db());
    expect_restored(*s.store, scenario, rows, "restore");
    // Cases, events and documents of the backup; the old ones are gone.
    auto ids = s.store->db().all_document_ids();
    std::sort(ids->begin(), ids->end());
    EXPECT_EQ(*ids, (std::vector<std::string>{"doc_new_1", "doc_new_2", "doc_replaced", "doc_same"}));
    EXPECT_FALSE(s.store->db().get_case("case_old")->has_value());
    EXPECT_TRUE(s.store->db().get_case("case_new_2")->has_value());
    // An association of an incoming document is stored; one of no incoming document is not.
    EXPECT_EQ(*s.store->db().get_associations_for_document("doc_new_1"),
              (std::vector<DocumentAssociation>{{"as_new_1", "doc_new_1", "event", "ev_new_1"}}));
    EXPECT_TRUE(s.store->db().get_associations_for_document("doc_nobody")->empty());
    EXPECT_TRUE(s.store->db().get_associations_for_document("doc_same")->empty());
}

// A copy that an interrupted earlier restore left of a document that this restore removes goes with
// the document; the copies of documents that stay are never touched (the restore refuses them).
TEST_F(RestoreTest, ACopyLeftOfADocumentThatIsGoneGoesWithIt) {
    RestoreScenario scenario;
    auto s = seeded("store", scenario);
    fs::copy_file(s.store->vault_dir() / "doc_gone.bin", s.store->vault_dir() / "doc_gone.bak");
    auto restored = scenario.run(*s.store);
    ASSERT_TRUE(restored.has_value()) << restored.error();
    expect_restored(*s.store, scenario, testing::database_rows(s.store->db()), "copy of a gone document");
    auto reconciled = reconcile_backups(s.store->db(), s.store->vault_dir(), s.store->key());
    ASSERT_TRUE(reconciled.has_value());
    EXPECT_TRUE(reconciled->empty());
}

TEST_F(RestoreTest, AnEmptyBackupRemovesEveryDocumentAndItsFile) {
    RestoreScenario scenario;
    auto s = seeded("store", scenario);
    auto restored = replace_all_with_files(s.store->db(), s.store->vault_dir(), s.store->key(), {}, {}, {}, {}, {});
    ASSERT_TRUE(restored.has_value()) << restored.error();
    EXPECT_TRUE(testing::database_rows(s.store->db()).empty());
    EXPECT_TRUE(testing::directory_picture(s.store->vault_dir()).empty());
}

TEST_F(RestoreTest, TotalSizeLimitCountsEveryEntryOfTheMap) {
    RestoreScenario scenario;
    auto s = seeded("store", scenario);
    FileBytesByDocumentId files;
    files["not_a_document"] = Bytes(MAX_TOTAL_BACKUP_DOCUMENT_BYTES + 1, 0);
    auto refused = replace_all_with_files(s.store->db(), s.store->vault_dir(), s.store->key(), {}, {}, {}, {}, files);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(),
              AppError::validation("נפח המסמכים בגיבוי (50 מ״ב) חורג מהמגבלה הכוללת המותרת (50 מ״ב)."));
    expect_untouched(s, "one byte over");

    // Exactly at the limit: accepted, and an entry of no document is otherwise ignored.
    files["not_a_document"].pop_back();
    auto accepted = replace_all_with_files(s.store->db(), s.store->vault_dir(), s.store->key(), {}, {}, {}, {}, files);
    ASSERT_TRUE(accepted.has_value()) << accepted.error();
    EXPECT_TRUE(testing::directory_picture(s.store->vault_dir()).empty());
}

// Everything that can be known before a file is touched is checked first; each refusal leaves the
// vault and the rows exactly as they were, and no file operation beyond looking has run.
TEST_F(RestoreTest, RefusalsBeforeAnyFileIsTouched) {
    struct Case {
        const char* name;
        std::function<void(RestoreScenario&, Store&)> change;
        AppError error;
    };
    const std::vector<Case> cases = {
        {"a document without bytes, after two that replace stored files",
         [](RestoreScenario& r, Store&) {
             r.documents.push_back(testing::record_for("doc_missing", "case_new_1", pdf_bytes(100, 9)));
         },
         AppError::validation("חסר תוכן קובץ עבור מסמך doc_missing")},
        {"an identifier the vault cannot name",
         [](RestoreScenario& r, Store&) {
             r.new_contents["../doc"] = pdf_bytes(100, 9);
             r.documents.push_back(testing::record_for("../doc", "case_new_1", pdf_bytes(100, 9)));
         },
         AppError::validation("מזהה מסמך לא תקין.")},
        {"the same identifier twice",
         [](RestoreScenario& r, Store&) { r.documents.push_back(r.documents.front()); },
         AppError::validation("המסמך doc_replaced מופיע בגיבוי יותר מפעם אחת; השחזור בוטל ודבר לא שונה.")},
        {"bytes that do not match the recorded size",
         [](RestoreScenario& r, Store&) { r.documents[2].size_bytes += 1; },
         AppError::validation("תוכן הקובץ של מסמך doc_same אינו תואם את הגודל או את טביעת האצבע (SHA-256) הרשומים לו; "
                              "השחזור בוטל ודבר לא שונה.")},
        {"bytes that do not match the recorded checksum",
         [](RestoreScenario& r, Store&) { r.new_contents["doc_new_2"][100] ^= 1; },
         AppError::validation("תוכן הקובץ של מסמך doc_new_2 אינו תואם את הגודל או את טביעת האצבע (SHA-256) הרשומים לו; "
                              "השחזור בוטל ודבר לא שונה.")},
        {"a copy left by an interrupted restore",
         [](RestoreScenario&, Store& store) {
             fs::copy_file(store.vault_dir() / "doc_same.bin", store.vault_dir() / "doc_same.bak");
         },
         AppError::validation("נמצא גיבוי זמני של מסמך doc_same משחזור קודם שלא הושלם; השחזור בוטל כדי לא "
                              "לדרוס אותו. יש להפעיל את התוכנה מחדש ולבדוק את המסמך לפני שחזור נוסף.")},
    };
    for (const auto& c : cases) {
        RestoreScenario scenario;
        auto s = seeded(c.name, scenario);
        c.change(scenario, *s.store);
        s.files_before = testing::directory_picture(s.store->vault_dir());
        FailingVaultFileOps ops;
        auto refused = scenario.run(*s.store, ops);
        ASSERT_FALSE(refused.has_value()) << c.name;
        EXPECT_EQ(refused.error(), c.error) << c.name;
        expect_untouched(s, c.name);
        for (const auto& call : ops.calls()) EXPECT_EQ(call, "exists") << c.name;
    }
}

TEST_F(RestoreTest, ADatabaseFailureUndoesTheStagedFiles) {
    RestoreScenario scenario;
    auto s = seeded("store", scenario);
    scenario.cases.push_back({{"id", "case_without_date"}});
    auto refused = scenario.run(*s.store);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AppError::validation("שדה חסר או לא תקין: createdAt"));
    expect_untouched(s, "database failure");
}

// A commit that reports an error after the new rows were written: the database holds the backup's
// documents, so the vault must hold their files, not the previous ones. The error is still reported.
TEST_F(RestoreTest, ACommitThatFailsAfterWritingLeavesTheFilesOfTheRowsItWrote) {
    RestoreScenario scenario;
    auto s = seeded("store", scenario);
    testing::report_error_after_each_commit(s.store->db(), true);
    auto reported = scenario.run(*s.store);
    testing::report_error_after_each_commit(s.store->db(), false);
    ASSERT_FALSE(reported.has_value());
    EXPECT_EQ(reported.error().kind(), ErrorKind::DatabaseError);
    expect_restored(*s.store, scenario, testing::database_rows(s.store->db()), "late commit error");
    EXPECT_NE(testing::database_rows(s.store->db()), s.rows_before);

    // The next start finds nothing to settle or remove.
    auto reconciled = reconcile_backups(s.store->db(), s.store->vault_dir(), s.store->key());
    ASSERT_TRUE(reconciled.has_value());
    EXPECT_TRUE(reconciled->empty());
    EXPECT_EQ(clean_orphan_files(s.store->db(), s.store->vault_dir(), false)->removed, 0u);
}

// A failed commit after which the database cannot even be read: whether the new rows are in is
// unknown, so the staged files stay as they are (each ".bak" matching the previous rows, each ".bin"
// the new ones) and the next start settles them, whichever way the commit went.
TEST_F(RestoreTest, AFailedCommitThatCannotBeCheckedIsSettledByTheNextStart) {
    for (const bool committed : {true, false}) {
        const std::string context = committed ? "rows written" : "rolled back";
        RestoreScenario scenario;
        Rows new_rows;
        {
            auto probe = seeded(context + " probe", scenario);
            ASSERT_TRUE(scenario.run(*probe.store).has_value());
            new_rows = testing::database_rows(probe.store->db());
        }
        auto s = seeded(context, scenario);
        // The commit fails (after writing its rows, or rolling them back), and from then on the
        // documents cannot be read on this connection.
        testing::fail_commit_then_refuse_document_reads(s.store->db(), committed);
        ASSERT_FALSE(scenario.run(*s.store).has_value()) << context;
        EXPECT_TRUE(s.store->content("doc_replaced", ".bak").has_value()) << context;
        s.store->close();

        // The next start.
        s.store->open();
        auto reconciled = reconcile_backups(s.store->db(), s.store->vault_dir(), s.store->key());
        ASSERT_TRUE(reconciled.has_value()) << context;
        EXPECT_EQ(reconciled->size(), 2u) << context;
        for (const auto& [id, outcome] : *reconciled) {
            // The unchanged document's new ".bin" holds the same content under a fresh nonce.
            const bool bin_matches = committed || id == "doc_same";
            EXPECT_EQ(outcome, bin_matches ? ReconcileOutcome::Redundant : ReconcileOutcome::Restored)
                << context << ": " << id;
        }
        ASSERT_TRUE(clean_tmp_files(s.store->vault_dir()).has_value());
        ASSERT_TRUE(clean_orphan_files(s.store->db(), s.store->vault_dir(), false).has_value());
        if (committed) {
            expect_restored(*s.store, scenario, new_rows, context);
        } else {
            EXPECT_EQ(testing::database_rows(s.store->db()), s.rows_before) << context;
            std::string names;
            for (const auto& [id, content] : scenario.old_contents) {
                EXPECT_EQ(s.store->content(id), content) << context << ": " << id;
                names += id + ".bin ";
            }
            EXPECT_EQ(testing::names_of(testing::directory_picture(s.store->vault_dir())), names) << context;
        }
    }
}

TEST_F(RestoreTest, DeletingStagedBackupsSkipsEntriesWithoutOneAndIgnoresFailures) {
    Store store(folder("store"));
    fs::create_directories(store.vault_dir());
    for (const char* name : {"a.bak", "b.bak", "c.bak"}) testing::write_file_bytes(store.vault_dir() / name, Bytes{1});
    FailingVaultFileOps ops;
    ops.fail_call(1);
    delete_staged_backups(store.vault_dir(), {{"a", true}, {"b", false}, {"c", true}, {"d", true}}, ops);
    EXPECT_EQ(ops.calls().size(), 3u);
    EXPECT_EQ(testing::names_of(testing::directory_picture(store.vault_dir())), "a.bak b.bak ");
}

// Fault injection: the Nth file operation of the restore fails, for every N. A failure before the
// commit leaves the vault and the rows exactly as they were; after the commit the restore has
// happened, and whatever a failed clean-up left is settled by the next start.
TEST_F(RestoreTest, EveryFailingFileOperationLeavesTheOldDataOrTheNewData) {
    RestoreScenario scenario;
    Rows new_rows;
    std::size_t calls = 0;
    {
        auto s = seeded("probe", scenario);
        FailingVaultFileOps counting;
        ASSERT_TRUE(scenario.run(*s.store, counting).has_value());
        calls = counting.calls().size();
        new_rows = testing::database_rows(s.store->db());
    }
    ASSERT_GT(calls, 20u);

    std::size_t failed = 0, succeeded = 0;
    for (std::size_t n = 1; n <= calls; ++n) {
        const std::string context = "failing call " + std::to_string(n);
        auto s = seeded("n" + std::to_string(n), scenario);
        FailingVaultFileOps ops;
        ops.fail_call(n);
        auto result = scenario.run(*s.store, ops);
        const std::string failed_call = ops.calls().at(n - 1);
        if (!result) {
            ++failed;
            expect_untouched(s, context + " (" + failed_call + ")");
        } else {
            ++succeeded;
            // Only a look-up, or the clean-up after the commit, may fail without failing the restore.
            EXPECT_TRUE(failed_call == "exists" || failed_call == "remove") << context << " " << failed_call;
            auto reconciled = reconcile_backups(s.store->db(), s.store->vault_dir(), s.store->key());
            ASSERT_TRUE(reconciled.has_value());
            for (const auto& [id, outcome] : *reconciled) EXPECT_EQ(outcome, ReconcileOutcome::Redundant) << context;
            ASSERT_TRUE(clean_tmp_files(s.store->vault_dir()).has_value());
            ASSERT_TRUE(clean_orphan_files(s.store->db(), s.store->vault_dir(), false).has_value());
            expect_restored(*s.store, scenario, new_rows, context);
        }
        s.store->close();
        fs::remove_all(folder("n" + std::to_string(n)));
    }
    std::cout << "[ fault injection ] " << calls << " failing calls tried: " << failed << " refused with the data "
              << "untouched, " << succeeded << " completed\n";
    EXPECT_GT(failed, succeeded);
}

}  // namespace
}  // namespace orvalin::storage
