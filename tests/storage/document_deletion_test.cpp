// Deleting a case or all data removes the deleted documents' restore copies with their vault files:
// with no record left, the start-up repair could never settle such a copy and would report it at
// every start.
#include <gtest/gtest.h>

#include "document_vault_fixture.h"
#include "storage/reconcile.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using testing::pdf_bytes;

class DocumentDeletionTest : public testing::DocumentVaultTest {
protected:
    void SetUp() override {
        DocumentVaultTest::SetUp();
        ASSERT_TRUE(db().create_case(testing::case_json("c1"), testing::event_json("e1", "c1")).has_value());
        ASSERT_TRUE(db().create_case(testing::case_json("c2"), testing::event_json("e2", "c2")).has_value());
        for (const auto& [id, case_id] : {std::pair{"d1", "c1"}, std::pair{"d2", "c2"}}) {
            const auto content = pdf_bytes(300, id[1]);
            put_document(testing::record_for(id, case_id, content), content);
            // A copy an interrupted restore left behind.
            fs::copy_file(vault_dir() / (std::string(id) + ".bin"), vault_dir() / (std::string(id) + ".bak"));
        }
    }
};

TEST_F(DocumentDeletionTest, DeletingACaseRemovesItsDocumentsCopiesButNoOtherCaseFiles) {
    ASSERT_TRUE(delete_case_with_files(db(), vault_dir(), "c1").has_value());
    EXPECT_EQ(testing::names_of(testing::directory_picture(vault_dir())), "d2.bak d2.bin ");
    // Nothing is left for the next start to report.
    auto verdicts = reconcile_backups(db(), vault_dir(), key());
    ASSERT_TRUE(verdicts.has_value());
    EXPECT_EQ(*verdicts, (std::vector<BackupVerdict>{{"d2", ReconcileOutcome::Redundant}}));
}

TEST_F(DocumentDeletionTest, DeletingAllDataRemovesEveryCopy) {
    ASSERT_TRUE(delete_all_data_with_files(db(), vault_dir()).has_value());
    EXPECT_TRUE(testing::directory_picture(vault_dir()).empty());
}

}  // namespace
}  // namespace orvalin::storage
