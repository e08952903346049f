/*
 * Checks how document records, new-document inputs and associations turn into JSON and back,
 * including the exact text of each refusal, along with two helpers that build and filter
 * association lists. Most tests start from one complete record or one minimal input, change it,
 * and pass the result to a reader that returns either the value or a description of the first
 * problem. The refusal tests run tables of such changed values. Nothing here touches a database or
 * a vault, and the tests share no state, so they can run in any order.
 */
#include "storage/document_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvalin::storage {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Every optional field is set, so a round trip that loses one shows up. The two timestamps differ,
// so swapping them is noticed, and the tags are out of alphabetical order, so a reader or writer
// that sorts them is noticed too. ArrayFormHoldsEveryFieldInOrder repeats these values literally:
// change them in both places.
DocumentRecord full_record() {
    return DocumentRecord{
        .id = "doc_1",
        .case_id = "case_1",
        .original_filename = "החלטה.pdf",
        .title = "החלטה בבקשה לצו ביניים",
        .doc_type = "court_decision",
        .document_date = "2026-03-01",
        .description = "תיאור",
        .tags = {"דחוף", "b", "a"},
        .mime_type = "application/pdf",
        .size_bytes = 12345,
        .checksum_sha256 = std::string(64, 'a'),
        .search_text = "טקסט",
        .created_at = "2026-03-02T10:00:00.000Z",
        .updated_at = "2026-03-03T10:00:00.000Z",
    };
}

TEST(DocumentRecordJson, WritesFieldsInOrderAndReadsThemBack) {
    const DocumentRecord record = full_record();
    // ordered_json keeps keys in the order they were inserted, so the list collected below shows
    // the writer's own order. Plain json would sort them and hide a change.
    const ordered_json written = record;
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "caseId", "originalFilename", "title", "docType", "documentDate",
                                              "description", "tags", "mimeType", "sizeBytes", "checksumSha256",
                                              "searchText", "createdAt", "updatedAt"}));
    EXPECT_TRUE(written["sizeBytes"].is_number_integer());

    // Plain json holds its keys alphabetically, so "caseId" now comes before "id". Reading it back
    // shows that the reader finds the fields of an object by name, not by position.
    const json sorted = record;
    auto back = read_document_record(sorted);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, record);
}

TEST(DocumentRecordJson, AbsentOptionalTextsAreLeftOutAndReadBackAbsent) {
    DocumentRecord record = full_record();
    record.document_date.reset();
    record.description.reset();
    record.search_text.reset();
    const json written = record;
    EXPECT_FALSE(written.contains("documentDate"));
    EXPECT_FALSE(written.contains("description"));
    EXPECT_FALSE(written.contains("searchText"));
    // Fourteen fields less the three that were reset. The count also catches a required field lost
    // along with them.
    EXPECT_EQ(written.size(), 11u);

    auto back = read_document_record(written);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, record);

    // null reads the same as a missing key.
    json with_nulls = written;
    // The three keys were absent from the copy, so each assignment adds one whose value is null.
    // The result must equal the same record as before, with no empty text in place of an absent
    // one.
    with_nulls["documentDate"] = nullptr;
    with_nulls["description"] = nullptr;
    with_nulls["searchText"] = nullptr;
    auto from_nulls = read_document_record(with_nulls);
    ASSERT_TRUE(from_nulls.has_value()) << from_nulls.error();
    EXPECT_EQ(*from_nulls, record);
}

TEST(DocumentRecordJson, ArrayFormHoldsEveryFieldInOrder) {
    const DocumentRecord record = full_record();
    // Without keys, position alone decides the field: the order is the one the writer test lists,
    // so index 5 is documentDate and index 9 is sizeBytes. An optional field cannot be skipped
    // here, since that would shift the later ones; it keeps its place as null. Adding or moving a
    // field in the record therefore changes what an array means.
    json array = json::array({"doc_1", "case_1", "החלטה.pdf", "החלטה בבקשה לצו ביניים", "court_decision", "2026-03-01",
                              "תיאור", json::array({"דחוף", "b", "a"}), "application/pdf", 12345,
                              std::string(64, 'a'), "טקסט", "2026-03-02T10:00:00.000Z", "2026-03-03T10:00:00.000Z"});
    auto read = read_document_record(array);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, record);

    array[5] = nullptr;  // an optional field may be null in the array form
    read = read_document_record(array);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_FALSE(read->document_date.has_value());
}

