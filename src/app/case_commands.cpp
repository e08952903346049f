// The case and event commands: thin bodies over the storage routines, each answering with the
// stored error first while the state is Failed.
#include "app/commands.h"
#include "storage/database.h"
#include "storage/restore_journal.h"

namespace orvalin::app {

namespace {

// The Ready state, or the stored error.
Result<const ReadyState*> ready(const AppState& state) {
    // The error is copied out, since the state is const and must give the same answer to every
    // later command.
    if (const AppError* failure = state.failure()) return std::unexpected(*failure);
    // With no failure held, the variant must hold the ReadyState, so this pointer is never null
    // and callers dereference it without a check. It points into `state` and is good only as long
    // as that object lives.
    return state.ready();
}

// Copies the items of a JSON array into a vector, in order. Anything that is not an array gives an
// empty vector rather than an error, unlike read_ids, which refuses it.
std::vector<Json> elements(const Json& list) {
    std::vector<Json> out;
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const auto& item : list) out.push_back(item);
    return out;
}

Json as_array(std::vector<Json> items) {
    // Starting from an explicit array makes an empty vector come out as [] and not as null, which
    // a default Json would be.
    Json out = Json::array();
    for (auto& item : items) out.push_back(std::move(item));
    return out;
}

// Takes only the wording of the storage layer's error for a bad field, so that the commands here
// can wrap it in a validation error of their own.
std::string field_message(std::string_view key) { return storage::invalid_field_error(key).message(); }

// Characters, counted as Unicode code points of the UTF-8 text.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so every byte that is not one starts a
    // character. The letter א is 0xD7 0x90: the first byte masks to 0xC0 and counts, the second
    // masks to 0x80 and does not, giving 1. The text is not checked for being valid UTF-8.
    for (unsigned char c : text) count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

Result<void> check_stamp(const std::string& stamp) {
    // The limit is on characters, not bytes, so a stamp of Hebrew letters may be as long as one of
    // Latin letters though it takes twice the bytes.
    const std::size_t chars = char_count(stamp);
    if (chars == 0 || chars > kMaxCaseListStampChars) {
        // The message spells the limit out as a literal, so a change to kMaxCaseListStampChars
        // needs a change here too. The same holds for the other limit messages in this file.
        return std::unexpected(AppError::validation("חותמת הסיכומים חייבת להכיל בין 1 ל-128 תווים."));
    }
    return {};
}

// Reads every entry before anything is stored: one entry over a limit or out of shape refuses them all.
Result<std::vector<storage::CaseListSummary>> read_summaries(const Json& list) {
    if (!list.is_array()) return std::unexpected(AppError::validation(field_message("summaries")));
    // The count is checked before the reserve and the loop, so an oversized request costs no
    // allocation or serializing.
    if (list.size() > kMaxCaseListSummaries) {
        return std::unexpected(AppError::validation("אפשר לשמור עד 20,000 סיכומים בבקשה אחת."));
    }
    std::vector<storage::CaseListSummary> out;
    out.reserve(list.size());
    for (const auto& entry : list) {
        if (!entry.is_object()) return std::unexpected(AppError::validation(field_message("summaries")));
        auto case_id = storage::required_string_field(entry, "caseId");
        if (!case_id) return std::unexpected(case_id.error());
        auto stamp = storage::required_string_field(entry, "stamp");
        if (!stamp) return std::unexpected(stamp.error());
        if (auto r = check_stamp(*stamp); !r) return std::unexpected(r.error());
        const auto revision = entry.find("revision");
        // The end test must come first, because the later tests dereference the iterator.
        // is_number_integer accepts signed and unsigned integers but not floats, so 1.0 is
        // refused. An unsigned value above INT64_MAX would turn negative in the int64 conversion
        // below: 9223372036854775807 passes, 9223372036854775808 does not. Negative revisions
        // pass.
        if (revision == entry.end() || !revision->is_number_integer() ||
            (revision->is_number_unsigned() &&
             revision->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
            return std::unexpected(AppError::validation(field_message("revision")));
        }
        const auto summary = entry.find("summary");
        if (summary == entry.end() || !summary->is_object()) {
            return std::unexpected(AppError::validation(field_message("summary")));
        }
        std::string text;
        try {
            // dump throws when a string inside the summary is not valid UTF-8; the catch turns
            // that into an ordinary error result, so no exception leaves this function.
            text = summary->dump();
        } catch (const Json::exception& e) {
            return std::unexpected(storage::from_json_error(e));
        }
        // Measured in bytes on the compact text that will be stored, so whitespace in the request
        // does not count towards the limit.
        if (text.size() > kMaxCaseListSummaryBytes) {
            return std::unexpected(AppError::validation("הסיכום של התיק " + *case_id + " גדול מ-64 KiB."));
        }
        // The moves come last because the size message above still reads case_id. The values are
        // positional and must follow the field order of CaseListSummary.
        out.push_back({std::move(*case_id), revision->get<std::int64_t>(), std::move(*stamp), std::move(text)});
    }
    return out;
}

Json held_list(const std::vector<storage::RecordCases::Held>& held) {
    Json out = Json::array();
    // `out` is already an array, so the braces, two pairs that each begin with a string, are
    // appended as one object with the keys caseId and id.
    for (const auto& h : held) out.push_back({{"caseId", h.case_id}, {"id", h.id}});
    return out;
}

}  // namespace

// Copies a JSON array of strings in order, keeping duplicates and empty strings. The first item
// that is not a string refuses the whole list; `key` serves only to name the field in the error.
Result<std::vector<std::string>> read_ids(const Json& list, std::string_view key) {
    if (!list.is_array()) return std::unexpected(AppError::validation(field_message(key)));
    std::vector<std::string> ids;
    ids.reserve(list.size());
    for (const auto& id : list) {
        if (!id.is_string()) return std::unexpected(AppError::validation(field_message(key)));
        ids.push_back(id.get<std::string>());
    }
    return ids;
}

// Gives the same readiness answer as ready(), for callers that need no access to the state's
// contents.
Result<void> check_db_ready(const AppState& state) {
    if (const AppError* failure = state.failure()) return std::unexpected(*failure);
    return {};
}

Result<std::vector<RecoveryWarning>> get_document_recovery_warnings(const AppState& state) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // Returns a copy, so the warnings stay in the state and a repeated call gives the same list.
    return (*r)->recovery_warnings;
}

