// Replacing a stored document by another version in one step, on a real database and vault: what the
// replacement stores, what it refuses, and that no failure of a file operation or of the commit, and
// no stop of the process at any moment (a child that stops dead, then the next start's repair), ever
// leaves the document without a whole version: the old one or the new one, its record, its
// associations and its file agreeing, and no file left over.
#include "storage/intake.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "crash_simulation.h"
#include "late_commit_error.h"
#include "restore_scenario.h"
#include "storage/failing_vault_file_ops.h"
#include "storage/reconcile.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::CrashingVaultFileOps;
using testing::CrashPoint;
using testing::FailingVaultFileOps;
using testing::pdf_bytes;
using testing::record_for;
using testing::Store;
using Rows = std::vector<std::vector<std::string>>;

// What the stored document's file holds when its new version comes.
enum class Current {
    Whole,               // the document as its record describes it
    AnotherDocuments,    // the file of another document (damaged: of another size and SHA-256)
    Gone,                // no file at all
    WholeWithSameBytes,  // whole, and the new version brings the same bytes with other details
};

std::string name_of(Current current) {
    switch (current) {
        case Current::Whole: return "a whole stored file";
        case Current::AnotherDocuments: return "another document's file in its place";
        case Current::Gone: return "its file gone";
        case Current::WholeWithSameBytes: return "the same bytes with other details";
    }
    return "";
}

const std::vector<Current> kEveryCurrent = {Current::Whole, Current::AnotherDocuments, Current::Gone,
                                            Current::WholeWithSameBytes};

// A case with two documents: "doc_target", which gets a new version (another title, other bytes and
// another association), and its neighbour "doc_other", which nothing may touch.
struct Replacement {
    explicit Replacement(Current c) : current(c) {
        input = testing::sample_input("doc_target", "case_1");
        input.title = "גרסה מהגיבוי";
        input.associations = {{"as_new", "relief", "relief_1"}};
        content = current == Current::WholeWithSameBytes ? old_content : pdf_bytes(1100, 3);
    }

    Current current;
    Bytes old_content = pdf_bytes(900, 1);
    Bytes other_content = pdf_bytes(1300, 2);
    NewDocumentInput input;
    Bytes content;

    bool old_was_whole() const { return current == Current::Whole || current == Current::WholeWithSameBytes; }

    void seed(Store& store) const {
        const Database& db = store.open();
        ASSERT_TRUE(db.create_case(testing::case_json("case_1"), testing::event_json("ev_1", "case_1")).has_value());
        DocumentRecord target = record_for("doc_target", "case_1", old_content);
        target.search_text = "טקסט שחולץ";
        target.updated_at = "2026-02-03T00:00:00.000Z";
        put(store, target, old_content, {{"as_old_1", "doc_target", "event", "ev_1"}, {"as_old_2", "doc_target", "party", "p1"}});
        put(store, record_for("doc_other", "case_1", other_content), other_content,
            {{"as_other", "doc_other", "event", "ev_1"}});
        const fs::path target_file = store.vault_dir() / "doc_target.bin";
        if (current == Current::AnotherDocuments) {
            fs::copy_file(store.vault_dir() / "doc_other.bin", target_file, fs::copy_options::overwrite_existing);
        }
        if (current == Current::Gone) fs::remove(target_file);
    }

    Result<DocumentRecord> run(const Database& db, const Store& store, VaultFileOps& ops = system_vault_file_ops()) const {
        return replace_document_from_bytes(db, store.vault_dir(), store.key(), input, content, ops);
    }
    Result<DocumentRecord> run(const Store& store, VaultFileOps& ops = system_vault_file_ops()) const {
        return run(store.db(), store, ops);
    }

