// Cases and events: each record is stored whole as JSON text, with its key members copied into
// columns for lookup and ordering.
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "storage/vault.h"

namespace orvalin::storage {
namespace {

using nlohmann::json;

// A plain insert: an id that is already stored breaks the uniqueness that the upsert's ON
// CONFLICT(id) depends on, so the write fails instead of replacing the row.
constexpr std::string_view kInsertCase = "INSERT INTO cases (id, created_at, data) VALUES (?1, ?2, ?3)";
constexpr std::string_view kUpsertCase =
    "INSERT INTO cases (id, created_at, data) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(id) DO UPDATE SET created_at = excluded.created_at, data = excluded.data";
constexpr std::string_view kInsertEvent =
    "INSERT INTO events (id, case_id, recorded_at, data) VALUES (?1, ?2, ?3, ?4)";
// DO UPDATE changes the row in place and keeps its rowid, so an updated event keeps its position
// among its case's events. INSERT OR REPLACE would delete the row and give it a new rowid at the
// end.
constexpr std::string_view kUpsertEvent =
    "INSERT INTO events (id, case_id, recorded_at, data) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(id) DO UPDATE SET case_id = excluded.case_id, "
    "recorded_at = excluded.recorded_at, data = excluded.data";

// The stored form: compact, object members in ascending key order (nlohmann::json keeps them so).
Result<std::string> record_text(const json& record) {
    try {
        // dump() in its default mode throws on text that is not valid UTF-8. Such a record is
        // refused as Validation rather than stored with replaced characters.
        return record.dump();
    } catch (const json::exception& e) {
        return std::unexpected(from_json_error(e));
    }
}

// The counterpart of record_text, with a different kind of error: text that fails to parse here
// came from the database, so the fault is reported as DatabaseError and not as Validation of the
// caller's input.
Result<json> parse_record(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        return std::unexpected(AppError::database(e.what()));
    }
}

// The column values of one case, owned by the row, so they can be prepared before the connection
// is taken. The member order matters, because case_row fills them by position.
struct CaseRow {
    std::string id;
    std::string created_at;
    std::string data;
};

struct EventRow {
    std::string id;
    std::string case_id;
    std::string recorded_at;
    std::string data;
};

// Checks the members in order and stops at the first bad one, so an empty object is reported for
// "id". The columns are copies: {"id":"c1","createdAt":"2024-05-01"} gives id c1, created_at
// 2024-05-01 and data {"createdAt":"2024-05-01","id":"c1"}, which still holds both members. Reads
// return only data, so a write must set the columns and the text together.
Result<CaseRow> case_row(const json& record) {
    auto id = required_string_field(record, "id");
    if (!id) return std::unexpected(id.error());
    auto created_at = required_string_field(record, "createdAt");
    if (!created_at) return std::unexpected(created_at.error());
    auto data = record_text(record);
    if (!data) return std::unexpected(data.error());
    return CaseRow{std::move(*id), std::move(*created_at), std::move(*data)};
}

// As case_row, with the event's case as a further required member. Only the presence and type of
// `caseId` are checked here; whether it is the right case is for upsert_case_events and
// EventOwnerCheck to decide.
Result<EventRow> event_row(const json& record) {
    auto id = required_string_field(record, "id");
    if (!id) return std::unexpected(id.error());
    auto case_id = required_string_field(record, "caseId");
    if (!case_id) return std::unexpected(case_id.error());
    auto recorded_at = required_string_field(record, "recordedAt");
    if (!recorded_at) return std::unexpected(recorded_at.error());
    auto data = record_text(record);
    if (!data) return std::unexpected(data.error());
    return EventRow{std::move(*id), std::move(*case_id), std::move(*recorded_at), std::move(*data)};
}

// Runs a prepared case or event write for one row and leaves the statement ready for the next, so
// that a write of many rows prepares its statement (with the cache triggers it carries) only once.
Result<void> run_case(Statement& statement, const CaseRow& row) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so from the
    // second row on the binds below would fail without this. Every parameter is bound again, so
    // nothing of the previous row carries over.
    statement.reset();
    if (auto r = statement.bind_text(1, row.id); !r) return r;
    if (auto r = statement.bind_text(2, row.created_at); !r) return r;
    if (auto r = statement.bind_text(3, row.data); !r) return r;
    return statement.run();
}

