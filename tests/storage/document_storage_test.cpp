/*
 * Checks how document records and their associations are stored, edited, replaced, listed and
 * deleted through the database object that the fixture hands out as db(). Calls are judged twice:
 * by the result or error they return, and by raw SQL reads through rows() and count(), which show
 * what the tables really hold. Many cases provoke a failure part way and then compare the tables
 * with their earlier content, since a write must take effect whole or not at all. A second fixture
 * fills the four tables first and covers the replacement of the entire data set.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "storage/test_database.h"

namespace orvalin::storage {
namespace {

using nlohmann::json;
using testing::DatabaseTest;
using testing::sample_document;
using Rows = std::vector<std::vector<std::string>>;

using DocumentStorageTest = DatabaseTest;

// Sets the three optional fields that sample_document leaves unset, so a test can tell a column
// that is cleared from one that never had a value. The Hebrew texts also put non-ASCII bytes
// through storage.
DocumentRecord full_document(const std::string& id, const std::string& case_id) {
    DocumentRecord d = sample_document(id, case_id);
    d.document_date = "2026-02-01";
    d.description = "תיאור";
    d.search_text = "טקסט מחולץ";
    return d;
}

// A read gives a result wrapped around an optional: the outer layer tells whether the query
// worked, the inner one whether the row exists. That is why records are reached with a double
// dereference, and why an unknown id is a success holding nothing.
TEST_F(DocumentStorageTest, RoundTripWithAndWithoutOptionalTexts) {
    const DocumentRecord bare = sample_document("d1", "c1");
    const DocumentRecord full = full_document("d2", "c1");
    ASSERT_TRUE(db().insert_document(bare, {}).has_value());
    ASSERT_TRUE(db().insert_document(full, {}).has_value());

    auto read_bare = db().get_document("d1");
    ASSERT_TRUE(read_bare.has_value()) << read_bare.error();
    ASSERT_TRUE(read_bare->has_value());
    EXPECT_EQ(**read_bare, bare);
    EXPECT_EQ(**db().get_document("d2"), full);
    // Unset optionals must be stored as SQL NULL, not as empty strings. Tags are kept as one JSON
    // array in their given order, so "b" stays before "a", and Hebrew is written unescaped.
    EXPECT_EQ(rows("SELECT document_date, description, search_text, tags FROM documents WHERE id = 'd1'"),
              (Rows{{"<null>", "<null>", "<null>", R"(["דחוף","b","a"])"}}));

    auto unknown = db().get_document("nothing");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_FALSE(unknown->has_value());
}

// The record and the associations of a stored document change in one transaction; a document of no
// row, or of another case, changes nothing; another document's associations are never touched.
TEST_F(DocumentStorageTest, ReplacingADocumentSwapsItsRowAndItsAssociationsOnly) {
    // The old row has all optional fields set while its replacement has none, so the later
    // comparison also proves that omitted values are cleared rather than kept from the old row.
    ASSERT_TRUE(db().insert_document(full_document("d1", "c1"), {{"a1", "d1", "event", "e1"}, {"a2", "d1", "party", "p1"}})
                    .has_value());
    ASSERT_TRUE(db().insert_document(sample_document("d2", "c1"), {{"a3", "d2", "event", "e1"}}).has_value());
    DocumentRecord version = sample_document("d1", "c1");
    version.title = "גרסה אחרת";
    version.checksum_sha256 = std::string(64, 'a');
    // The association names "ignored" as its document but is stored under d1: the id of the record
    // being written decides, not the one in the association.
    ASSERT_TRUE(db().replace_document(version, {{"a9", "ignored", "relief", "r1"}}).has_value());
    EXPECT_EQ(**db().get_document("d1"), version);
    EXPECT_EQ(rows("SELECT id, document_id, kind, target_id FROM document_associations ORDER BY id"),
              (Rows{{"a3", "d2", "event", "e1"}, {"a9", "d1", "relief", "r1"}}));

    // Both tables are captured after the successful replacement, so the three refused calls below
    // can be checked together against one known state.
    const Rows before = rows("SELECT * FROM documents ORDER BY id");
    const Rows links_before = rows("SELECT * FROM document_associations ORDER BY id");
    DocumentRecord elsewhere = version;
    elsewhere.case_id = "c2";
    // The row d1 exists, but under c1. A differing case is reported as an invalid caseId, distinct
    // from the not-found error that an unknown document id gives.
    EXPECT_EQ(db().replace_document(elsewhere, {}).error(), AppError::validation("שדה חסר או לא תקין: caseId"));
    EXPECT_EQ(db().replace_document(sample_document("d_none", "c1"), {}).error(), AppError::not_found("המסמך לא נמצא."));
    // An association id another document holds fails the whole transaction.
    EXPECT_FALSE(db().replace_document(version, {{"a3", "d1", "event", "e2"}}).has_value());
    EXPECT_EQ(rows("SELECT * FROM documents ORDER BY id"), before);
    EXPECT_EQ(rows("SELECT * FROM document_associations ORDER BY id"), links_before);
}

// Tags that cannot be understood must not make a document unreadable: the record still loads, with
// an empty tag list.
TEST_F(DocumentStorageTest, StoredTagsThatAreNotAListOfTextsReadAsNone) {
    ASSERT_TRUE(db().insert_document(sample_document("d1", "c1"), {}).has_value());
    // Covers an empty array, text that is not JSON, an object, an array of numbers and a bare JSON
    // string. The last three parse correctly, so checking for valid JSON alone would not be
    // enough.
    for (const std::string tags : {"[]", "not json", "{\"a\":1}", "[1,2]", "\"x\""}) {
        exec("UPDATE documents SET tags = '" + tags + "' WHERE id = 'd1'");
        auto read = db().get_document("d1");
        ASSERT_TRUE(read.has_value() && read->has_value()) << tags;
        EXPECT_TRUE((*read)->tags.empty()) << tags;
    }
}

// Damaged values in required columns are treated more strictly than damaged tags: the read fails
// with a database error, so a caller cannot mistake a broken row for a missing one.
TEST_F(DocumentStorageTest, ARowThatCannotBeReadIsAnErrorNotAbsence) {
    ASSERT_TRUE(db().insert_document(sample_document("d1", "c1"), {}).has_value());
    ASSERT_TRUE(db().insert_document(sample_document("d2", "c1"), {}).has_value());
    // SQLite stores a value of another type in an ordinary column when it cannot convert it, so a
    // blob stays a blob in title and 'many' stays text in size_bytes. The mismatch only shows when
    // the row is read.
    exec("UPDATE documents SET title = X'00ff' WHERE id = 'd1'");
    exec("UPDATE documents SET size_bytes = 'many' WHERE id = 'd2'");

    auto blob_title = db().get_document("d1");
    ASSERT_FALSE(blob_title.has_value());
    // The index counts result columns from zero, so title must stay the fourth column read.
    // Reordering the columns of the query changes this message.
    EXPECT_EQ(blob_title.error(), AppError::database("Invalid column type Blob at index: 3, name: title"));
    auto text_size = db().get_document("d2");
    ASSERT_FALSE(text_size.has_value());
    EXPECT_EQ(text_size.error().kind(), ErrorKind::DatabaseError);
    EXPECT_NE(text_size.error().message().find("size_bytes"), std::string::npos);
    // One unreadable row fails the whole list; it is not skipped, which would hide a document from
    // the caller.
    EXPECT_EQ(db().list_documents_for_case("c1").error().kind(), ErrorKind::DatabaseError);

    exec("DROP TABLE document_associations");
    exec("DROP TABLE documents");
    auto gone = db().get_document("d1");
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error(), AppError::database("no such table: documents"));
}

// Both associations carry a wrong document id, one foreign and one empty, and both must end up
// under d1. Nothing may be filed under "someone-else".
TEST_F(DocumentStorageTest, AssociationsAreStoredUnderTheirDocument) {
    ASSERT_TRUE(db().insert_document(sample_document("d1", "c1"),
                                     {{"a1", "someone-else", "event", "e1"}, {"a2", "", "party", "p1"}})
                    .has_value());
    auto associations = db().get_associations_for_document("d1");
    ASSERT_TRUE(associations.has_value());
    // Sorted by id before comparing, so the test does not depend on the order in which the query
    // returns associations.
    std::sort(associations->begin(), associations->end(), [](auto& a, auto& b) { return a.id < b.id; });
    EXPECT_EQ(*associations, (std::vector<DocumentAssociation>{{"a1", "d1", "event", "e1"}, {"a2", "d1", "party", "p1"}}));
    EXPECT_TRUE(db().get_associations_for_document("someone-else")->empty());
}

TEST_F(DocumentStorageTest, InsertIsAllOrNothing) {
    ASSERT_TRUE(db().insert_document(sample_document("d1", "c1"), {{"a1", "d1", "event", "e1"}}).has_value());
    // The document d2 is new and acceptable in itself; only its association id a1 is taken. The
    // table check at the end shows that d2 was not left behind without its association.
    auto duplicate_association = db().insert_document(sample_document("d2", "c1"), {{"a1", "d2", "event", "e2"}});
    ASSERT_FALSE(duplicate_association.has_value());
    EXPECT_EQ(duplicate_association.error(), AppError::database("UNIQUE constraint failed: document_associations.id"));
    auto duplicate_document = db().insert_document(sample_document("d1", "c1"), {});
    EXPECT_EQ(duplicate_document.error(), AppError::database("UNIQUE constraint failed: documents.id"));
    EXPECT_EQ(rows("SELECT id FROM documents"), (Rows{{"d1"}}));
    EXPECT_EQ(rows("SELECT id, document_id FROM document_associations"), (Rows{{"a1", "d1"}}));
}

// The edited record differs from the stored one in nearly every field. Title, type, date,
// description, tags, search text and update time are taken over; case, file name, MIME type, size,
// checksum and creation time keep their stored values.
TEST_F(DocumentStorageTest, EditingChangesOnlyTheEditableColumnsAndReplacesAssociations) {
    ASSERT_TRUE(db().insert_document(full_document("d1", "c1"),
                                     {{"a1", "d1", "event", "e1"}, {"a2", "d1", "relief", "r1"}})
                    .has_value());
    // A foreign case id is no error here, unlike in replace_document: it is ignored and the
    // document stays in c1.
    DocumentRecord edited = sample_document("d1", "other-case");
    edited.original_filename = "renamed.pdf";
    edited.title = "כותרת חדשה";
    edited.doc_type = "pleading";
    edited.document_date.reset();
    edited.description = "חדש";
    edited.tags = {"z"};
    edited.mime_type = "text/plain";
    edited.size_bytes = 1;
    edited.checksum_sha256 = "changed";
    edited.search_text.reset();
    edited.created_at = "2000-01-01T00:00:00.000Z";
    edited.updated_at = "2026-05-05T05:05:05.000Z";
    // The id a2 is used again with target r9 instead of r1. This works only if the old
    // associations no longer hold their ids when the new ones are written; otherwise the unique id
    // would refuse it.
    ASSERT_TRUE(db().update_document_metadata(edited, {{"a3", "ignored", "party", "p1"}, {"a2", "d1", "relief", "r9"}})
                    .has_value());

    // Built from the original record with only the editable fields copied over, so a change to any
    // other column makes the comparison fail.
    DocumentRecord expected = full_document("d1", "c1");
    expected.title = edited.title;
    expected.doc_type = edited.doc_type;
    expected.document_date.reset();
    expected.description = edited.description;
    expected.tags = edited.tags;
    expected.search_text.reset();
    expected.updated_at = edited.updated_at;
    EXPECT_EQ(**db().get_document("d1"), expected);
    EXPECT_EQ(rows("SELECT id, document_id, kind, target_id FROM document_associations ORDER BY id"),
              (Rows{{"a2", "d1", "relief", "r9"}, {"a3", "d1", "party", "p1"}}));

    // An empty list means that the document has no associations any more, not that the present
    // ones should be kept.
    ASSERT_TRUE(db().update_document_metadata(edited, {}).has_value());
    EXPECT_EQ(count("document_associations"), 0u);
}

TEST_F(DocumentStorageTest, EditingAMissingDocumentIsNotFoundAndChangesNothing) {
    ASSERT_TRUE(db().insert_document(sample_document("d1", "c1"), {{"a1", "d1", "event", "e1"}}).has_value());
    // The association a9 must not be stored either, as it would belong to a document that does not
    // exist.
    auto result = db().update_document_metadata(sample_document("missing", "c1"), {{"a9", "missing", "event", "e"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), AppError::not_found("המסמך המבוקש לעריכה לא נמצא."));
    EXPECT_EQ(rows("SELECT id FROM document_associations"), (Rows{{"a1"}}));

    // A failure after the row was changed rolls the change back with the associations.
    DocumentRecord edited = sample_document("d1", "c1");
    edited.title = "לא יישמר";
    // The two new associations share the id b1, so the first can be written and the second fails.
    // By then the title may be changed and a1 removed, and both must come back.
    auto duplicate = db().update_document_metadata(edited, {{"b1", "d1", "event", "e"}, {"b1", "d1", "event", "f"}});
    ASSERT_FALSE(duplicate.has_value());
    EXPECT_EQ(duplicate.error(), AppError::database("UNIQUE constraint failed: document_associations.id"));
    EXPECT_EQ((*db().get_document("d1"))->title, sample_document("d1", "c1").title);
    EXPECT_EQ(rows("SELECT id FROM document_associations"), (Rows{{"a1"}}));
}

TEST_F(DocumentStorageTest, DeletingADocumentTakesItsAssociations) {
    ASSERT_TRUE(db().insert_document(sample_document("d1", "c1"), {{"a1", "d1", "event", "e1"}}).has_value());
    ASSERT_TRUE(db().insert_document(sample_document("d2", "c1"), {{"a2", "d2", "event", "e1"}}).has_value());
    // Deleting an id that is not there counts as success, so repeating a delete does no harm.
    EXPECT_TRUE(db().delete_document("unknown").has_value());
    ASSERT_TRUE(db().delete_document("d1").has_value());
    EXPECT_EQ(rows("SELECT id FROM documents"), (Rows{{"d2"}}));
    EXPECT_EQ(rows("SELECT id FROM document_associations"), (Rows{{"a2"}}));
}

// The documents are inserted as older, newer, middle, and the list must come back newest first by
// created_at. That order matches neither insertion, its reverse, nor the alphabet, so it cannot
// come out right by chance.
TEST_F(DocumentStorageTest, ListsByCase) {
    DocumentRecord older = sample_document("older", "c1");
    older.created_at = "2026-01-01T00:00:00.000Z";
    DocumentRecord newer = sample_document("newer", "c1");
    newer.created_at = "2026-03-01T00:00:00.000Z";
    DocumentRecord middle = sample_document("middle", "c1");
    middle.created_at = "2026-02-01T00:00:00.000Z";
    ASSERT_TRUE(db().insert_document(older, {{"a1", "", "event", "e1"}}).has_value());
    ASSERT_TRUE(db().insert_document(newer, {{"a2", "", "event", "e2"}}).has_value());
    ASSERT_TRUE(db().insert_document(middle, {}).has_value());
    ASSERT_TRUE(db().insert_document(sample_document("elsewhere", "c2"), {{"a3", "", "event", "e3"}}).has_value());

    auto listed = db().list_documents_for_case("c1");
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, (std::vector<DocumentRecord>{newer, middle, older}));

    auto associations = db().get_associations_for_case("c1");
    ASSERT_TRUE(associations.has_value());
    std::sort(associations->begin(), associations->end(), [](auto& a, auto& b) { return a.id < b.id; });
    EXPECT_EQ(*associations,
              (std::vector<DocumentAssociation>{{"a1", "older", "event", "e1"}, {"a2", "newer", "event", "e2"}}));

    auto ids = db().document_ids_for_case("c1");
    ASSERT_TRUE(ids.has_value());
    std::sort(ids->begin(), ids->end());
    EXPECT_EQ(*ids, (std::vector<std::string>{"middle", "newer", "older"}));
    auto all = db().all_document_ids();
    ASSERT_TRUE(all.has_value());
    // Counts the three documents of c1 plus the one in c2, as this query is not limited to a case.
    EXPECT_EQ(all->size(), 4u);
    EXPECT_TRUE(db().list_documents_for_case("none")->empty());
}

// Seeds one case, event, document and association under "old" ids and keeps a snapshot of them.
// The new data uses other ids, so leftovers and losses both show up.
class ReplaceAllDataFullTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the seeding below already uses db(). A failed
        // assertion here ends the set-up, and googletest then skips the test body, so no test
        // compares against an empty snapshot.
        DatabaseTest::SetUp();
        ASSERT_TRUE(db().create_case(json{{"id", "old"}, {"createdAt", "t"}},
                                     json{{"id", "old_e"}, {"caseId", "old"}, {"recordedAt", "t"}})
                        .has_value());
        ASSERT_TRUE(db().insert_document(sample_document("old_d", "old"), {{"old_a", "old_d", "event", "old_e"}})
                        .has_value());
        before_ = everything();
    }

    // Puts the four tables into one result of three columns, with a label telling the tables
    // apart. Ordering by label and id makes two snapshots comparable. Only the title of a document
    // and the owner of an association are included, so changes to their other columns go unnoticed
    // here.
    Rows everything() {
        return rows(
            "SELECT 'case', id, data FROM cases UNION ALL SELECT 'event', id, data FROM events "
            "UNION ALL SELECT 'document', id, title FROM documents "
            "UNION ALL SELECT 'association', id, document_id FROM document_associations ORDER BY 1, 2");
    }

    std::vector<json> new_cases() const { return {json{{"id", "n1"}, {"createdAt", "t"}}}; }
    std::vector<json> new_events() const { return {json{{"id", "n_e"}, {"caseId", "n1"}, {"recordedAt", "t"}}}; }

    Rows before_;
};

// Groups are matched to documents by exact id. The second group for n_d1 is dropped, "N_D2" does
// not match n_d2 because case counts, and the group for "nobody" is skipped without an error. Only
// x1 and x2 remain, both under n_d1, even though x2 named another document.
TEST_F(ReplaceAllDataFullTest, ReplacesEveryTableAndGroupsAssociationsByDocument) {
    const std::vector<DocumentRecord> documents = {sample_document("n_d1", "n1"), sample_document("n_d2", "n1"),
                                                   sample_document("n_d3", "n1")};
    const std::vector<DocumentAssociationGroup> groups = {
        {"n_d1", {{"x1", "n_d1", "event", "n_e"}, {"x2", "whatever", "party", "p"}}},
        {"n_d1", {{"ignored", "n_d1", "event", "n_e"}}},  // only the first group of a document counts
        {"N_D2", {{"case-differs", "N_D2", "event", "n_e"}}},
        {"nobody", {{"orphan", "nobody", "event", "n_e"}}},
    };
    ASSERT_TRUE(db().replace_all_data_full(new_cases(), new_events(), documents, groups).has_value());
    EXPECT_EQ(rows("SELECT id FROM cases"), (Rows{{"n1"}}));
    EXPECT_EQ(rows("SELECT id FROM events"), (Rows{{"n_e"}}));
    EXPECT_EQ(rows("SELECT id FROM documents ORDER BY id"), (Rows{{"n_d1"}, {"n_d2"}, {"n_d3"}}));
    EXPECT_EQ(rows("SELECT id, document_id FROM document_associations ORDER BY id"),
              (Rows{{"x1", "n_d1"}, {"x2", "n_d1"}}));
}

// Provokes failures of four kinds: an invalid event, a duplicate document id, a refused insert and
// a failed commit. The old rows must survive each of them, and every step relies on the one before
// having restored them.
TEST_F(ReplaceAllDataFullTest, AnyFailureLeavesEveryTableAsItWas) {
    json no_recorded = new_events()[0];
    no_recorded.erase("recordedAt");
    auto invalid = db().replace_all_data_full(new_cases(), {no_recorded}, {}, {});
    EXPECT_EQ(invalid.error(), AppError::validation("שדה חסר או לא תקין: recordedAt"));
    EXPECT_EQ(everything(), before_);

    auto duplicate = db().replace_all_data_full(new_cases(), new_events(),
                                                {sample_document("same", "n1"), sample_document("same", "n1")}, {});
    EXPECT_EQ(duplicate.error(), AppError::database("UNIQUE constraint failed: documents.id"));
    EXPECT_EQ(everything(), before_);

    // Lets n_d1 through and refuses n_d2, so the failure can strike with the documents half
    // written. ABORT undoes only the failing statement, so the earlier changes return only if the
    // whole transaction is rolled back.
    exec("CREATE TEMP TRIGGER refuse_doc BEFORE INSERT ON documents WHEN NEW.id = 'n_d2' "
         "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    auto refused = db().replace_all_data_full(new_cases(), new_events(),
                                              {sample_document("n_d1", "n1"), sample_document("n_d2", "n1")}, {});
    EXPECT_EQ(refused.error(), AppError::database("refused by trigger"));
    exec("DROP TRIGGER refuse_doc");
    EXPECT_EQ(everything(), before_);

    // Here the data itself is acceptable and only the commit fails, so the call must report that
    // failure and still leave the old rows in place.
    fail_commits(true);
    EXPECT_FALSE(db().replace_all_data_full(new_cases(), new_events(), {sample_document("n_d1", "n1")}, {}).has_value());
    fail_commits(false);
    EXPECT_EQ(everything(), before_);
}

// Quotes appear in the document id, case id, title and association fields. If one of these were
// pasted into a statement, its quote would end the literal and the rest would run as SQL. Each
// value must instead come back unchanged and still find its row in reads, the update and the
// delete.
TEST_F(DocumentStorageTest, ValuesNeverBecomeSqlText) {
    DocumentRecord d = full_document("it's'); DROP TABLE documents; --", "c'1");
    d.title = "'; DELETE FROM documents; --";
    ASSERT_TRUE(db().insert_document(d, {{"a'1", "", "ev'", "t'"}}).has_value());
    EXPECT_EQ(**db().get_document(d.id), d);
    EXPECT_EQ(db().list_documents_for_case("c'1")->size(), 1u);
    EXPECT_EQ(db().get_associations_for_case("c'1")->size(), 1u);
    ASSERT_TRUE(db().update_document_metadata(d, {}).has_value());
    ASSERT_TRUE(db().delete_document(d.id).has_value());
    // The count also shows that the documents table still exists, as the DROP TABLE inside the id
    // stayed plain text.
    EXPECT_EQ(count("documents"), 0u);
}

}  // namespace
}  // namespace orvalin::storage