// The extra values are a list, a null and a number, so a key that is not known must be passed over
// whatever type its value has.
TEST(DocumentRecordJson, UnknownKeysAreIgnoredInEveryRecord) {
    json record = full_record();
    record["extra"] = json::array({1, 2});
    EXPECT_TRUE(read_document_record(record).has_value());
    EXPECT_TRUE(read_document_association(json{{"id", "a"}, {"documentId", "d"}, {"kind", "event"},
                                               {"targetId", "t"}, {"zzz", nullptr}})
                    .has_value());
    EXPECT_TRUE(read_new_document_association_input(json{{"id", "a"}, {"kind", "k"}, {"targetId", "t"}, {"x", 1}})
                    .has_value());
}

// One row of a refusal table: the name is printed when the row fails, the value goes to the
// reader, and the expected text must equal the whole error, not just a part of it.
struct FailureCase {
    std::string name;
    json value;
    std::string expected;
};

// Goes through the record's own writer, so a field added to the record and its writer reaches the
// refusal cases without a change here.
json valid_record_json() { return full_record(); }

// Holds the eight required fields of the ten; documentDate and description are left out, so the
// unchanged value is also the smallest object that reads.
json valid_input_json() {
    return json{{"id", "doc_1"},         {"caseId", "case_1"},   {"originalFilename", "a.pdf"},
                {"title", "t"},          {"docType", "other"},   {"tags", json::array()},
                {"createdAt", "2026-01-01T00:00:00.000Z"},      {"associations", json::array()}};
}

// The base is taken by value, so the change falls on a copy and the rows of a table cannot affect
// each other. The callback gets a reference and may replace the value altogether, as the "long
// array" row does.
template <class Mutate>
json with(json base, Mutate mutate) {
    mutate(base);
    return base;
}

// Reading stops at the first problem, and the rows pin which one that is. An array holding only
// the number 1 is refused for the type of its first element, although it is also too short; two
// good texts get as far as the missing third and are refused for length 2. The size
// 10000000000000000000 is above the i64 maximum of 9223372036854775807 but fits an unsigned 64-bit
// integer, so it is still an integer and the refusal says "invalid value", not "invalid type".
TEST(DocumentRecordJson, RefusesWithTheReadersDescriptions) {
    const std::vector<FailureCase> cases = {
        {"missing title", with(valid_record_json(), [](json& j) { j.erase("title"); }), "missing field `title`"},
        {"missing tags", with(valid_record_json(), [](json& j) { j.erase("tags"); }), "missing field `tags`"},
        {"first missing in field order", with(valid_record_json(), [](json& j) {
             // caseId is the second field and updatedAt the last, so caseId is reported even
             // though it is erased second.
             j.erase("updatedAt");
             j.erase("caseId");
         }),
         "missing field `caseId`"},
        {"null required text", with(valid_record_json(), [](json& j) { j["title"] = nullptr; }),
         "invalid type: null, expected a string"},
        {"number as text", with(valid_record_json(), [](json& j) { j["id"] = 5; }),
         "invalid type: integer `5`, expected a string"},
        {"optional text as number", with(valid_record_json(), [](json& j) { j["description"] = true; }),
         "invalid type: boolean `true`, expected a string"},
        {"null tags", with(valid_record_json(), [](json& j) { j["tags"] = nullptr; }),
         "invalid type: null, expected a sequence"},
        {"tag not text", with(valid_record_json(), [](json& j) { j["tags"] = json::array({"a", 1}); }),
         "invalid type: integer `1`, expected a string"},
        {"fractional size", with(valid_record_json(), [](json& j) { j["sizeBytes"] = 1.5; }),
         "invalid type: floating point `1.5`, expected i64"},
        {"size above i64", with(valid_record_json(), [](json& j) { j["sizeBytes"] = 10000000000000000000ULL; }),
         "invalid value: integer `10000000000000000000`, expected i64"},
        {"size as text", with(valid_record_json(), [](json& j) { j["sizeBytes"] = "12"; }),
         "invalid type: string \"12\", expected i64"},
        {"record is a string", json("doc"), "invalid type: string \"doc\", expected struct DocumentRecord"},
        {"record is null", json(nullptr), "invalid type: null, expected struct DocumentRecord"},
        {"record is a number", json(3), "invalid type: integer `3`, expected struct DocumentRecord"},
        {"short array", json::array({"doc_1", "case_1"}),
         "invalid length 2, expected struct DocumentRecord with 14 elements"},
        {"empty array", json::array(), "invalid length 0, expected struct DocumentRecord with 14 elements"},
        {"long array", with(json::array(), [](json& j) {
             // The first fourteen elements all read, with null in the three optional places (5, 6
             // and 11), so the fifteenth is the only thing left to refuse.
             j = json::array({"doc_1", "case_1", "f", "t", "d", nullptr, nullptr, json::array(), "application/pdf", 1,
                              "c", nullptr, "x", "y", "extra"});
         }),
         "invalid length 15, expected fewer elements in array"},
        {"array with wrong type first", json::array({1}), "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        auto read = read_document_record(c.value);
        // A row that is wrongly accepted ends the test here, because there would be no error to
        // compare below. A row with the wrong text only fails its own check, and the remaining
        // rows still run.
        ASSERT_FALSE(read.has_value()) << c.name;
        EXPECT_EQ(read.error(), c.expected) << c.name;
    }
}

// By default nlohmann's dump() throws on text that is not valid UTF-8, so a description that
// quotes the refused value has to cope with such bytes itself. Each bad byte appears as U+FFFD,
// which is EF BF BD in UTF-8: the byte FF can never occur in UTF-8, and C3 opens a two-byte
// character that never comes.
TEST(DocumentRecordJson, ATextThatIsNotUtf8IsDescribedNotThrown) {
    json record = valid_record_json();
    record["sizeBytes"] = std::string("1\xff", 2);
    auto read = read_document_record(record);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "invalid type: string \"1\xef\xbf\xbd\", expected i64");
    EXPECT_EQ(read_document_association(json(std::string("\xc3"))).error(),
              "invalid type: string \"\xef\xbf\xbd\", expected struct DocumentAssociation");
}