Result<Json> list_cases(const AppState& state) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto cases = (*r)->db->list_cases();
    if (!cases) return std::unexpected(cases.error());
    return as_array(std::move(*cases));
}

Result<Json> get_case(const AppState& state, const std::string& case_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto found = (*r)->db->get_case(case_id);
    if (!found) return std::unexpected(found.error());
    // Two layers are opened here: the outer result has already been checked for an error, and the
    // inner one may be empty. A case that does not exist is therefore answered with JSON null, not
    // with an error.
    return *found ? std::move(**found) : Json(nullptr);
}

Result<void> create_case(const AppState& state, const Json& case_record, const Json& first_event) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->create_case(case_record, first_event);
}

Result<void> update_case(const AppState& state, const Json& case_record) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->update_case(case_record);
}

Result<void> delete_case(const AppState& state, const std::string& case_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // Deletion goes through a free storage function and not a database method, because it needs
    // the vault folder as well as the database.
    return storage::delete_case_with_files(*(*r)->db, (*r)->vault_dir, case_id);
}

Result<Json> get_events_for_case(const AppState& state, const std::string& case_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto events = (*r)->db->get_events_for_case(case_id);
    if (!events) return std::unexpected(events.error());
    return as_array(std::move(*events));
}

Result<void> add_event(const AppState& state, const Json& event) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->add_event(event);
}

Result<void> update_event(const AppState& state, const Json& event) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->update_event(event);
}

Result<void> void_event(const AppState& state, const std::string& event_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->void_event(event_id);
}

Result<void> delete_event(const AppState& state, const std::string& event_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->delete_event(event_id);
}

Result<void> delete_all_data(const AppState& state) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return storage::delete_all_data_with_files(*(*r)->db, (*r)->vault_dir);
}

Result<void> replace_all_data(const AppState& state, const Json& cases, const Json& events) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // Both lists pass through elements(), so an argument that is not an array reaches the database
    // as an empty list.
    return (*r)->db->replace_all_data(elements(cases), elements(events));
}