Result<void> run_event(Statement& statement, const EventRow& row) {
    statement.reset();
    if (auto r = statement.bind_text(1, row.id); !r) return r;
    if (auto r = statement.bind_text(2, row.case_id); !r) return r;
    if (auto r = statement.bind_text(3, row.recorded_at); !r) return r;
    if (auto r = statement.bind_text(4, row.data); !r) return r;
    return statement.run();
}

// For a single row. Loops prepare the statement themselves and call run_case, which avoids
// compiling the same SQL for each record.
Result<void> write_case(sqlite3* conn, std::string_view sql, const CaseRow& row) {
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    return run_case(*statement, row);
}

Result<void> write_event(sqlite3* conn, std::string_view sql, const EventRow& row) {
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    return run_event(*statement, row);
}

// Writes the events in order with one statement prepared once.
Result<void> write_events(sqlite3* conn, std::string_view sql, const std::vector<json>& events) {
    // Each record is checked just before it is written, so when the third of five is invalid the
    // first two are already in the table. The caller must hold a transaction to undo them. No
    // owner check is made here, which suits the plain insert into emptied tables that this serves.
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    for (const auto& record : events) {
        auto fields = event_row(record);
        if (!fields) return std::unexpected(fields.error());
        if (auto r = run_event(*statement, *fields); !r) return r;
    }
    return {};
}

// An event belongs to its case for good: a write of an event whose id is stored under another case
// is refused, so that no write (an import, a restore, an update) can take an event from its case.
// The upserts below run only after this check, inside the same lock.
class EventOwnerCheck {
public:
    // Preparing can fail and a constructor cannot return a Result, so this factory is the way to
    // get a check, and the constructor is private.
    static Result<EventOwnerCheck> prepare(sqlite3* conn) {
        auto statement = Statement::prepare(conn, "SELECT case_id FROM events WHERE id = ?1");
        if (!statement) return std::unexpected(statement.error());
        return EventOwnerCheck(std::move(*statement));
    }

    // With e1 stored under c1, a row e1 naming c1 passes, a row e1 naming c2 is refused with "id"
    // as the bad field, and an id that is not stored passes as a new event. The check can be
    // called again for each row of a loop.
    Result<void> operator()(const EventRow& row) {
        statement_.reset();
        if (auto r = statement_.bind_text(1, row.id); !r) return r;
        auto found = statement_.step();
        if (!found) return std::unexpected(found.error());
        // Must be worked out before the reset below, which ends the row and its column values. The
        // column is read only when the step found a row.
        const bool elsewhere = *found && statement_.column_text(0) != row.case_id;
        // Done with the read at once: a statement left on a row would hold the connection's read open
        // and put off the commit of the write that follows.
        statement_.reset();
        if (elsewhere) return std::unexpected(invalid_field_error("id"));
        return {};
    }

private:
    explicit EventOwnerCheck(Statement statement) : statement_(std::move(statement)) {}
    Statement statement_;
};

// Creates or replaces the events of one case, in order. Each event must name that case in `caseId`
// and must not carry the id of another case's event; the first that does not ends the write.
Result<void> upsert_case_events(sqlite3* conn, std::string_view case_id, const std::vector<json>& events) {
    // Both statements are prepared once and used in turn for each event. The check sees the events
    // written earlier in the same loop, so an id repeated within the list simply replaces its
    // earlier version.
    auto owner = EventOwnerCheck::prepare(conn);
    if (!owner) return std::unexpected(owner.error());
    auto statement = Statement::prepare(conn, kUpsertEvent);
    if (!statement) return std::unexpected(statement.error());
    for (const auto& record : events) {
        auto fields = event_row(record);
        if (!fields) return std::unexpected(fields.error());
        // The owner check alone would not catch this: an event with a new id that names c2 would
        // pass it and be stored under c2 during a write meant for c1.
        if (fields->case_id != case_id) return std::unexpected(invalid_field_error("caseId"));
        if (auto r = (*owner)(*fields); !r) return r;
        if (auto r = run_event(*statement, *fields); !r) return r;
    }
    return {};
}

// Runs a statement that may take one text parameter and returns its rows, each parsed from its
// first column. The first failure ends the read; no partial list is returned.
Result<std::vector<json>> read_records(sqlite3* conn, std::string_view sql, const std::string_view* parameter) {
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    // Null means that the SQL has no parameter. An empty text is a real value and is bound, so the
    // two are not interchangeable.
    if (parameter != nullptr) {
        if (auto r = statement->bind_text(1, *parameter); !r) return std::unexpected(r.error());
    }
    std::vector<json> records;
    for (;;) {
        // A step has three outcomes: an error, a row, or the end of the rows. The error must be
        // tested first, since the dereference below is valid only on success.
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        auto record = parse_record(statement->column_text(0));
        if (!record) return std::unexpected(record.error());
        records.push_back(std::move(*record));
    }
    return records;
}