// The reader checks only that a size is an integer within i64, not that it makes sense as a size.
// Code that needs a size of zero or more cannot rely on a successful read for that.
TEST(DocumentRecordJson, AcceptsNegativeSizes) {
    json record = valid_record_json();
    record["sizeBytes"] = -1;
    auto read = read_document_record(record);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->size_bytes, -1);
}

TEST(NewDocumentInputJson, ReadsObjectAndArrayForms) {
    json input = valid_input_json();
    // The two forms may be mixed within one list: the first association is an object, the second
    // an array in the order id, kind, targetId.
    input["associations"] = json::array({json{{"id", "as_1"}, {"kind", "event"}, {"targetId", "ev_1"}},
                                         json::array({"as_2", "party", "p_1"})});
    input["documentDate"] = nullptr;
    auto read = read_new_document_input(input);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->associations,
              (std::vector<NewDocumentAssociationInput>{{"as_1", "event", "ev_1"}, {"as_2", "party", "p_1"}}));
    EXPECT_FALSE(read->document_date.has_value());

    // Ten elements, with null at index 5 for the absent documentDate and "d" at index 6 for the
    // description.
    auto from_array = read_new_document_input(
        json::array({"doc_1", "case_1", "a.pdf", "t", "other", nullptr, "d", json::array({"x"}),
                     "2026-01-01T00:00:00.000Z", json::array()}));
    ASSERT_TRUE(from_array.has_value()) << from_array.error();
    EXPECT_EQ(from_array->description, "d");
    EXPECT_EQ(from_array->tags, std::vector<std::string>{"x"});
}

// A problem inside an association comes out as the association's own description, naming its
// struct or field but not its place in the list. The association without targetId gives the same
// kind of text as an input lacking one of its own fields.
TEST(NewDocumentInputJson, RefusesWithTheReadersDescriptions) {
    const std::vector<FailureCase> cases = {
        {"no tags", with(valid_input_json(), [](json& j) { j.erase("tags"); }), "missing field `tags`"},
        {"no associations", with(valid_input_json(), [](json& j) { j.erase("associations"); }),
         "missing field `associations`"},
        {"associations not a list", with(valid_input_json(), [](json& j) { j["associations"] = json::object(); }),
         "invalid type: map, expected a sequence"},
        {"association missing targetId",
         with(valid_input_json(), [](json& j) { j["associations"] = json::array({json{{"id", "a"}, {"kind", "k"}}}); }),
         "missing field `targetId`"},
        {"association short array",
         with(valid_input_json(), [](json& j) { j["associations"] = json::array({json::array({"a"})}); }),
         "invalid length 1, expected struct NewDocumentAssociationInput with 3 elements"},
        {"association is a number", with(valid_input_json(), [](json& j) { j["associations"] = json::array({7}); }),
         "invalid type: integer `7`, expected struct NewDocumentAssociationInput"},
        {"short array", json::array({"a", "b", "c"}),
         "invalid length 3, expected struct NewDocumentInput with 10 elements"},
        {"a boolean", json(false), "invalid type: boolean `false`, expected struct NewDocumentInput"},
    };
    for (const auto& c : cases) {
        auto read = read_new_document_input(c.value);
        ASSERT_FALSE(read.has_value()) << c.name;
        EXPECT_EQ(read.error(), c.expected) << c.name;
    }
}