    // What a fresh creation from the input and the bytes stores.
    DocumentRecord expected_record() const {
        DocumentRecord d;
        d.id = "doc_target";
        d.case_id = "case_1";
        d.original_filename = "החלטה.pdf";
        d.title = "גרסה מהגיבוי";
        d.doc_type = "court_decision";
        d.document_date = "2026-03-04";
        d.tags = {"דחוף", "בקשה"};
        d.mime_type = "application/pdf";
        d.size_bytes = static_cast<std::int64_t>(content.size());
        d.checksum_sha256 = sha256_hex(content);
        d.created_at = "2026-03-05T08:09:10.000Z";
        d.updated_at = "2026-03-05T08:09:10.000Z";
        return d;
    }

private:
    static void put(const Store& store, const DocumentRecord& record, const Bytes& content,
                    const std::vector<DocumentAssociation>& associations) {
        ASSERT_TRUE(write_vault_file(store.vault_dir(), store.key(), record.id, content).has_value());
        ASSERT_TRUE(store.db().insert_document(record, associations).has_value());
    }
};

class DocumentReplacementTest : public ::testing::Test {
protected:
    fs::path folder(const std::string& name) const { return root_.path() / name; }
    testing::TempFolder root_{"document-replacement"};

    // A store seeded for the replacement, in a folder of its own.
    std::unique_ptr<Store> seeded(const std::string& name, const Replacement& replacement) {
        auto store = std::make_unique<Store>(folder(name));
        replacement.seed(*store);
        return store;
    }

    // The rows after a replacement that went through, learned from a store of its own.
    Rows new_rows(const Replacement& replacement) {
        auto probe = seeded("probe", replacement);
        EXPECT_TRUE(replacement.run(*probe).has_value());
        Rows rows = testing::database_rows(probe->db());
        probe->close();
        fs::remove_all(folder("probe"));
        return rows;
    }

    // The number of file operations of a replacement that goes through, learned from a store of its own.
    std::size_t file_operations(const Replacement& replacement) {
        auto probe = seeded("count", replacement);
        FailingVaultFileOps counting;
        EXPECT_TRUE(replacement.run(*probe, counting).has_value());
        probe->close();
        fs::remove_all(folder("count"));
        return counting.calls().size();
    }

    // After a failure or a stop and the next start's repair: the rows are the old ones or the new ones,
    // the file is the version the rows describe (for the old rows, when the old file was whole), the
    // neighbour is untouched, nothing was quarantined and no file is left over. Whether the new version
    // is in.
    bool expect_one_whole_version(const Store& store, const Replacement& replacement, const Rows& old_rows,
                                  const Rows& new_rows, const std::vector<std::string>& quarantined,
                                  const std::string& context) {
        const Rows rows = testing::database_rows(store.db());
        const bool is_new = rows == new_rows;
        EXPECT_TRUE(is_new || rows == old_rows) << context << ": the rows are neither the old nor the new version";
        EXPECT_TRUE(quarantined.empty()) << context;
        EXPECT_EQ(store.content("doc_other"), replacement.other_content) << context;
        if (is_new) {
            EXPECT_EQ(store.content("doc_target"), replacement.content) << context << ": the new record without its file";
        } else if (replacement.old_was_whole()) {
            EXPECT_EQ(store.content("doc_target"), replacement.old_content) << context << ": the old record without its file";
        }
        for (const auto& [name, bytes] : testing::directory_picture(store.vault_dir())) {
            EXPECT_TRUE(name == "doc_target.bin" || name == "doc_other.bin") << context << ": " << name << " left over";
        }
        return is_new;
    }
};

