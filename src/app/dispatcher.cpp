/*
 * Turns one named request into a call of a command function and sends the outcome back through the
 * responder. invoke_handler finds the name in a constant table, has the arguments parsed against
 * that row's specs and runs the row's body. The body reads its arguments, looks up the managed
 * state if it needs it, calls the command function and picks the form of the reply. Failures leave
 * by two routes: an AppError goes to responder.error, while a Rejection, an argument the body
 * cannot read or an unregistered state goes to responder.reject.
 */
#include "app/dispatcher.h"

#include <array>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/command_args.h"
#include "app/commands.h"

namespace orvalin::app {

namespace {

using storage::read_document_associations;
using storage::read_document_record;
using storage::read_document_records;
using storage::read_new_document_input;

// Everything one command body needs.
struct Call {
    // These references point at parameters and locals of invoke_handler, so a Call is valid only
    // until the body returns. A body that answers later must copy the responder and must not keep
    // the Call.
    shell::AppHandle& app;
    CommandArguments& args;
    shell::Responder& responder;

    // The managed state; registered by set-up before any request is served.
    const AppState* state() const { return app.state().try_get<AppState>(); }
};

// Writes compact text on one line with non-ASCII characters unescaped. nlohmann's default handler
// throws on invalid UTF-8; with replace, a bad byte becomes U+FFFD and the reply still goes out.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Document records, associations, picked files and recovery warnings go out with their members in
// field order; cases and events go out as stored.
template <class T>
std::string dump_record(const T& value) {
    using Ordered = nlohmann::ordered_json;
    // ordered_json keeps members in the order the conversion inserts them, while nlohmann's
    // default object sorts them by key. The value is therefore converted straight to Ordered; a
    // detour through a sorting type would lose the order.
    return Ordered(value).dump(-1, ' ', false, Ordered::error_handler_t::replace);
}

void answer_error(shell::Responder& responder, const AppError& error) { responder.error(error.to_wire_text()); }

// Taken when no other overload fits better: a temporary Result<JsonText> goes to the non-template
// overload and a Result of an optional to the more specialised template.
// Result<std::vector<PickedFile>>, for example, lands here and goes out through dump_record.
template <class T>
void answer(shell::Responder& responder, const Result<T>& result) {
    if (!result) {
        answer_error(responder, result.error());
        return;
    }
    // The test has to be made at compile time: with T = void there is no value to pass on, and the
    // other branches would not compile. A command that succeeds with nothing to return still
    // answers valid JSON, the text null.
    if constexpr (std::is_void_v<T>) {
        responder.json("null");
    } else if constexpr (std::is_same_v<T, Json>) {
        responder.json(dump(*result));
    } else {
        responder.json(dump_record(*result));
    }
}

// A JSON text the storage wrote goes out as it is.
void answer(shell::Responder& responder, Result<JsonText>&& result) {
    if (!result) {
        answer_error(responder, result.error());
        return;
    }
    // The text is moved out without being parsed or serialised again, which is why this overload
    // takes an rvalue. A named result has to be passed with std::move to get here.
    responder.json(std::move(result->text));
}

// An empty optional is a success, not an error: a file dialog closed without a choice answers
// null, while a chosen file answers its record.
template <class T>
void answer(shell::Responder& responder, const Result<std::optional<T>>& result) {
    if (!result) {
        answer_error(responder, result.error());
        return;
    }
    responder.json(*result ? dump_record(**result) : std::string("null"));
}

// Argument extraction stops at the first argument that cannot be read.
#define ARG(var, expr)                                  \
    auto var = (expr);                                  \
    if (!var) {                                         \
        call.responder.reject(std::move(var.error()));  \
        return;                                         \
    }

// Looks the state up; while it is missing (never after set-up) the request is refused.
#define STATE(var)                                                              \
    const AppState* var = call.state();                                         \
    if (var == nullptr) {                                                       \
        call.responder.reject("the application state is not registered yet");   \
        return;                                                                 \
    }

using Body = void (*)(Call&);

// The specs and the body have to agree: an argument the body asks for needs a spec of the same
// name, with the form that suits the accessor. In this table byte_view goes with ByteArray,
// bytes_by_id with ByteMap, and text, value, list and record with Json. The span does not own its
// specs; they live in the constant arrays below.
struct Command {
    std::string_view name;
    std::span<const ArgumentSpec> arguments;
    Body body;
};

// C++ has no arrays of length zero, so this one holds a placeholder. none() views zero elements of
// it, and the empty name never reaches the argument parser.
constexpr ArgumentSpec kNone[] = {{"", ArgumentForm::Json}};
constexpr ArgumentSpec kCaseId[] = {{"caseId", ArgumentForm::Json}};
constexpr ArgumentSpec kEventId[] = {{"eventId", ArgumentForm::Json}};
constexpr ArgumentSpec kDocumentId[] = {{"documentId", ArgumentForm::Json}};
constexpr ArgumentSpec kCaseAndEvent[] = {{"caseRecord", ArgumentForm::Json}, {"firstEvent", ArgumentForm::Json}};
constexpr ArgumentSpec kCaseRecord[] = {{"caseRecord", ArgumentForm::Json}};
constexpr ArgumentSpec kEvent[] = {{"event", ArgumentForm::Json}};
constexpr ArgumentSpec kCasesEvents[] = {{"cases", ArgumentForm::Json}, {"events", ArgumentForm::Json}};
constexpr ArgumentSpec kBundle[] = {{"caseRecord", ArgumentForm::Json}, {"events", ArgumentForm::Json}};
constexpr ArgumentSpec kStamp[] = {{"stamp", ArgumentForm::Json}};
constexpr ArgumentSpec kSummaries[] = {{"summaries", ArgumentForm::Json}};
constexpr ArgumentSpec kCaseIds[] = {{"caseIds", ArgumentForm::Json}};
constexpr ArgumentSpec kRecordIds[] = {{"eventIds", ArgumentForm::Json}, {"documentIds", ArgumentForm::Json}};
constexpr ArgumentSpec kFromPath[] = {{"input", ArgumentForm::Json}, {"filePath", ArgumentForm::Json}};
constexpr ArgumentSpec kFromBytes[] = {{"input", ArgumentForm::Json}, {"fileBytes", ArgumentForm::ByteArray}};
constexpr ArgumentSpec kDocumentIds[] = {{"documentIds", ArgumentForm::Json}};
constexpr ArgumentSpec kMetadata[] = {{"document", ArgumentForm::Json}, {"associations", ArgumentForm::Json}};
constexpr ArgumentSpec kJournal[] = {{"journal", ArgumentForm::Json}};
constexpr ArgumentSpec kCasesDone[] = {{"casesDone", ArgumentForm::Json}};
constexpr ArgumentSpec kFullRestore[] = {{"cases", ArgumentForm::Json},
                                         {"events", ArgumentForm::Json},
                                         {"documents", ArgumentForm::Json},
                                         {"associations", ArgumentForm::Json},
                                         {"fileBytesByDocumentId", ArgumentForm::ByteMap}};

std::span<const ArgumentSpec> none() { return std::span<const ArgumentSpec>(kNone, 0); }

// The bodies, argument extraction first (in table order), then the state, then the body.

void do_check_db_ready(Call& call) {
    // STATE checks only that a state is registered, not that the storage opened. The document
    // commands, for instance, test state.failure() themselves and hand it back as an AppError,
    // which answer then sends.
    STATE(state);
    answer(call.responder, check_db_ready(*state));
}
void do_list_cases(Call& call) {
    STATE(state);
    answer(call.responder, list_cases(*state));
}
void do_get_case(Call& call) {
    // ARG declares id as a result, hence the *id below. When caseId cannot be read, the body ends
    // here, before the state lookup, so a bad argument gets the same rejection whether or not the
    // state is registered.
    ARG(id, call.args.text("caseId"));
    STATE(state);
    answer(call.responder, get_case(*state, *id));
}
void do_create_case(Call& call) {
    ARG(record, call.args.value("caseRecord"));
    // Reached only once caseRecord has been read. If both arguments are unreadable, the rejection
    // speaks of caseRecord alone.
    ARG(event, call.args.value("firstEvent"));
    STATE(state);
    answer(call.responder, create_case(*state, *record, *event));
}
void do_update_case(Call& call) {
    ARG(record, call.args.value("caseRecord"));
    STATE(state);
    answer(call.responder, update_case(*state, *record));
}
void do_delete_case(Call& call) {
    ARG(id, call.args.text("caseId"));
    STATE(state);
    answer(call.responder, delete_case(*state, *id));
}
void do_get_events_for_case(Call& call) {
    ARG(id, call.args.text("caseId"));
    STATE(state);
    answer(call.responder, get_events_for_case(*state, *id));
}
void do_add_event(Call& call) {
    ARG(event, call.args.value("event"));
    STATE(state);
    answer(call.responder, add_event(*state, *event));
}
void do_update_event(Call& call) {
    ARG(event, call.args.value("event"));
    STATE(state);
    answer(call.responder, update_event(*state, *event));
}
void do_void_event(Call& call) {
    ARG(id, call.args.text("eventId"));
    STATE(state);
    answer(call.responder, void_event(*state, *id));
}
void do_delete_event(Call& call) {
    ARG(id, call.args.text("eventId"));
    STATE(state);
    answer(call.responder, delete_event(*state, *id));
}
void do_delete_all_data(Call& call) {
    STATE(state);
    answer(call.responder, delete_all_data(*state));
}
void do_replace_all_data(Call& call) {
    ARG(cases, call.args.list("cases"));
    ARG(events, call.args.list("events"));
    STATE(state);
    answer(call.responder, replace_all_data(*state, *cases, *events));
}
void do_import_case_bundle(Call& call) {
    ARG(record, call.args.value("caseRecord"));
    ARG(events, call.args.list("events"));
    STATE(state);
    answer(call.responder, import_case_bundle(*state, *record, *events));
}
void do_get_record_cases(Call& call) {
    ARG(event_ids, call.args.list("eventIds"));
    ARG(document_ids, call.args.list("documentIds"));
    STATE(state);
    answer(call.responder, get_record_cases(*state, *event_ids, *document_ids));
}
void do_get_case_list_rows(Call& call) {
    ARG(stamp, call.args.text("stamp"));
    STATE(state);
    answer(call.responder, get_case_list_rows(*state, *stamp));
}
void do_get_case_list_sources(Call& call) {
    ARG(case_ids, call.args.list("caseIds"));
    STATE(state);
    auto bytes = get_case_list_sources(*state, *case_ids);
    // The bytes go out as a raw binary body, which answer cannot send, so the error branch is
    // written out here. A failure still leaves as an ordinary error text.
    if (!bytes) {
        answer_error(call.responder, bytes.error());
        return;
    }
    call.responder.binary(std::move(*bytes));
}
void do_put_case_list_summaries(Call& call) {
    ARG(summaries, call.args.list("summaries"));
    STATE(state);
    answer(call.responder, put_case_list_summaries(*state, *summaries));
}
void do_get_document_recovery_warnings(Call& call) {
    STATE(state);
    answer(call.responder, get_document_recovery_warnings(*state));
}
void do_pick_pdf_file(Call& call) {
    // The dialog may close after this body has returned, when call no longer exists, so the
    // callback holds its own copy of the responder. No state is looked up, so picking works even
    // when the storage failed to open.
    shell::Responder responder = call.responder;
    pick_pdf_file(call.app.file_dialog(), [responder](Result<std::optional<PickedFile>> picked) mutable {
        answer(responder, picked);
    });
}
void do_pick_pdf_files(Call& call) {
    shell::Responder responder = call.responder;
    pick_pdf_files(call.app.file_dialog(), [responder](Result<std::vector<PickedFile>> picked) mutable {
        // Closing this dialog without a choice gives an empty list and so answers [], where the
        // single-file command answers null.
        answer(responder, picked);
    });
}
void do_create_document(Call& call) {
    ARG(input, call.args.record<NewDocumentInput>("input", read_new_document_input));
    ARG(path, call.args.text("filePath"));
    STATE(state);
    // The dialog is passed along because create_document opens only a path that this dialog
    // returned during the present run. A pick command therefore has to come first; any other path
    // gets a validation error.
    answer(call.responder, create_document(*state, call.app.file_dialog(), *input, *path));
}
void do_create_document_from_bytes(Call& call) {
    ARG(input, call.args.record<NewDocumentInput>("input", read_new_document_input));
    ARG(bytes, call.args.byte_view("fileBytes"));
    STATE(state);
    // create_document_from_bytes takes a span and does not own the bytes. The arguments stay alive
    // in invoke_handler until the body returns, so this call has to finish with them before then.
    answer(call.responder, create_document_from_bytes(*state, *input, *bytes));
}
void do_replace_document_from_bytes(Call& call) {
    ARG(input, call.args.record<NewDocumentInput>("input", read_new_document_input));
    ARG(bytes, call.args.byte_view("fileBytes"));
    STATE(state);
    answer(call.responder, replace_document_from_bytes(*state, *input, *bytes));
}
void do_check_document_files(Call& call) {
    ARG(ids, call.args.list("documentIds"));
    STATE(state);
    // The answer lists only the damaged files, each as its reason plus a documentId. If all the
    // files asked about are sound, it is an empty array.
    answer(call.responder, check_document_files(*state, *ids));
}
void do_get_document(Call& call) {
    ARG(id, call.args.text("documentId"));
    STATE(state);
    // When there is no such record the answer is null, whereas do_get_document_file_bytes answers
    // a not-found error for the same id.
    answer(call.responder, get_document(*state, *id));
}
void do_list_documents_for_case(Call& call) {
    ARG(id, call.args.text("caseId"));
    STATE(state);
    answer(call.responder, list_documents_for_case(*state, *id));
}
void do_get_document_file_bytes(Call& call) {
    ARG(id, call.args.text("documentId"));
    STATE(state);
    auto bytes = get_document_file_bytes(*state, *id);
    if (!bytes) {
        answer_error(call.responder, bytes.error());
        return;
    }
    call.responder.binary(std::move(*bytes));
}
void do_update_document_metadata(Call& call) {
    // The reader turns the JSON into a typed DocumentRecord before the state is looked up, so a
    // malformed record is rejected without touching the storage.
    ARG(document, call.args.record<DocumentRecord>("document", read_document_record));
    ARG(associations,
        call.args.record<std::vector<DocumentAssociation>>("associations", read_document_associations));
    STATE(state);
    answer(call.responder, update_document_metadata(*state, *document, *associations));
}
void do_delete_document(Call& call) {
    ARG(id, call.args.text("documentId"));
    STATE(state);
    answer(call.responder, delete_document(*state, *id));
}
void do_get_associations_for_case(Call& call) {
    ARG(id, call.args.text("caseId"));
    STATE(state);
    answer(call.responder, get_associations_for_case(*state, *id));
}
void do_get_associations_for_document(Call& call) {
    ARG(id, call.args.text("documentId"));
    STATE(state);
    answer(call.responder, get_associations_for_document(*state, *id));
}
void do_replace_all_data_full(Call& call) {
    ARG(cases, call.args.list("cases"));
    ARG(events, call.args.list("events"));
    ARG(documents, call.args.record<std::vector<DocumentRecord>>("documents", read_document_records));
    ARG(associations,
        call.args.record<std::vector<DocumentAssociation>>("associations", read_document_associations));
    // Read last, as in kFullRestore. All five arguments have to be readable before the command
    // function is called, so a bad one leaves the stored data as it was.
    ARG(files, call.args.bytes_by_id("fileBytesByDocumentId"));
    STATE(state);
    answer(call.responder, replace_all_data_full(*state, *cases, *events, *documents, *associations, *files));
}
void do_start_restore_journal(Call& call) {
    ARG(journal, call.args.value("journal"));
    STATE(state);
    answer(call.responder, start_restore_journal(*state, *journal));
}
void do_advance_restore_journal(Call& call) {
    ARG(done, call.args.value("casesDone"));
    STATE(state);
    answer(call.responder, advance_restore_journal(*state, *done));
}
void do_clear_restore_journal(Call& call) {
    STATE(state);
    answer(call.responder, clear_restore_journal(*state));
}
void do_get_restore_journal(Call& call) {
    STATE(state);
    answer(call.responder, get_restore_journal(*state));
}
// Opens the storage again after a failed start (the user cancelled the keyring's prompt, say): the
// set-up runs once more, and the commands after this one wait for it. An open storage is left as it is.
void do_retry_setup(Call& call) {
    STATE(state);
    // A null ready() is taken to mean that failure() is set, and the code below dereferences it
    // without a test. AppState has to keep that rule: one of the two is always there.
    if (state->ready() != nullptr) {
        call.responder.json("null");
        return;
    }
    // Copied first: the set-up replaces the state.
    const AppError failure = *state->failure();
    // If the set-up cannot be restarted, the caller gets the failure of the earlier start again.
    // After this call, state must not be used.
    if (!call.app.restart_setup()) {
        answer_error(call.responder, failure);
        return;
    }
    // Says only that the restart was accepted. Whether the storage opened is not examined here;
    // later commands show it.
    call.responder.json("null");
}
void do_get_max_document_size_bytes(Call& call) {
    // Plain decimal digits are already a valid JSON number, so no serialiser is needed.
    call.responder.json(std::to_string(get_max_document_size_bytes()));
}
void do_get_max_total_backup_document_bytes(Call& call) {
    call.responder.json(std::to_string(get_max_total_backup_document_bytes()));
}

#undef ARG
#undef STATE

// Adding or removing a row means changing the size here and in kNames. With too few rows, the
// array would end in entries with an empty name and a null body, and find_command would match
// those for an empty request name.
const std::array<Command, 40> kCommands{{
    {"check_db_ready", none(), do_check_db_ready},
    {"retry_setup", none(), do_retry_setup},
    {"list_cases", none(), do_list_cases},
    {"get_case", kCaseId, do_get_case},
    {"create_case", kCaseAndEvent, do_create_case},
    {"update_case", kCaseRecord, do_update_case},
    {"delete_case", kCaseId, do_delete_case},
    {"get_events_for_case", kCaseId, do_get_events_for_case},
    {"add_event", kEvent, do_add_event},
    {"update_event", kEvent, do_update_event},
    {"void_event", kEventId, do_void_event},
    {"delete_event", kEventId, do_delete_event},
    {"delete_all_data", none(), do_delete_all_data},
    {"replace_all_data", kCasesEvents, do_replace_all_data},
    {"import_case_bundle", kBundle, do_import_case_bundle},
    {"get_record_cases", kRecordIds, do_get_record_cases},
    {"get_case_list_rows", kStamp, do_get_case_list_rows},
    {"get_case_list_sources", kCaseIds, do_get_case_list_sources},
    {"put_case_list_summaries", kSummaries, do_put_case_list_summaries},
    {"get_document_recovery_warnings", none(), do_get_document_recovery_warnings},
    {"pick_pdf_file", none(), do_pick_pdf_file},
    {"pick_pdf_files", none(), do_pick_pdf_files},
    {"create_document", kFromPath, do_create_document},
    {"create_document_from_bytes", kFromBytes, do_create_document_from_bytes},
    {"replace_document_from_bytes", kFromBytes, do_replace_document_from_bytes},
    {"check_document_files", kDocumentIds, do_check_document_files},
    {"get_document", kDocumentId, do_get_document},
    {"list_documents_for_case", kCaseId, do_list_documents_for_case},
    {"get_document_file_bytes", kDocumentId, do_get_document_file_bytes},
    {"update_document_metadata", kMetadata, do_update_document_metadata},
    {"delete_document", kDocumentId, do_delete_document},
    {"get_associations_for_case", kCaseId, do_get_associations_for_case},
    {"get_associations_for_document", kDocumentId, do_get_associations_for_document},
    {"replace_all_data_full", kFullRestore, do_replace_all_data_full},
    {"start_restore_journal", kJournal, do_start_restore_journal},
    {"advance_restore_journal", kCasesDone, do_advance_restore_journal},
    {"clear_restore_journal", none(), do_clear_restore_journal},
    {"get_restore_journal", none(), do_get_restore_journal},
    {"get_max_document_size_bytes", none(), do_get_max_document_size_bytes},
    {"get_max_total_backup_document_bytes", none(), do_get_max_total_backup_document_bytes},
}};

// Has to stay below kCommands: objects in one source file are initialised in order of definition,
// and this one copies the names out of the finished table.
const std::array<std::string_view, 40> kNames = [] {
    std::array<std::string_view, 40> names{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) names[i] = kCommands[i].name;
    return names;
}();

// Exact match: same length, then the same bytes.
const Command* find_command(std::string_view name) {
    // A linear scan in which the first match wins, so a second row with the same name would never
    // run. The pointer returned leads into the constant table and stays valid.
    for (const auto& command : kCommands) {
        if (command.name.size() == name.size() && command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

// The names come in table order, and the span views a static array, so callers may keep it.
std::span<const std::string_view> command_names() { return kNames; }

bool invoke_handler(shell::AppHandle& app, const shell::CommandRequest& request, shell::Responder responder) {
    const Command* command = find_command(request.name);
    // Leaves before the responder is used, because on false the shell sends the rejection itself.
    if (command == nullptr) return false;
    auto args = CommandArguments::parse(command->name, request.body, command->arguments, request.attachments);
    if (!args) {
        // Parsing can fail in two ways, and each keeps its own route: an AppError goes out as an
        // error text, a Rejection through reject.
        if (const auto* error = std::get_if<AppError>(&args.error())) {
            answer_error(responder, *error);
        } else {
            responder.reject(std::get<Rejection>(std::move(args.error())));
        }
        // True means that the request was answered, not that it succeeded; false here would lead
        // the shell to answer a second time.
        return true;
    }
    Call call{app, *args, responder};
    command->body(call);
    return true;
}

}  // namespace orvalin::app