// For statements whose only parameter is a text key. A DELETE that matches no row is a success in
// SQLite, so deleting an unknown id is not reported as an error.
Result<void> run_with_text(sqlite3* conn, std::string_view sql, std::string_view parameter) {
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto r = statement->bind_text(1, parameter); !r) return r;
    return statement->run();
}

}  // namespace

// The timestamps are stored as text and compared as text, so newest first holds for forms that
// sort by time, as ISO dates do: "2024-10-01" comes before "2024-09-30". One record that cannot be
// parsed fails the whole list.
Result<std::vector<json>> Database::list_cases() const {
    return with_connection([](sqlite3* conn) {
        return read_records(conn, "SELECT data FROM cases ORDER BY created_at DESC", nullptr);
    });
}

// Keeps apart two outcomes that callers treat differently: an id that is not stored is a success
// holding an empty optional, while a failed read or an unreadable record is an error.
Result<std::optional<json>> Database::get_case(std::string_view case_id) const {
    return with_connection([&](sqlite3* conn) -> Result<std::optional<json>> {
        auto statement = Statement::prepare(conn, "SELECT data FROM cases WHERE id = ?1");
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, case_id); !r) return std::unexpected(r.error());
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return std::optional<json>();
        auto record = parse_record(statement->column_text(0));
        if (!record) return std::unexpected(record.error());
        return std::optional<json>(std::move(*record));
    });
}

// case_list_sources promises the same events in the same order, and its query sorts by rowid to
// match this one, so a change of order here has to be made there too. An unknown case gives an
// empty list.
Result<std::vector<json>> Database::get_events_for_case(std::string_view case_id) const {
    return with_connection([&](sqlite3* conn) {
        return read_records(conn, "SELECT data FROM events WHERE case_id = ?1", &case_id);
    });
}

// Both records are checked before the transaction starts, so invalid input never touches the
// database. Both writes are plain inserts: a case id or an event id that already exists ends the
// call with an error and is not overwritten.
Result<void> Database::create_case(const json& case_record, const json& first_event) const {
    auto case_fields = case_row(case_record);
    if (!case_fields) return std::unexpected(case_fields.error());
    auto event_fields = event_row(first_event);
    if (!event_fields) return std::unexpected(event_fields.error());
    return with_transaction([&](sqlite3* conn) -> Result<void> {
        if (auto r = write_case(conn, kInsertCase, *case_fields); !r) return r;
        return write_event(conn, kInsertEvent, *event_fields);
    });
}

Result<void> Database::update_case(const json& case_record) const {
    auto fields = case_row(case_record);
    if (!fields) return std::unexpected(fields.error());
    // An upsert, so a case that is not stored yet is created rather than reported as missing.
    return with_connection([&](sqlite3* conn) { return write_case(conn, kUpsertCase, *fields); });
}

Result<void> Database::add_event(const json& event) const {
    auto fields = event_row(event);
    if (!fields) return std::unexpected(fields.error());
    // The plain insert needs no EventOwnerCheck: an id already stored under any case fails on its
    // uniqueness, so no existing event can be moved or changed from here.
    return with_connection([&](sqlite3* conn) { return write_event(conn, kInsertEvent, *fields); });
}

Result<void> Database::update_event(const json& event) const {
    auto fields = event_row(event);
    if (!fields) return std::unexpected(fields.error());
    // The check and the write share one with_connection call. In two calls, another write could
    // store the same id under a different case in between, and the upsert would then move that
    // event. An id that is not stored is created.
    return with_connection([&](sqlite3* conn) -> Result<void> {
        auto owner = EventOwnerCheck::prepare(conn);
        if (!owner) return std::unexpected(owner.error());
        if (auto r = (*owner)(*fields); !r) return r;
        return write_event(conn, kUpsertEvent, *fields);
    });
}