Result<void> import_case_bundle(const AppState& state, const Json& case_record, const Json& events) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->import_case_bundle(case_record, elements(events));
}

Result<Json> get_record_cases(const AppState& state, const Json& event_ids, const Json& document_ids) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto events = read_ids(event_ids, "eventIds");
    if (!events) return std::unexpected(events.error());
    auto documents = read_ids(document_ids, "documentIds");
    if (!documents) return std::unexpected(documents.error());
    // The limit covers both lists together: 15,000 event ids and 6,000 document ids make 21,000
    // and are refused, though neither list exceeds 20,000 alone.
    if (events->size() + documents->size() > kMaxRecordCaseIds) {
        return std::unexpected(AppError::validation("אפשר לבדוק עד 20,000 מזהים בבקשה אחת."));
    }
    auto found = (*r)->db->record_cases(*events, *documents);
    if (!found) return std::unexpected(found.error());
    return Json{{"documentCount", found->document_count},
                {"documents", held_list(found->documents)},
                {"eventCount", found->event_count},
                {"events", held_list(found->events)}};
}

Result<JsonText> get_case_list_rows(const AppState& state, const std::string& stamp) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // The same check that read_summaries applies to the stamps being stored, so a stamp that could
    // not have been saved is refused before the query.
    if (auto checked = check_stamp(stamp); !checked) return std::unexpected(checked.error());
    auto rows = (*r)->db->case_list_rows(stamp);
    if (!rows) return std::unexpected(rows.error());
    // The rows arrive as finished text and are wrapped as they are, without being parsed into a
    // Json value.
    return JsonText{std::move(*rows)};
}

Result<std::vector<std::uint8_t>> get_case_list_sources(const AppState& state, const Json& case_ids) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // size() also answers for other JSON types, such as the member count of an object, so the type
    // is settled before the count is compared. Checking the count here, ahead of read_ids, avoids
    // copying the ids of an oversized request.
    if (!case_ids.is_array()) return std::unexpected(AppError::validation(field_message("caseIds")));
    if (case_ids.size() > kMaxCaseListSources) {
        return std::unexpected(AppError::validation("אפשר לקרוא עד 5,000 הליכים בבקשה אחת."));
    }
    auto ids = read_ids(case_ids, "caseIds");
    if (!ids) return std::unexpected(ids.error());
    auto text = (*r)->db->case_list_sources(*ids);
    if (!text) return std::unexpected(text.error());
    // The text is handed over as raw bytes, with no terminating zero added.
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

Result<std::int64_t> put_case_list_summaries(const AppState& state, const Json& summaries) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto entries = read_summaries(summaries);
    if (!entries) return std::unexpected(entries.error());
    return (*r)->db->put_case_list_summaries(*entries);
}

Result<void> start_restore_journal(const AppState& state, const Json& journal) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto read = storage::read_restore_journal_json(journal);
    if (!read) return std::unexpected(read.error());
    // A restore starts with none of its cases done.
    read->cases_done = 0;
    return storage::write_restore_journal((*r)->data_dir, (*r)->master_key.bytes(), *read);
}

Result<void> advance_restore_journal(const AppState& state, const Json& cases_done) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // Takes the same integer range as a summary's revision, so the int64 conversion below cannot
    // wrap. Negative numbers are not stopped at this point.
    if (!cases_done.is_number_integer() || (cases_done.is_number_unsigned() && cases_done.get<std::uint64_t>() > INT64_MAX)) {
        return std::unexpected(AppError::validation(field_message("casesDone")));
    }
    return storage::advance_restore_journal((*r)->data_dir, (*r)->master_key.bytes(), cases_done.get<std::int64_t>());
}

Result<void> clear_restore_journal(const AppState& state) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // Clearing takes only the folder; unlike the other journal commands, it does not need the
    // master key.
    return storage::clear_restore_journal((*r)->data_dir);
}

Result<Json> get_restore_journal(const AppState& state) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto left = storage::read_restore_journal((*r)->data_dir, (*r)->master_key.bytes());
    if (!left) return std::unexpected(left.error());
    // As in get_case, an empty inner value means there is no journal and is answered with JSON
    // null, which keeps it distinct from a failed read.
    return *left ? storage::restore_journal_json(**left) : Json(nullptr);
}

}  // namespace orvalin::app