TEST_F(DocumentReplacementTest, TheRecordItsAssociationsAndItsFileChangeTogether) {
    for (const Current current : kEveryCurrent) {
        const std::string context = name_of(current);
        Replacement replacement(current);
        auto store = seeded(context, replacement);
        const auto other_rows_before = store->db().get_associations_for_document("doc_other");
        const auto other_record_before = store->db().get_document("doc_other");
        const auto target_file_before = testing::directory_picture(store->vault_dir())["doc_target.bin"];

        auto replaced = replacement.run(*store);
        ASSERT_TRUE(replaced.has_value()) << context << ": " << replaced.error();
        // What a fresh creation from the bytes stores: no extracted text, its creation its last change.
        EXPECT_EQ(*replaced, replacement.expected_record()) << context;
        EXPECT_EQ(*store->db().get_document("doc_target"), std::optional<DocumentRecord>(*replaced)) << context;
        EXPECT_EQ(*store->db().get_associations_for_document("doc_target"),
                  (std::vector<DocumentAssociation>{{"as_new", "doc_target", "relief", "relief_1"}}))
            << context;
        EXPECT_EQ(store->content("doc_target"), replacement.content) << context;
        // A file that already held these very bytes is not written again.
        if (current == Current::WholeWithSameBytes) {
            EXPECT_EQ(testing::directory_picture(store->vault_dir())["doc_target.bin"], target_file_before) << context;
        }
        // The neighbour is untouched, nothing is left over, and the next start finds nothing to settle.
        EXPECT_EQ(store->db().get_associations_for_document("doc_other"), other_rows_before) << context;
        EXPECT_EQ(store->db().get_document("doc_other"), other_record_before) << context;
        EXPECT_EQ(store->content("doc_other"), replacement.other_content) << context;
        EXPECT_EQ(testing::names_of(testing::directory_picture(store->vault_dir())), "doc_other.bin doc_target.bin ")
            << context;
        const Rows rows = testing::database_rows(store->db());
        EXPECT_TRUE(testing::start_up_repair(store->db(), *store).empty()) << context;
        EXPECT_EQ(testing::database_rows(store->db()), rows) << context;
        EXPECT_EQ(store->content("doc_target"), replacement.content) << context;
    }
}

// Everything that can be known before a file is touched is checked first; each refusal leaves the rows
// and the vault exactly as they were, and no file operation beyond looking has run.
TEST_F(DocumentReplacementTest, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(Replacement&, Store&)> change;
        AppError error;
    };
    const std::vector<Case> cases = {
        {"more bytes than the limit",
         [](Replacement& r, Store&) {
             r.content = pdf_bytes(MAX_DOCUMENT_BYTES + 1, 4);
         },
         AppError::validation("הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.")},
        {"bytes that are not a PDF",
         [](Replacement& r, Store&) { r.content = testing::to_bytes("Minutes of the hearing, not a PDF\n%%EOF\n"); },
         AppError::validation(std::string(kPdfBadSignatureMessage))},
        {"an id that cannot name a vault file", [](Replacement& r, Store&) { r.input.id = "../doc_target"; },
         AppError::validation(std::string(kInvalidDocumentIdMessage))},
        {"an id that no document has", [](Replacement& r, Store&) { r.input.id = "doc_none"; },
         AppError::not_found("המסמך לא נמצא.")},
        {"a document stored under another case", [](Replacement& r, Store&) { r.input.case_id = "case_2"; },
         AppError::validation("שדה חסר או לא תקין: caseId")},
        {"a copy left by an interrupted restore",
         [](Replacement&, Store& store) {
             fs::copy_file(store.vault_dir() / "doc_target.bin", store.vault_dir() / "doc_target.bak");
         },
         AppError::validation("נמצא גיבוי זמני של המסמך \"\u2068מסמך doc_target\u2069\" משחזור קודם שלא הושלם; "
                              "המסמך לא הוחלף כדי לא לדרוס אותו. יש להפעיל את התוכנה מחדש ולבדוק את המסמך.")},
    };
    for (const auto& c : cases) {
        Replacement replacement(Current::Whole);
        auto store = seeded(c.name, replacement);
        c.change(replacement, *store);
        const auto files_before = testing::directory_picture(store->vault_dir());
        const Rows rows_before = testing::database_rows(store->db());
        FailingVaultFileOps ops;
        auto refused = replacement.run(*store, ops);
        ASSERT_FALSE(refused.has_value()) << c.name;
        EXPECT_EQ(refused.error(), c.error) << c.name;
        EXPECT_EQ(testing::directory_picture(store->vault_dir()), files_before) << c.name;
        EXPECT_EQ(testing::database_rows(store->db()), rows_before) << c.name;
        for (const auto& call : ops.calls()) EXPECT_EQ(call, "exists") << c.name;
    }
}