Result<void> Database::void_event(std::string_view event_id) const {
    return with_connection([&](sqlite3* conn) -> Result<void> {
        // Copied out so that the read statement is destroyed at the end of the block, before the
        // UPDATE below runs on the same connection.
        std::string stored;
        {
            auto statement = Statement::prepare(conn, "SELECT data FROM events WHERE id = ?1");
            if (!statement) return std::unexpected(statement.error());
            if (auto r = statement->bind_text(1, event_id); !r) return r;
            auto row = statement->step();
            if (!row) return std::unexpected(row.error());
            if (!*row) return {};  // no such event: nothing to void
            stored = statement->column_text(0);
        }
        auto record = parse_record(stored);
        if (!record) return std::unexpected(record.error());
        // On an array, a number or a text, operator[] with a key throws, and on null it would
        // silently build an object holding nothing but the status. Both are turned into an error
        // before the assignment.
        if (!record->is_object()) {
            return std::unexpected(AppError::database("רשומת האירוע השמורה אינה אובייקט JSON."));
        }
        (*record)["status"] = "voided";
        auto text = record_text(*record);
        if (!text) return std::unexpected(text.error());
        // Only data is written: the status is not among the copied columns, and id, case_id and
        // recorded_at do not change. The rest of the record goes back as it was read, and voiding
        // an event twice stores the same text again.
        auto statement = Statement::prepare(conn, "UPDATE events SET data = ?1 WHERE id = ?2");
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, *text); !r) return r;
        if (auto r = statement->bind_text(2, event_id); !r) return r;
        return statement->run();
    });
}

Result<void> Database::delete_event(std::string_view event_id) const {
    return with_connection(
        [&](sqlite3* conn) { return run_with_text(conn, "DELETE FROM events WHERE id = ?1", event_id); });
}

// Removes the rows that carry the case's id first and the case last, in one transaction. The
// document files on disk are not touched; delete_case_with_files removes them and needs the
// document ids before these rows disappear.
Result<void> Database::delete_case(std::string_view case_id) const {
    return with_transaction([&](sqlite3* conn) -> Result<void> {
        if (auto r = run_with_text(conn, "DELETE FROM events WHERE case_id = ?1", case_id); !r) return r;
        if (auto r = run_with_text(conn, "DELETE FROM documents WHERE case_id = ?1", case_id); !r) return r;
        return run_with_text(conn, "DELETE FROM cases WHERE id = ?1", case_id);
    });
}

Result<void> Database::delete_all_data() const {
    return with_transaction([](sqlite3* conn) -> Result<void> {
        // The callback inserts nothing, so the helper only empties both tables and rebuilds the
        // home list's cache from no cases. The revision counter still moves on, say from 7 to 8,
        // so cases stored later do not start again from revisions already given out.
        if (auto r = replace_all_case_rows(conn, [] { return Result<void>(); }); !r) return r;
        return execute(conn, "DELETE FROM documents");
    });
}

// Merges instead of replacing: events of the case that the bundle does not mention stay. With e1
// and e2 stored and a bundle of e2 and e3, the case ends with e1, the bundle's e2, and e3. An
// event that names another case ends the import.
Result<void> Database::import_case_bundle(const json& case_record, const std::vector<json>& events) const {
    auto case_fields = case_row(case_record);
    if (!case_fields) return std::unexpected(case_fields.error());
    return with_transaction([&](sqlite3* conn) -> Result<void> {
        if (auto r = write_case(conn, kUpsertCase, *case_fields); !r) return r;
        return upsert_case_events(conn, case_fields->id, events);
    });
}

// The old rows are deleted before the new records are checked, so an invalid record is found when
// the tables are already empty, and the transaction is what brings the old rows back. The
// documents table is left as it is.
Result<void> Database::replace_all_data(const std::vector<json>& cases, const std::vector<json>& events) const {
    return with_transaction([&](sqlite3* conn) { return replace_case_and_event_rows(conn, cases, events); });
}

namespace {

// The rows of a table whose ids are in a JSON array of ids: each id with its case.
Result<std::vector<RecordCases::Held>> held_by_cases(sqlite3* conn, std::string_view sql, const std::vector<std::string>& ids) {
    std::vector<RecordCases::Held> held;
    // Nothing was asked, so the query is skipped.
    if (ids.empty()) return held;
    // Passing the ids as one JSON array, such as ["e1","e2"], keeps the SQL fixed and needs one
    // parameter however many there are. An id that is not stored has no entry in the answer, a
    // repeated one has a single entry, and the rows need not follow the order of the list.
    json named = json::array();
    for (const auto& id : ids) named.push_back(id);
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto r = statement->bind_text(1, named.dump()); !r) return std::unexpected(r.error());
    for (;;) {
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        held.push_back({statement->column_text(0), statement->column_text(1)});
    }
    return held;
}