TEST(DocumentAssociationJson, ReadsWritesAndRefuses) {
    const DocumentAssociation association{"as_1", "doc_1", "relief", "r_1"};
    const ordered_json written = association;
    // Comparing the dumped text fixes the key order as well as the values, which comparing two
    // json objects would not do.
    EXPECT_EQ(written.dump(), R"({"id":"as_1","documentId":"doc_1","kind":"relief","targetId":"r_1"})");
    auto back = read_document_association(json(association));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, association);

    // Four elements are needed. Too few are refused with the struct's name and its element count,
    // too many with a different text that names neither.
    EXPECT_EQ(read_document_association(json::array({"a", "b", "c"})).error(),
              "invalid length 3, expected struct DocumentAssociation with 4 elements");
    EXPECT_EQ(read_document_association(json::array({"a", "b", "c", "d", "e"})).error(),
              "invalid length 5, expected fewer elements in array");
    EXPECT_EQ(read_document_association(json{{"id", "a"}, {"kind", "k"}, {"targetId", "t"}}).error(),
              "missing field `documentId`");
    EXPECT_EQ(read_document_association(json(1.25)).error(),
              "invalid type: floating point `1.25`, expected struct DocumentAssociation");
}

TEST(RecordListsJson, ReadElementByElement) {
    auto records = read_document_records(json::array({valid_record_json(), valid_record_json()}));
    ASSERT_TRUE(records.has_value()) << records.error();
    EXPECT_EQ(records->size(), 2u);
    EXPECT_EQ(read_document_records(json::object()).error(), "invalid type: map, expected a sequence");
    // One bad element refuses the whole list: the valid record before it is not returned as a
    // partial result.
    EXPECT_EQ(read_document_records(json::array({valid_record_json(), 1})).error(),
              "invalid type: integer `1`, expected struct DocumentRecord");
    // Null is refused as a list, while an empty array is a valid list with nothing in it. Only
    // optional fields treat null as absent.
    EXPECT_EQ(read_document_associations(json(nullptr)).error(), "invalid type: null, expected a sequence");
    auto empty = read_document_associations(json::array());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(WrittenOnlyRecords, PickedFileAndRecoveryWarning) {
    // The size is the largest unsigned 64-bit value. Passed through a signed type on its way to
    // the JSON it would come out as -1.
    const ordered_json picked = PickedFile{"/home/u/החלטה.pdf", "החלטה.pdf", 18446744073709551615ULL};
    EXPECT_EQ(picked.dump(), R"({"path":"/home/u/החלטה.pdf","filename":"החלטה.pdf","sizeBytes":18446744073709551615})");

    const ordered_json with_case = RecoveryWarning{"doc_1", "case_1"};
    EXPECT_EQ(with_case.dump(), R"({"documentId":"doc_1","caseId":"case_1"})");
    // A missing case is written as an explicit null, unlike the optional texts of a document
    // record, whose keys are left out.
    const ordered_json without_case = RecoveryWarning{"doc_1", std::nullopt};
    EXPECT_EQ(without_case.dump(), R"({"documentId":"doc_1","caseId":null})");
}

TEST(AssociationLists, ToDocumentAssociationsSetsTheNewDocument) {
    EXPECT_TRUE(to_document_associations({}, "doc_1").empty());
    // The inputs carry no document id; the second argument supplies it for each association, while
    // ids, kinds, targets and order stay as given.
    const auto out = to_document_associations({{"a1", "event", "e1"}, {"a2", "party", "p1"}}, "doc_9");
    EXPECT_EQ(out, (std::vector<DocumentAssociation>{{"a1", "doc_9", "event", "e1"}, {"a2", "doc_9", "party", "p1"}}));
}

// The near misses are an id in other letter case ("DOC_1") and one with a trailing space ("doc_1
// "), so the comparison may neither fold case nor trim. The match after them, a5, shows that the
// search runs to the end of the list, and that the kind plays no part in it.
TEST(AssociationLists, AssociationsOfDocumentKeepsOnlyExactMatchesInOrder) {
    DocumentRecord document = full_record();
    document.id = "doc_1";
    const std::vector<DocumentAssociation> all = {
        {"a1", "doc_1", "event", "e1"},  {"a2", "doc_2", "event", "e2"}, {"a3", "DOC_1", "event", "e3"},
        {"a4", "doc_1 ", "event", "e4"}, {"a5", "doc_1", "party", "p1"},
    };
    EXPECT_EQ(associations_of_document(all, document),
              (std::vector<DocumentAssociation>{{"a1", "doc_1", "event", "e1"}, {"a5", "doc_1", "party", "p1"}}));
    document.id = "doc_3";
    EXPECT_TRUE(associations_of_document(all, document).empty());
}

}  // namespace
}  // namespace orvalin::storage