// A commit that fails and rolls back: the stored version stays, its file exactly as it was.
TEST_F(DocumentReplacementTest, AFailedCommitPutsTheStoredFileBack) {
    for (const Current current : kEveryCurrent) {
        const std::string context = name_of(current);
        Replacement replacement(current);
        auto store = seeded(context, replacement);
        const auto files_before = testing::directory_picture(store->vault_dir());
        const Rows rows_before = testing::database_rows(store->db());
        store->db().with_connection([](sqlite3* conn) { sqlite3_commit_hook(conn, [](void*) { return 1; }, nullptr); });
        auto failed = replacement.run(*store);
        store->db().with_connection([](sqlite3* conn) { sqlite3_commit_hook(conn, nullptr, nullptr); });
        ASSERT_FALSE(failed.has_value()) << context;
        EXPECT_EQ(testing::database_rows(store->db()), rows_before) << context;
        if (replacement.old_was_whole()) {
            EXPECT_EQ(testing::directory_picture(store->vault_dir()), files_before) << context;
        }
        expect_one_whole_version(*store, replacement, rows_before, {}, testing::start_up_repair(store->db(), *store),
                                 context);
    }
}

// A commit that reports an error after its rows were written: the new version is stored, so it is
// answered as stored, with its file and without the copy of the old one.
TEST_F(DocumentReplacementTest, ACommitThatFailsAfterWritingKeepsTheNewVersion) {
    Replacement replacement(Current::Whole);
    auto store = seeded("late", replacement);
    testing::report_error_after_each_commit(store->db(), true);
    auto replaced = replacement.run(*store);
    testing::report_error_after_each_commit(store->db(), false);
    ASSERT_TRUE(replaced.has_value()) << replaced.error();
    EXPECT_EQ(*store->db().get_document("doc_target"), std::optional<DocumentRecord>(replacement.expected_record()));
    EXPECT_EQ(store->content("doc_target"), replacement.content);
    EXPECT_EQ(testing::names_of(testing::directory_picture(store->vault_dir())), "doc_other.bin doc_target.bin ");
}

// A failed commit after which the database cannot even be read: whether the new rows are in is unknown,
// so the staged files stay (the ".bak" matching the old record, the ".bin" the new one) and the next
// start settles them, whichever way the commit went.
TEST_F(DocumentReplacementTest, AFailedCommitThatCannotBeCheckedIsSettledByTheNextStart) {
    for (const bool committed : {true, false}) {
        const std::string context = committed ? "rows written" : "rolled back";
        Replacement replacement(Current::Whole);
        const Rows expected_new = new_rows(replacement);
        auto store = seeded(context, replacement);
        const Rows rows_before = testing::database_rows(store->db());
        testing::fail_commit_then_refuse_document_reads(store->db(), committed);
        ASSERT_FALSE(replacement.run(*store).has_value()) << context;
        EXPECT_EQ(store->content("doc_target", ".bak"), replacement.old_content) << context;
        store->close();

        store->open();
        const bool is_new = expect_one_whole_version(*store, replacement, rows_before, expected_new,
                                                     testing::start_up_repair(store->db(), *store), context);
        EXPECT_EQ(is_new, committed) << context;
    }
}

