// A stored document's bytes handed out only when they are the ones its record describes, on a real
// vault; and the name by which the messages call the document.
#include "storage/document_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "storage/document_vault_fixture.h"
#include "storage/failing_vault_file_ops.h"
#include "storage/late_commit_error.h"

namespace orvalin::storage {
namespace {

using testing::Bytes;
using testing::FailingVaultFileOps;
using testing::record_for;

class DocumentFileTest : public testing::DocumentVaultTest {};

TEST_F(DocumentFileTest, TheNameIsTheTitleIsolatedInItsOwnDirection) {
    struct Case {
        std::string title;
        std::string original_filename;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"החלטה בבקשה", "x.pdf", "\"\u2068החלטה בבקשה\u2069\""},
        {"Decision (final).", "x.pdf", "\"\u2068Decision (final).\u2069\""},
        // Without a title, the file's name; without either, the id.
        {"", "תגובה.pdf", "\"\u2068תגובה.pdf\u2069\""},
        {"  ", "", "\"\u2068doc_1\u2069\""},
        // A mark inside the title that opens or closes a direction would reach past the isolate: dropped.
        {"a\u2069b\u202Ec\u2066d\u202Ae", "x.pdf", "\"\u2068abcde\u2069\""},
    };
    for (const auto& c : cases) {
        DocumentRecord record = testing::sample_document("doc_1", "case_1");
        record.title = c.title;
        record.original_filename = c.original_filename;
        EXPECT_EQ(quoted_document_name(record), c.expected) << c.title;
    }
}

TEST_F(DocumentFileTest, AFileThatCannotBeReadIsNamedAndNotFound) {
    const Bytes content = testing::pdf_bytes(500, 3);
    DocumentRecord record = record_for("doc_1", "case_1", content);
    record.title = "כתב עתירה";
    put_document(record, content);

    auto sound = read_document_file(vault_dir(), key(), record);
    ASSERT_TRUE(sound) << sound.error();
    EXPECT_EQ(*sound, content);

    // The file is there, but the system refuses to read it.
    FailingVaultFileOps ops;
    ops.fail_operation("read_file");
    EXPECT_EQ(read_document_file(vault_dir(), key(), record, ops).error(),
              AppError::not_found("הקובץ של המסמך \"\u2068כתב עתירה\u2069\" לא נמצא בכספת המקומית."));

    // An id that cannot name a vault file never reaches the disk.
    record.id = "../doc_1";
    ops.reset();
    EXPECT_EQ(read_document_file(vault_dir(), key(), record, ops).error(),
              AppError::validation(std::string(kInvalidDocumentIdMessage)));
    EXPECT_TRUE(ops.calls().empty());
}

TEST_F(DocumentFileTest, AFileThatDoesNotDecryptIsNamedAsDamaged) {
    const Bytes content = testing::pdf_bytes(700, 4);
    DocumentRecord record = record_for("doc_1", "case_1", content);
    put_document(record, content);
    std::array<std::uint8_t, 32> other{};
    other.fill(7);
    auto read = read_document_file(vault_dir(), VaultKeyBytes(other), record);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::DecryptionFailed);
    EXPECT_EQ(read.error().message(),
              "פענוח הקובץ של המסמך \"\u2068מסמך doc_1\u2069\" נכשל - הקובץ בכספת המקומית עלול להיות פגום או שהמפתח "
              "שגוי.");
}

// The check of stored documents' files reads each file through the same check and keeps no byte: the
// sound ones are passed over, and a failure that says nothing about a file ends the whole check rather
// than calling a sound document damaged.
TEST_F(DocumentFileTest, CheckingFilesNamesTheDamagedOnesAndFailsWhenTheRecordsCannotBeRead) {
    const Bytes sound = testing::pdf_bytes(600, 1);
    const Bytes gone = testing::pdf_bytes(650, 2);
    put_document(record_for("doc_sound", "case_1", sound), sound);
    put_document(record_for("doc_gone", "case_1", gone), gone);
    std::filesystem::remove(vault_dir() / "doc_gone.bin");

    auto checked = check_document_files(db(), vault_dir(), key(), {"doc_sound", "doc_gone", "doc_none"});
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_EQ(*checked, (std::vector<DamagedDocumentFile>{
                            {"doc_gone", AppError::not_found("הקובץ של המסמך \"\u2068מסמך doc_gone\u2069\" לא נמצא בכספת המקומית.")}}));

    db().with_connection([](sqlite3* conn) { sqlite3_set_authorizer(conn, testing::refuse_document_reads, nullptr); });
    auto refused = check_document_files(db(), vault_dir(), key(), {"doc_sound"});
    db().with_connection([](sqlite3* conn) { sqlite3_set_authorizer(conn, nullptr, nullptr); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::DatabaseError);
}

}  // namespace
}  // namespace orvalin::storage
