/*
 * Exercises storing, reading, voiding, importing, replacing and deleting cases and events in an
 * encrypted database file, with the rows and the vault files both checked. A test writes through
 * db(), then compares what the read methods return with what raw SQL sees through rows() and
 * count(). Damage and refusals are set up behind the API's back, with exec() or with
 * fail_commits(), which has to be switched off again before the next write that should succeed.
 * The record builders give equal JSON for equal arguments, so a test can rebuild an expected
 * record instead of keeping the one it stored.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "storage/failing_vault_file_ops.h"
#include "storage/test_database.h"
#include "storage/vault.h"

namespace orvalin::storage {
namespace {

using nlohmann::json;
using testing::DatabaseTest;

// The id is also put into the title, so two cases made with different ids differ in more than
// their key. The default createdAt is shared, so a test about order has to pass its own.
json make_case(const std::string& id, const std::string& created_at = "2026-01-10T08:00:00.000Z") {
    return json{{"id", id},
                {"createdAt", created_at},
                {"title", "עתירה מנהלית " + id},
                {"procedureType", "administrative_petition"},
                {"parties", json::array({json{{"role", "petitioner"}, {"name", "א"}}})}};
}

// The payload holds nested objects, a null and members named out of alphabetical order, so a
// comparison with dump() covers nesting and sorting too. The status starts as active, which lets
// voiding show as a change.
json make_event(const std::string& id, const std::string& case_id, const std::string& recorded_at = "2026-01-10T09:00:00.000Z") {
    return json{{"id", id},
                {"caseId", case_id},
                {"recordedAt", recorded_at},
                {"type", "filing"},
                {"status", "active"},
                {"payload", json{{"zeta", 1}, {"alpha", json{{"b", true}, {"a", nullptr}}}}}};
}

// Builds the validation error the database is expected to give for a key member. The same text
// serves for a member that is absent, null or of the wrong type, and for an id or caseId refused
// because of another case, so tests compare whole errors with it.
AppError missing(const std::string& key) { return AppError::validation("שדה חסר או לא תקין: " + key); }

using CaseStorageTest = DatabaseTest;

// Pins the exact stored text, not just an equal value: a change of spacing, member order or
// escaping fails here even when the records still read back equal.
TEST_F(CaseStorageTest, CaseAndEventRoundTripAsCompactSortedJson) {
    // The members are deliberately unsorted at both levels. Sorting goes by the bytes of the
    // names: "Z" (0x5A) comes before "createdAt" (0x63), and the Hebrew key, whose first UTF-8
    // byte is 0xD7, comes last. Arrays keep their order, so z stays [1, {...}] while the object
    // inside it is sorted.
    const json the_case = json::parse(R"({"title":"עתירה","id":"case_1","createdAt":"2026-01-10T08:00:00.000Z",
        "nested":{"z":[1,{"y":2,"b":1}],"a":"x"},"unknownMember":1.5,"א":"hebrew key","Z":0})");
    const json event = json::parse(R"({"status":"active","recordedAt":"2026-01-10T09:00:00.000Z","id":"ev_1",
        "caseId":"case_1","type":"filing","payload":{"b":1,"a":2}})");
    ASSERT_TRUE(db().create_case(the_case, event).has_value());

    // The id and created_at columns repeat members of the record, while data keeps the whole
    // record, including members the storage has no column for.
    EXPECT_EQ(rows("SELECT id, created_at, data FROM cases"),
              (std::vector<std::vector<std::string>>{
                  {"case_1", "2026-01-10T08:00:00.000Z",
                   R"({"Z":0,"createdAt":"2026-01-10T08:00:00.000Z","id":"case_1","nested":{"a":"x","z":[1,{"b":1,"y":2}]},"title":"עתירה","unknownMember":1.5,"א":"hebrew key"})"}}));
    EXPECT_EQ(rows("SELECT id, case_id, recorded_at, data FROM events"),
              (std::vector<std::vector<std::string>>{
                  {"ev_1", "case_1", "2026-01-10T09:00:00.000Z",
                   R"({"caseId":"case_1","id":"ev_1","payload":{"a":2,"b":1},"recordedAt":"2026-01-10T09:00:00.000Z","status":"active","type":"filing"})"}}));

    auto read = db().get_case("case_1");
    // Two layers are checked before the double dereference: the outer one says whether the read
    // worked, the inner one whether the case exists.
    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, the_case);
    auto events = db().get_events_for_case("case_1");
    ASSERT_TRUE(events.has_value()) << events.error();
    EXPECT_EQ(*events, std::vector<json>{event});
}

TEST_F(CaseStorageTest, NothingOfTheRecordsReachesTheDiskInTheClear) {
    // The id serves as a second probe because it is stored in columns of its own as well as inside
    // the record's text.
    json the_case = make_case("case_plaintext_probe");
    the_case["title"] = "PLAINTEXT-PROBE-TITLE";
    ASSERT_TRUE(db().create_case(the_case, make_event("event_plaintext_probe", "case_plaintext_probe")).has_value());
    db_.reset();  // close the connection: the write-ahead log is checkpointed into the file
    // Every entry of the directory is searched, not only the database file, so text left in a side
    // file such as a journal would be found as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("PLAINTEXT-PROBE"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find("case_plaintext_probe"), std::string::npos) << entry.path();
    }
    // Reading the case back with the key shows that the record really was in the file, so the
    // searches above did not pass merely because nothing had been written.
    auto reopened = Database::open_with_key(dir_ / "orvalin.db", key_);
    ASSERT_TRUE(reopened.has_value()) << reopened.error();
    EXPECT_EQ(**reopened->get_case("case_plaintext_probe"), the_case);
}

TEST_F(CaseStorageTest, ListsCasesNewestFirst) {
    auto empty = db().list_cases();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    // update_case also creates a case that is not stored yet. The insertion order jan, mar, feb is
    // neither ascending nor descending by date, so the expected mar, feb, jan can't come from the
    // order of insertion.
    ASSERT_TRUE(db().update_case(make_case("jan", "2026-01-15T10:00:00.000Z")).has_value());
    ASSERT_TRUE(db().update_case(make_case("mar", "2026-03-02T10:00:00.000Z")).has_value());
    ASSERT_TRUE(db().update_case(make_case("feb", "2026-02-20T10:00:00.000Z")).has_value());
    auto listed = db().list_cases();
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_EQ((*listed)[0]["id"], "mar");
    EXPECT_EQ((*listed)[1]["id"], "feb");
    EXPECT_EQ((*listed)[2]["id"], "jan");
}

TEST_F(CaseStorageTest, AStoredTextThatIsNotJsonFailsTheWholeRead) {
    ASSERT_TRUE(db().create_case(make_case("c1"), make_event("e1", "c1")).has_value());
    ASSERT_TRUE(db().update_case(make_case("c2")).has_value());
    // Only c2 is damaged and c1 stays readable: the list must fail as a whole rather than quietly
    // return c1 alone, which would look like a case had vanished.
    exec("UPDATE cases SET data = '{not json' WHERE id = 'c2'");
    exec("UPDATE events SET data = 'nope' WHERE id = 'e1'");
    auto listed = db().list_cases();
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().kind(), ErrorKind::DatabaseError);
    EXPECT_EQ(db().get_case("c2").error().kind(), ErrorKind::DatabaseError);
    EXPECT_EQ(db().get_events_for_case("c1").error().kind(), ErrorKind::DatabaseError);
    // Voiding changes a member inside the stored record, so it has to read that text first and
    // fails on it like the reads do.
    EXPECT_EQ(db().void_event("e1").error().kind(), ErrorKind::DatabaseError);
}

TEST_F(CaseStorageTest, AFailedReadIsAnErrorNotAbsence) {
    auto unknown = db().get_case("nobody");
    // An unknown id is a successful read with an empty optional, and voiding an unknown event
    // succeeds too. Callers can therefore take an error to mean that the database failed, never
    // that the record is absent.
    ASSERT_TRUE(unknown.has_value());
    EXPECT_FALSE(unknown->has_value());
    EXPECT_TRUE(db().void_event("nobody").has_value());

    // With the tables renamed, the statements themselves can't run. The expected errors carry
    // SQLite's own message unchanged.
    exec("ALTER TABLE events RENAME TO events_gone");
    exec("ALTER TABLE cases RENAME TO cases_gone");
    auto get = db().get_case("c1");
    ASSERT_FALSE(get.has_value());
    EXPECT_EQ(get.error(), AppError::database("no such table: cases"));
    auto voided = db().void_event("e1");
    ASSERT_FALSE(voided.has_value());
    EXPECT_EQ(voided.error(), AppError::database("no such table: events"));
}

TEST_F(CaseStorageTest, KeyMembersAreCheckedBeforeTheDatabaseIsTouched) {
    struct Case {
        std::string name;
        json case_record;
        json event;
        AppError expected;
    };
    // The records below start from valid ones and are spoiled in one member each, so the error can
    // name only that member.
    json no_created = make_case("c1");
    no_created.erase("createdAt");
    json numeric_id = make_case("c1");
    numeric_id["id"] = 5;
    json null_case_id = make_event("e1", "c1");
    null_case_id["caseId"] = nullptr;
    json no_recorded = make_event("e1", "c1");
    no_recorded.erase("recordedAt");
    // Numbers and nulls are refused, not converted to text. An array and a null have no members at
    // all, so the error names id, the first key looked for. The last three rows pair a valid case
    // with a bad event: the case must not be stored on its own.
    const std::vector<Case> cases = {
        {"case without createdAt", no_created, make_event("e1", "c1"), missing("createdAt")},
        {"case id a number", numeric_id, make_event("e1", "c1"), missing("id")},
        {"case an array", json::array({"c1"}), make_event("e1", "c1"), missing("id")},
        {"event caseId null", make_case("c1"), null_case_id, missing("caseId")},
        {"event without recordedAt", make_case("c1"), no_recorded, missing("recordedAt")},
        {"event null", make_case("c1"), json(nullptr), missing("id")},
    };
    for (const auto& c : cases) {
        auto created = db().create_case(c.case_record, c.event);
        ASSERT_FALSE(created.has_value()) << c.name;
        EXPECT_EQ(created.error(), c.expected) << c.name;
    }
    EXPECT_EQ(db().update_case(no_created).error(), missing("createdAt"));
    EXPECT_EQ(db().add_event(no_recorded).error(), missing("recordedAt"));
    EXPECT_EQ(db().update_event(null_case_id).error(), missing("caseId"));
    // The case is checked even when the bundle brings no events.
    EXPECT_EQ(db().import_case_bundle(numeric_id, {}).error(), missing("id"));
    // No refused call, whether it failed on the case or on the event, has left a row behind.
    EXPECT_EQ(count("cases"), 0u);
    EXPECT_EQ(count("events"), 0u);

    // An empty text is a text.
    json empty_id = make_case("");
    EXPECT_TRUE(db().update_case(empty_id).has_value());
}

TEST_F(CaseStorageTest, ARecordTheJsonWriterCannotWriteIsAValidationError) {
    json bad = make_case("c1");
    // The bytes 0xFF and 0xFE never occur in UTF-8, and nlohmann's dump() throws on such a string
    // by default. The exception has to come back as an error result instead of leaving
    // update_case.
    bad["title"] = std::string("\xff\xfe", 2);  // not UTF-8
    auto result = db().update_case(bad);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::Validation);
    // Only a fragment is compared, since the rest of the message is the JSON library's wording and
    // names details such as the byte's position.
    EXPECT_NE(result.error().message().find("invalid UTF-8"), std::string::npos) << result.error();
    EXPECT_EQ(count("cases"), 0u);
}

TEST_F(CaseStorageTest, CreateCaseIsOneTransaction) {
    ASSERT_TRUE(db().create_case(make_case("c1"), make_event("e1", "c1")).has_value());
    // The case c2 is fine by itself and only the event's id is taken. The count staying at 1 shows
    // that the case row was undone together with the failed event.
    auto duplicate_event = db().create_case(make_case("c2"), make_event("e1", "c2"));
    ASSERT_FALSE(duplicate_event.has_value());
    EXPECT_EQ(duplicate_event.error(), AppError::database("UNIQUE constraint failed: events.id"));
    EXPECT_EQ(count("cases"), 1u);

    // The reverse: the event e9 is new, but its case exists, so the event must not be stored
    // either.
    auto duplicate_case = db().create_case(make_case("c1"), make_event("e9", "c1"));
    ASSERT_FALSE(duplicate_case.has_value());
    EXPECT_EQ(duplicate_case.error(), AppError::database("UNIQUE constraint failed: cases.id"));
    EXPECT_EQ(count("events"), 1u);

    // The event keeps the caseId of its own record.
    ASSERT_TRUE(db().create_case(make_case("c3"), make_event("e3", "elsewhere")).has_value());
    EXPECT_EQ(rows("SELECT case_id FROM events WHERE id = 'e3'"), (std::vector<std::vector<std::string>>{{"elsewhere"}}));

    fail_commits(true);
    EXPECT_FALSE(db().create_case(make_case("c4"), make_event("e4", "c4")).has_value());
    fail_commits(false);
    // The rows left are c1 and c3, with e1 and e3. Nothing of c4 or e4 remains, although both
    // inserts were valid and only the commit failed.
    EXPECT_EQ(count("cases"), 2u);
    EXPECT_EQ(count("events"), 2u);
}

TEST_F(CaseStorageTest, UpsertsCreateOrReplace) {
    ASSERT_TRUE(db().update_case(make_case("c1", "2026-01-01T00:00:00.000Z")).has_value());
    // Both createdAt and the title change, so the created_at column and the record's text must be
    // replaced together. If only the text were updated, the list would sort by the old date.
    json changed = make_case("c1", "2026-02-02T00:00:00.000Z");
    changed["title"] = "שונה";
    ASSERT_TRUE(db().update_case(changed).has_value());
    EXPECT_EQ(count("cases"), 1u);
    EXPECT_EQ(rows("SELECT created_at FROM cases"), (std::vector<std::vector<std::string>>{{"2026-02-02T00:00:00.000Z"}}));
    EXPECT_EQ(**db().get_case("c1"), changed);

    ASSERT_TRUE(db().update_event(make_event("e1", "c1", "2026-01-01T00:00:00.000Z")).has_value());
    // As with the case, a new recordedAt shows that the column follows the record on a
    // replacement.
    json changed_event = make_event("e1", "c1", "2026-03-03T00:00:00.000Z");
    changed_event["type"] = "court_order";
    ASSERT_TRUE(db().update_event(changed_event).has_value());
    EXPECT_EQ(rows("SELECT case_id, recorded_at FROM events"),
              (std::vector<std::vector<std::string>>{{"c1", "2026-03-03T00:00:00.000Z"}}));
    EXPECT_EQ(*db().get_events_for_case("c1"), std::vector<json>{changed_event});
}

// No write takes an event from the case that holds it: a bundle whose event names another case or
// carries the id of another case's event, an update that would move an event, and the plain inserts
// with a taken id are all refused, and the other case reads back exactly as it was.
TEST_F(CaseStorageTest, NoWriteTakesAnEventFromAnotherCase) {
    ASSERT_TRUE(db().create_case(make_case("victim"), make_event("v1", "victim")).has_value());
    // A second event with a status other than the default makes any overwrite by a fresh record
    // visible.
    json v2 = make_event("v2", "victim", "2026-01-11T09:00:00.000Z");
    v2["status"] = "voided";
    ASSERT_TRUE(db().add_event(v2).has_value());
    ASSERT_TRUE(db().create_case(make_case("mine", "2026-01-12T08:00:00.000Z"), make_event("m1", "mine")).has_value());
    const auto victim_case = db().get_case("victim");
    const auto victim_events = db().get_events_for_case("victim");
    ASSERT_TRUE(victim_case.has_value() && victim_events.has_value());
    // One query takes in cases, events and the list cache. The cache's revision is included
    // because a write to a case's rows changes it, so even a touch that leaves the records equal
    // would show. The coalesce calls matter because joining text with NULL gives NULL, which would
    // hide the other part. ORDER BY applies to the whole union, so two snapshots differ only when
    // their content does.
    const std::string everything =
        "SELECT 'case', id, created_at, data FROM cases UNION ALL "
        "SELECT 'event', id, case_id, recorded_at || data FROM events UNION ALL "
        "SELECT 'list', case_id, revision, coalesce(stamp, '') || coalesce(summary, '') FROM case_list_cache "
        "ORDER BY 1, 2";
    const auto before = rows(everything);

    json victim_event_for_newcomer = make_event("v1", "newcomer");
    victim_event_for_newcomer["type"] = "crafted";
    json v2_for_mine = v2;
    v2_for_mine["caseId"] = "mine";
    // The checked writes report a taken id or a foreign caseId as validation errors on that
    // member, while the plain inserts leave the refusal to the table's unique constraint and give
    // a database error.
    const AppError taken_id = missing("id");
    const AppError other_case = missing("caseId");
    const AppError unique = AppError::database("UNIQUE constraint failed: events.id");
    struct Write {
        std::string name;
        std::function<Result<void>()> write;
        AppError expected;
    };
    // In three of the bundles a valid event comes before the refused one, so the case and that
    // event must be undone or never written. The bundle with both faults, v1 naming victim,
    // expects the caseId error: the case is judged before the id.
    const std::vector<Write> writes = {
        {"a new case's bundle with the id of another case's event",
         [&] { return db().import_case_bundle(make_case("newcomer"), {make_event("n1", "newcomer"), victim_event_for_newcomer}); },
         taken_id},
        {"a bundle whose event names another case",
         [&] { return db().import_case_bundle(make_case("newcomer"), {make_event("n1", "newcomer"), make_event("n2", "victim")}); },
         other_case},
        {"a bundle whose event names another case and carries that case's event id",
         [&] { return db().import_case_bundle(make_case("newcomer"), {make_event("v1", "victim")}); },
         other_case},
        {"a stored case's bundle with the id of another case's event",
         [&] { return db().import_case_bundle(make_case("mine", "2026-01-12T08:00:00.000Z"), {make_event("m2", "mine"), v2_for_mine}); },
         taken_id},
        {"an update that would move an event", [&] { return db().update_event(v2_for_mine); }, taken_id},
        {"an added event with the id of another case's event", [&] { return db().add_event(v2_for_mine); }, unique},
        {"a new case whose first event has the id of another case's event",
         [&] { return db().create_case(make_case("newcomer"), victim_event_for_newcomer); },
         unique},
    };
    // The writes run one after another on the same data. That works only because each must leave
    // it unchanged, so the snapshot taken once serves for all of them.
    for (const auto& w : writes) {
        auto result = w.write();
        ASSERT_FALSE(result.has_value()) << w.name;
        EXPECT_EQ(result.error(), w.expected) << w.name;
        EXPECT_EQ(rows(everything), before) << w.name;
        EXPECT_EQ(db().get_case("victim"), victim_case) << w.name;
        EXPECT_EQ(db().get_events_for_case("victim"), victim_events) << w.name;
    }

    // The rule is about the case an event belongs to, not about ids already stored: the case's own
    // events are still replaced by a bundle or an update.
    json v2_again = v2;
    // The stored v2 is voided and this one is active, so the final comparison shows that the event
    // really was replaced.
    v2_again["status"] = "active";
    ASSERT_TRUE(db().import_case_bundle(*victim_case.value(), {v2_again}).has_value());
    ASSERT_TRUE(db().update_event(v2_again).has_value());
    EXPECT_EQ(rows("SELECT data FROM events WHERE id = 'v2'"), (std::vector<std::vector<std::string>>{{v2_again.dump()}}));
}

// Unlike update_event, add_event never replaces, not even an event of the same case. The stored
// record must still be the first one.
TEST_F(CaseStorageTest, AddEventRefusesAnExistingId) {
    ASSERT_TRUE(db().add_event(make_event("e1", "c1")).has_value());
    json other = make_event("e1", "c1");
    other["type"] = "other";
    auto result = db().add_event(other);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), AppError::database("UNIQUE constraint failed: events.id"));
    EXPECT_EQ(*db().get_events_for_case("c1"), std::vector<json>{make_event("e1", "c1")});
}

TEST_F(CaseStorageTest, VoidingSetsOnlyTheStatus) {
    json without_status = make_event("e1", "c1");
    // Without a status in the record, voiding has to add the member and not merely change it.
    without_status.erase("status");
    ASSERT_TRUE(db().add_event(without_status).has_value());
    ASSERT_TRUE(db().add_event(make_event("e2", "c1")).has_value());
    const auto columns_before = rows("SELECT id, case_id, recorded_at FROM events ORDER BY id");

    ASSERT_TRUE(db().void_event("e1").has_value());
    ASSERT_TRUE(db().void_event("e2").has_value());
    // Voiding a voided event succeeds and changes nothing, so a repeated call is harmless.
    ASSERT_TRUE(db().void_event("e2").has_value());

    json expected1 = without_status;
    expected1["status"] = "voided";
    json expected2 = make_event("e2", "c1");
    expected2["status"] = "voided";
    // Comparing the full text shows that every other member was kept; the query after it does the
    // same for the columns.
    EXPECT_EQ(rows("SELECT data FROM events ORDER BY id"),
              (std::vector<std::vector<std::string>>{{expected1.dump()}, {expected2.dump()}}));
    EXPECT_EQ(rows("SELECT id, case_id, recorded_at FROM events ORDER BY id"), columns_before);
}

TEST_F(CaseStorageTest, DeletingCascadesToEventsDocumentsAndAssociations) {
    ASSERT_TRUE(db().create_case(make_case("c1"), make_event("e1", "c1")).has_value());
    ASSERT_TRUE(db().add_event(make_event("e2", "c1")).has_value());
    ASSERT_TRUE(db().create_case(make_case("c2"), make_event("e3", "c2")).has_value());
    const DocumentRecord d1 = testing::sample_document("d1", "c1");
    const DocumentRecord d2 = testing::sample_document("d2", "c2");
    // Each case gets one document, and each document one association that points to an event of
    // its case, so every table has one row that must go with c1 and one that must stay with c2.
    ASSERT_TRUE(db().insert_document(d1, {{"a1", "d1", "event", "e1"}}).has_value());
    ASSERT_TRUE(db().insert_document(d2, {{"a2", "d2", "event", "e3"}}).has_value());

    // Deleting an id that isn't stored is a success, as with voiding.
    EXPECT_TRUE(db().delete_event("unknown").has_value());
    EXPECT_TRUE(db().delete_case("unknown").has_value());
    ASSERT_TRUE(db().delete_event("e2").has_value());
    EXPECT_EQ(count("events"), 2u);

    ASSERT_TRUE(db().delete_case("c1").has_value());
    EXPECT_EQ(rows("SELECT id FROM cases"), (std::vector<std::vector<std::string>>{{"c2"}}));
    EXPECT_EQ(rows("SELECT id FROM events"), (std::vector<std::vector<std::string>>{{"e3"}}));
    EXPECT_EQ(rows("SELECT id FROM documents"), (std::vector<std::vector<std::string>>{{"d2"}}));
    EXPECT_EQ(rows("SELECT id FROM document_associations"), (std::vector<std::vector<std::string>>{{"a2"}}));

    // A failing commit leaves everything in place.
    fail_commits(true);
    EXPECT_FALSE(db().delete_case("c2").has_value());
    EXPECT_FALSE(db().delete_all_data().has_value());
    fail_commits(false);
    // One row in each of the four tables: c2, e3, d2 and a2. Both failed deletions span all these
    // tables, so a partial rollback would give a smaller sum.
    EXPECT_EQ(count("cases") + count("events") + count("documents") + count("document_associations"), 4u);

    ASSERT_TRUE(db().delete_all_data().has_value());
    EXPECT_EQ(count("cases") + count("events") + count("documents") + count("document_associations"), 0u);
}

TEST_F(CaseStorageTest, ImportKeepsOtherEventsAndReplacesSameIds) {
    ASSERT_TRUE(db().create_case(make_case("c1"), make_event("e1", "c1")).has_value());
    ASSERT_TRUE(db().add_event(make_event("e2", "c1")).has_value());
    json case_again = make_case("c1");
    case_again["title"] = "מיובא";
    json e2_new = make_event("e2", "c1");
    e2_new["type"] = "imported";
    // The same id comes twice in one bundle. The events are applied in the order given, so the
    // second replaces the first instead of failing on the unique id.
    json e3_first = make_event("e3", "c1");
    json e3_later = make_event("e3", "c1");
    e3_later["type"] = "later wins";
    ASSERT_TRUE(db().import_case_bundle(case_again, {e2_new, e3_first, e3_later}).has_value());

    EXPECT_EQ(**db().get_case("c1"), case_again);
    // Three kinds of event in one result: e1 was not in the bundle and stays, e2 was stored and is
    // replaced, and e3 is new with its later version.
    EXPECT_EQ(rows("SELECT data FROM events ORDER BY id"),
              (std::vector<std::vector<std::string>>{
                  {make_event("e1", "c1").dump()}, {e2_new.dump()}, {e3_later.dump()}}));
}

TEST_F(CaseStorageTest, ImportRollsBackWhole) {
    ASSERT_TRUE(db().create_case(make_case("c1"), make_event("e1", "c1")).has_value());
    const auto before = rows("SELECT id, created_at, data FROM cases UNION ALL SELECT id, case_id, data FROM events");
    json changed = make_case("c1", "2030-01-01T00:00:00.000Z");
    json bad_event = make_event("e3", "c1");
    bad_event.erase("recordedAt");

    // The valid e2 stands before the bad event, so it too must be gone after the refusal.
    auto invalid = db().import_case_bundle(changed, {make_event("e2", "c1"), bad_event});
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error(), missing("recordedAt"));

    // A TEMP trigger belongs to this connection and isn't stored in the file. RAISE(ABORT) undoes
    // only the statement that fired it and leaves the transaction open, so the case and e1,
    // written before e2, are restored only if the import itself rolls back.
    exec("CREATE TEMP TRIGGER refuse_e2 BEFORE INSERT ON events WHEN NEW.id = 'e2' "
         "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    auto refused = db().import_case_bundle(changed, {make_event("e1", "c1"), make_event("e2", "c1")});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AppError::database("refused by trigger"));
    exec("DROP TRIGGER refuse_e2");

    fail_commits(true);
    EXPECT_FALSE(db().import_case_bundle(changed, {make_event("e2", "c1")}).has_value());
    fail_commits(false);

    EXPECT_EQ(rows("SELECT id, created_at, data FROM cases UNION ALL SELECT id, case_id, data FROM events"), before);
}

TEST_F(CaseStorageTest, ReplaceAllDataIsAllOrNothing) {
    ASSERT_TRUE(db().create_case(make_case("old1"), make_event("old_e1", "old1")).has_value());
    ASSERT_TRUE(db().create_case(make_case("old2"), make_event("old_e2", "old2")).has_value());
    const DocumentRecord doc = testing::sample_document("d1", "old1");
    ASSERT_TRUE(db().insert_document(doc, {{"a1", "d1", "event", "old_e1"}}).has_value());
    // Documents are part of the snapshot because replace_all_data works on cases and events only
    // and must not disturb them, whether it fails or succeeds.
    const std::string everything =
        "SELECT id, data FROM cases UNION ALL SELECT id, data FROM events UNION ALL SELECT id, title FROM documents";
    const auto before = rows(everything);

    json no_recorded = make_event("n_e2", "n1");
    no_recorded.erase("recordedAt");
    auto invalid = db().replace_all_data({make_case("n1")}, {make_event("n_e1", "n1"), no_recorded});
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error(), missing("recordedAt"));
    EXPECT_EQ(rows(everything), before);

    // Replacing everything uses plain inserts: an id that occurs twice in the new data fails the
    // whole call, whereas a bundle import lets the later event win.
    auto duplicate = db().replace_all_data({make_case("n1"), make_case("n1")}, {});
    ASSERT_FALSE(duplicate.has_value());
    EXPECT_EQ(duplicate.error(), AppError::database("UNIQUE constraint failed: cases.id"));
    EXPECT_EQ(rows(everything), before);

    // The refusal hits the last insert, after the old rows were deleted and n1 and n_e1 were
    // written, so the rollback has to bring the old data back as well as remove the new.
    exec("CREATE TEMP TRIGGER refuse_last BEFORE INSERT ON events WHEN NEW.id = 'n_e3' "
         "BEGIN SELECT RAISE(ABORT, 'refused by trigger'); END");
    auto refused = db().replace_all_data({make_case("n1")}, {make_event("n_e1", "n1"), make_event("n_e3", "n1")});
    EXPECT_EQ(refused.error(), AppError::database("refused by trigger"));
    exec("DROP TRIGGER refuse_last");
    EXPECT_EQ(rows(everything), before);

    fail_commits(true);
    EXPECT_FALSE(db().replace_all_data({make_case("n1")}, {make_event("n_e1", "n1")}).has_value());
    fail_commits(false);
    EXPECT_EQ(rows(everything), before);

    ASSERT_TRUE(db().replace_all_data({make_case("n1"), make_case("n2")}, {make_event("n_e1", "n1")}).has_value());
    EXPECT_EQ(rows("SELECT id FROM cases ORDER BY id"), (std::vector<std::vector<std::string>>{{"n1"}, {"n2"}}));
    EXPECT_EQ(rows("SELECT id FROM events"), (std::vector<std::vector<std::string>>{{"n_e1"}}));
    // Documents stay, even of cases that are gone.
    EXPECT_EQ(rows("SELECT id, case_id FROM documents"), (std::vector<std::vector<std::string>>{{"d1", "old1"}}));
    // The association stays too, although the event it points to, old_e1, has been replaced away.
    EXPECT_EQ(count("document_associations"), 1u);
}

TEST_F(CaseStorageTest, ValuesNeverBecomeSqlText) {
    // The text would close a quoted SQL literal, add a statement and comment out the rest if it
    // were pasted into a query. As a bound value it is an ordinary id.
    const std::string nasty = "x'); DROP TABLE cases; --\"";
    json the_case = make_case(nasty, "2026' OR '1'='1");
    ASSERT_TRUE(db().create_case(the_case, make_event(nasty + "e", nasty)).has_value());
    EXPECT_EQ(**db().get_case(nasty), the_case);
    EXPECT_EQ(db().get_events_for_case(nasty)->size(), 1u);
    // The id up to its quote is x. Finding no such case shows that the text was stored whole and
    // not cut at the quote.
    EXPECT_FALSE(db().get_case("x")->has_value());
    ASSERT_TRUE(db().void_event(nasty + "e").has_value());
    ASSERT_TRUE(db().delete_case(nasty).has_value());
    // Counting also needs the table to exist, so this covers the DROP TABLE in the id as well as
    // the deletion.
    EXPECT_EQ(count("cases"), 0u);
}

TEST_F(CaseStorageTest, DeletingACaseRemovesItsVaultFilesAfterTheRows) {
    const auto vault = dir_ / "vault";
    const auto bytes = std::vector<std::uint8_t>{1, 2, 3};
    ASSERT_TRUE(db().create_case(make_case("c1"), make_event("e1", "c1")).has_value());
    ASSERT_TRUE(db().create_case(make_case("c2"), make_event("e2", "c2")).has_value());
    // Two documents belong to c1 and one to c2, so removing c1's files can be told apart from
    // removing all of them.
    for (const auto& [id, case_id] : std::vector<std::pair<std::string, std::string>>{{"d1", "c1"}, {"d2", "c1"}, {"d3", "c2"}}) {
        DocumentRecord doc = testing::sample_document(id, case_id);
        // The checksum is taken from the same bytes that go into the vault, so row and file
        // describe the same document.
        doc.checksum_sha256 = sha256_hex(bytes);
        ASSERT_TRUE(db().insert_document(doc, {}).has_value());
        ASSERT_TRUE(write_vault_file(vault, key_.bytes(), id, bytes).has_value());
    }

    // One removal fails: the deletion still succeeds, the file stays for the start-up clean-up.
    testing::FailingVaultFileOps ops;
    // The failed removal must not stop the others: two documents with two files each still give
    // four remove calls.
    ops.fail_call(1);
    ASSERT_TRUE(delete_case_with_files(db(), vault, "c1", ops).has_value());
    // Each document's vault file and its restore copy.
    EXPECT_EQ(ops.calls(), (std::vector<std::string>{"remove", "remove", "remove", "remove"}));
    EXPECT_EQ(count("documents"), 1u);
    // The two booleans add up to the number of files left. Exactly one remains, and the sum
    // doesn't depend on which document was handled first.
    EXPECT_EQ(std::filesystem::exists(vault / "d1.bin") + std::filesystem::exists(vault / "d2.bin"), 1);
    EXPECT_TRUE(std::filesystem::exists(vault / "d3.bin"));

    // When the rows cannot be deleted, no file is touched.
    fail_commits(true);
    // The rows go first and the files only after the commit. In the other order, a failed commit
    // would keep the rows of documents whose files were already gone.
    EXPECT_FALSE(delete_all_data_with_files(db(), vault).has_value());
    fail_commits(false);
    EXPECT_TRUE(std::filesystem::exists(vault / "d3.bin"));

    ASSERT_TRUE(delete_all_data_with_files(db(), vault).has_value());
    EXPECT_FALSE(std::filesystem::exists(vault / "d3.bin"));
    EXPECT_EQ(count("cases") + count("events") + count("documents"), 0u);
}

}  // namespace
}  // namespace orvalin::storage