// The column order is relied on by held_by_cases, which takes column 0 as the record's id and
// column 1 as its case.
constexpr std::string_view kEventCases = "SELECT id, case_id FROM events WHERE id IN (SELECT value FROM json_each(?1))";
constexpr std::string_view kDocumentCases =
    "SELECT id, case_id FROM documents WHERE id IN (SELECT value FROM json_each(?1))";
constexpr std::string_view kRecordCounts = "SELECT (SELECT count(*) FROM events), (SELECT count(*) FROM documents)";

}  // namespace

Result<RecordCases> Database::record_cases(const std::vector<std::string>& event_ids,
                                           const std::vector<std::string>& document_ids) const {
    // One transaction around the three reads, so the owners and the counts describe the same
    // state. The counts cover the whole tables, not the ids asked about: asking for e1 and e9 when
    // only e1 is stored among 40 events gives one entry and an event_count of 40.
    return with_transaction([&](sqlite3* conn) -> Result<RecordCases> {
        RecordCases found;
        auto events = held_by_cases(conn, kEventCases, event_ids);
        if (!events) return std::unexpected(events.error());
        found.events = std::move(*events);
        auto documents = held_by_cases(conn, kDocumentCases, document_ids);
        if (!documents) return std::unexpected(documents.error());
        found.documents = std::move(*documents);
        auto counts = Statement::prepare(conn, kRecordCounts);
        if (!counts) return std::unexpected(counts.error());
        auto row = counts->step();
        // Only the error is tested: a SELECT of two scalar subqueries without a FROM gives exactly
        // one row, with zeros for empty tables.
        if (!row) return std::unexpected(row.error());
        found.event_count = counts->column_int64(0);
        found.document_count = counts->column_int64(1);
        return found;
    });
}

// Opens no transaction of its own, so the caller must hold one: the rows are deleted first, and a
// failure part way would otherwise leave the tables half filled. Plain inserts are enough after
// that, and a duplicate id among the given records is an error.
Result<void> replace_case_and_event_rows(sqlite3* conn, const std::vector<json>& cases,
                                         const std::vector<json>& events) {
    return replace_all_case_rows(conn, [&]() -> Result<void> {
        // Prepared inside the callback, while replace_all_case_rows has the triggers switched off,
        // so the inserts do not update the home list's cache row by row. The helper fills it in
        // one statement afterwards.
        auto insert_case = Statement::prepare(conn, kInsertCase);
        if (!insert_case) return std::unexpected(insert_case.error());
        for (const auto& record : cases) {
            auto fields = case_row(record);
            if (!fields) return std::unexpected(fields.error());
            if (auto r = run_case(*insert_case, *fields); !r) return r;
        }
        return write_events(conn, kInsertEvent, events);
    });
}

Result<void> delete_case_with_files(const Database& db, const std::filesystem::path& vault_dir,
                                    std::string_view case_id, VaultFileOps& ops) {
    // Must come before delete_case, which removes the document rows that these ids are read from.
    auto ids = db.document_ids_for_case(case_id);
    if (!ids) return std::unexpected(ids.error());
    // Rows go before files: if this fails, the call ends with every file still in place. In the
    // other order, a failed delete would leave records whose files are gone.
    if (auto r = db.delete_case(case_id); !r) return r;
    // The rows are gone and committed; a file that cannot be removed is an orphan that the next
    // start-up removes. A restore copy of a deleted document goes too: with no record left, the
    // start-up could never settle it and would report it at every start.
    for (const auto& id : *ids) {
        (void)delete_vault_file(vault_dir, id, ops);
        (void)delete_vault_backup(vault_dir, id, ops);
    }
    return {};
}

Result<void> delete_all_data_with_files(const Database& db, const std::filesystem::path& vault_dir,
                                        VaultFileOps& ops) {
    // The same order as in delete_case_with_files, for every document: read the ids, delete the
    // rows, then remove the files. Only the ids listed here are tried, so a file in the folder
    // without a record is not touched.
    auto ids = db.all_document_ids();
    if (!ids) return std::unexpected(ids.error());
    if (auto r = db.delete_all_data(); !r) return r;
    for (const auto& id : *ids) {
        (void)delete_vault_file(vault_dir, id, ops);
        (void)delete_vault_backup(vault_dir, id, ops);
    }
    // Reports success even when a file could not be removed, because the outcome of each removal
    // is dropped above. An error from this function therefore comes from the database steps.
    return {};
}

}  // namespace orvalin::storage