// Fault injection: the Nth file operation of the replacement fails, for every N. Whatever the result,
// one whole version is there; a failure answered as such leaves the old one.
TEST_F(DocumentReplacementTest, EveryFailingFileOperationLeavesOneWholeVersion) {
    for (const Current current : kEveryCurrent) {
        Replacement replacement(current);
        const Rows expected_new = new_rows(replacement);
        const std::size_t calls = file_operations(replacement);
        ASSERT_GE(calls, 2u) << name_of(current);
        for (std::size_t n = 1; n <= calls; ++n) {
            const std::string context = name_of(current) + ", failing call " + std::to_string(n);
            auto store = seeded("n" + std::to_string(n), replacement);
            const auto files_before = testing::directory_picture(store->vault_dir());
            const Rows rows_before = testing::database_rows(store->db());
            FailingVaultFileOps ops;
            ops.fail_call(n);
            auto result = replacement.run(*store, ops);
            const std::string failed_call = ops.calls().at(n - 1);
            if (!result) {
                EXPECT_EQ(testing::database_rows(store->db()), rows_before) << context << " (" << failed_call << ")";
                if (replacement.old_was_whole()) {
                    EXPECT_EQ(testing::directory_picture(store->vault_dir()), files_before) << context << " (" << failed_call << ")";
                }
            } else {
                // Only a look that finds nothing, a read of the old file (which is then not kept aside)
                // or the clean-up after the commit may fail without failing the replacement.
                EXPECT_TRUE(failed_call == "exists" || failed_call == "read_file" || failed_call == "remove")
                    << context << " " << failed_call;
            }
            const bool is_new = expect_one_whole_version(*store, replacement, rows_before, expected_new,
                                                         testing::start_up_repair(store->db(), *store), context);
            EXPECT_EQ(is_new, result.has_value()) << context;
            store->close();
            fs::remove_all(folder("n" + std::to_string(n)));
        }
    }
}

// Crash simulation: a child process replaces the document and stops dead just before or just after
// each of its file operations, or inside the commit; the next start's repair runs; afterwards one
// whole version is there. Every point is tried, for every state of the stored file.
TEST_F(DocumentReplacementTest, AStartAfterAReplacementThatStoppedDeadFindsOneWholeVersion) {
    std::size_t tried = 0, old_kept = 0, new_kept = 0;
    for (const Current current : kEveryCurrent) {
        Replacement replacement(current);
        const Rows expected_new = new_rows(replacement);
        const std::size_t calls = file_operations(replacement);
        // The stored data before the replacement, copied for every crash point.
        auto seeded_store = seeded("seeded", replacement);
        const Rows rows_before = testing::database_rows(seeded_store->db());
        seeded_store->close();

        for (const auto& [point, n] : testing::crash_points(calls)) {
            const std::string context = name_of(current) + ", " + testing::describe(point, n);
            Store store(folder("crash"));
            fs::copy(folder("seeded"), store.dir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            const int exit_code = testing::in_child([&] {
                const MasterKey key(store.key());
                auto db = Database::open_with_key(store.dir() / "orvalin.db", key);
                if (!db) return 3;
                if (point == CrashPoint::InsideCommit) testing::stop_inside_commit(*db);
                CrashingVaultFileOps ops(point, n);
                return replacement.run(*db, store, ops) ? 0 : 1;
            });
            ASSERT_EQ(exit_code, point == CrashPoint::Never ? 0 : testing::kCrashExitCode) << context;
            ++tried;

            store.open();
            const bool is_new = expect_one_whole_version(store, replacement, rows_before, expected_new,
                                                         testing::start_up_repair(store.db(), store), context);
            (is_new ? new_kept : old_kept) += 1;
            store.close();
            fs::remove_all(store.dir());
        }
        fs::remove_all(folder("seeded"));
    }
    std::cout << "[ crash simulation ] " << tried << " replacement crash points tried: " << old_kept
              << " ended with the old version, " << new_kept << " with the new one\n";
    EXPECT_GT(old_kept, 0u);
    EXPECT_GT(new_kept, 4u);
}

}  // namespace
}  // namespace orvalin::storage
