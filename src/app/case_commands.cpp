// The case and event commands: thin bodies over the storage routines, each answering with the
// stored error first while the state is Failed.
#include "app/commands.h"
#include "storage/database.h"

namespace orvalin::app {

namespace {

// The Ready state, or the stored error.
Result<const ReadyState*> ready(const AppState& state) {
    if (const AppError* failure = state.failure()) return std::unexpected(*failure);
    return state.ready();
}

std::vector<Json> elements(const Json& list) {
    std::vector<Json> out;
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const auto& item : list) out.push_back(item);
    return out;
}

Json as_array(std::vector<Json> items) {
    Json out = Json::array();
    for (auto& item : items) out.push_back(std::move(item));
    return out;
}

}  // namespace

Result<void> check_db_ready(const AppState& state) {
    if (const AppError* failure = state.failure()) return std::unexpected(*failure);
    return {};
}

Result<std::vector<RecoveryWarning>> get_document_recovery_warnings(const AppState& state) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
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
    return (*r)->db->replace_all_data(elements(cases), elements(events));
}

Result<void> import_case_bundle(const AppState& state, const Json& case_record, const Json& events) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->import_case_bundle(case_record, elements(events));
}

}  // namespace orvalin::app
