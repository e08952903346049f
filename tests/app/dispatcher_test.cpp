// The command channel's native end as one table: name matching, argument extraction in order with the
// channel's plain-text rejections, and the answers of the Failed state.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/command_args.h"
#include "app/dispatcher.h"
#include "app/fake_app.h"
#include "storage/app_error.h"

namespace orvalin::app {
namespace {

using shell::CommandAnswer;
using storage::AppError;
using storage::ErrorKind;
using Kind = CommandAnswer::Kind;

// Drives the command dispatcher through fakes: a test registers a state on a FakeApp, passes a
// name and a JSON body to invoke_handler, and reads the answer back from a Captured. The error
// kept here is registered as the Failed state in most tests, so its wire text doubles as a signal
// that name, nesting and arguments were all accepted and the request got as far as the state. A
// parameterised table covers the wording of refusals, and separate tests cover the command list,
// retry_setup, raw byte attachments and held dialogs. One test skips the dispatcher and calls
// CommandArguments::parse directly, to see whether a byte view points into its attachment.
const AppError kStored = AppError(ErrorKind::KeyMissingButDatabaseExists, "המפתח חסר אך מסד הנתונים קיים.");

// What the page receives: "unhandled" stands for the shell's own "Command <name> not found".
struct Expect {
    // Json, Error and Rejection pair up with the Kind values of the same name; Unhandled has no
    // counterpart there, because in that case no answer is sent at all.
    enum class As { Unhandled, Json, Error, Rejection } as;
    // Compared in full with the answer's text, so a changed quote or backtick in a message fails
    // the row. Unhandled rows leave it empty and it is not read for them.
    std::string text;
};

// An aggregate filled by position in rows(), so reordering its fields would silently swap name and
// body, which are both strings.
struct Row {
    // Passed on exactly as written, including the trailing space of "list_cases ", since an
    // inexact match has to be refused.
    std::string name;
    // Raw text rather than a parsed value, so that a row can hold a repeated member, a non-object
    // or something that is not JSON.
    std::string body;
    Expect expect;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. The cut at 80
// characters matters for the row with 100,000 nested arrays, whose body is 200,000 characters
// long; a shorter body is printed whole.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name << " " << row.body.substr(0, 80); }

// Goes through the same to_wire_text() as the error type offers, so the tests pin which error is
// answered, not how an error is spelled on the wire.
std::string stored_wire() { return kStored.to_wire_text(); }
// Takes the message from too_deep_message(), so a rewording there needs no change in the rows;
// what they fix is that it arrives as a validation error.
std::string too_deep_wire() { return AppError::validation(too_deep_message()).to_wire_text(); }

// Arrays nested `levels` deep.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// A document input that reads without complaint, kept as bare JSON text so that bodies can be
// built by concatenation after "input":. It has to stay complete: the row whose input is just
// {"id":"doc_1"} is refused with "missing field `caseId`", and losing a member here could make the
// fileBytes rows fail on input instead, as input is read first.
const std::string kInput =
    R"({"id":"doc_1","caseId":"case_1","originalFilename":"a.pdf","title":"t","docType":"other","tags":[],)"
    R"("createdAt":"2026-01-01T00:00:00.000Z","associations":[]})";

// Together the rows fix the order of the checks: name, then nesting, then whether the body is an
// object, then the arguments, then the state. For example, "nope" with an unparsable body is
// Unhandled, get_case with 100,000 nested arrays gets the nesting error although it is no object
// either, and get_case with {} is rejected for its missing caseId although the state is Failed.
// Moving one check ahead of another changes the answer of such a row.
std::vector<Row> rows() {
    using A = Expect::As;
    // Lists are checked for being lists, not for their elements: {"caseIds":"c"} is rejected while
    // {"caseIds":[7]} reaches the state. Byte arrays are the exception, with 255 accepted and 256
    // refused. Where d1 is [300], then d2 is null, then d1 is [-1], the null is reported: the
    // first d1 is dropped and d2 is met before the last one. Depth adds up over mixed containers:
    // in {"x":[{"y":...}]} the body, the array and the inner object are 3 levels, so 62 more make
    // 65, one over the limit.
    return {
        // Names: exact, case-sensitive, whole.
        {"no_such_command", "{}", {A::Unhandled, ""}},
        {"List_cases", "{}", {A::Unhandled, ""}},
        {"list_cases ", "{}", {A::Unhandled, ""}},
        {"list_case", "{}", {A::Unhandled, ""}},
        {"", "{}", {A::Unhandled, ""}},
        // An unknown name is refused before its body is looked at.
        {"nope", "not json", {A::Unhandled, ""}},
        // Extra members are ignored; the state's error is the answer.
        {"list_cases", R"({"foo":1})", {A::Error, stored_wire()}},
        {"check_db_ready", "{}", {A::Error, stored_wire()}},
        {"get_document_recovery_warnings", "{}", {A::Error, stored_wire()}},
        {"delete_all_data", "{}", {A::Error, stored_wire()}},
        // Missing and malformed arguments are refused even while the state is Failed.
        {"get_case", "{}", {A::Rejection, "command get_case missing required key caseId"}},
        {"get_case", R"({"caseId":null})",
         {A::Rejection, "invalid args `caseId` for command `get_case`: invalid type: null, expected a string"}},
        {"get_case", R"({"caseId":5})",
         {A::Rejection, "invalid args `caseId` for command `get_case`: invalid type: integer `5`, expected a string"}},
        {"get_case", R"({"caseId":"c1"})", {A::Error, stored_wire()}},
        {"delete_event", R"({"eventId":["e"]})",
         {A::Rejection, "invalid args `eventId` for command `delete_event`: invalid type: sequence, expected a string"}},
        // A JSON value accepts null; a text does not.
        {"add_event", R"({"event":null})", {A::Error, stored_wire()}},
        {"add_event", R"({})", {A::Rejection, "command add_event missing required key event"}},
        {"create_case", R"({"caseRecord":{"id":"c"}})", {A::Rejection, "command create_case missing required key firstEvent"}},
        {"create_case", R"({"firstEvent":{}})", {A::Rejection, "command create_case missing required key caseRecord"}},
        {"update_case", R"({"caseRecord":"text is a JSON value too"})", {A::Error, stored_wire()}},
        // Lists.
        {"replace_all_data", R"({"cases":{},"events":[]})",
         {A::Rejection, "invalid args `cases` for command `replace_all_data`: invalid type: map, expected a sequence"}},
        {"replace_all_data", R"({"cases":[],"events":null})",
         {A::Rejection, "invalid args `events` for command `replace_all_data`: invalid type: null, expected a sequence"}},
        {"import_case_bundle", R"({"caseRecord":null,"events":[1,"x",null]})", {A::Error, stored_wire()}},
        {"get_case_list_rows", "{}", {A::Rejection, "command get_case_list_rows missing required key stamp"}},
        {"get_case_list_rows", R"({"stamp":7})",
         {A::Rejection, "invalid args `stamp` for command `get_case_list_rows`: invalid type: integer `7`, expected a string"}},
        {"get_case_list_sources", "{}", {A::Rejection, "command get_case_list_sources missing required key caseIds"}},
        {"get_case_list_sources", R"({"caseIds":"c"})",
         {A::Rejection,
          "invalid args `caseIds` for command `get_case_list_sources`: invalid type: string \"c\", expected a sequence"}},
        {"get_case_list_sources", R"({"caseIds":[7]})", {A::Error, stored_wire()}},
        {"get_record_cases", R"({"eventIds":[]})", {A::Rejection, "command get_record_cases missing required key documentIds"}},
        {"get_record_cases", R"({"eventIds":{},"documentIds":[]})",
         {A::Rejection, "invalid args `eventIds` for command `get_record_cases`: invalid type: map, expected a sequence"}},
        {"get_record_cases", R"({"eventIds":[7],"documentIds":[]})", {A::Error, stored_wire()}},
        {"put_case_list_summaries", R"({"summaries":{}})",
         {A::Rejection,
          "invalid args `summaries` for command `put_case_list_summaries`: invalid type: map, expected a sequence"}},
        {"put_case_list_summaries", R"({"summaries":[{"caseId":1}]})", {A::Error, stored_wire()}},
        // Byte arrays: integers 0..255 only; the first unreadable argument in table order decides.
        {"create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[37,80,256]})",
         {A::Rejection,
          "invalid args `fileBytes` for command `create_document_from_bytes`: invalid value: integer `256`, expected u8"}},
        {"create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[1,-1]})",
         {A::Rejection,
          "invalid args `fileBytes` for command `create_document_from_bytes`: invalid value: integer `-1`, expected u8"}},
        {"create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[1.5]})",
         {A::Rejection,
          "invalid args `fileBytes` for command `create_document_from_bytes`: invalid type: floating point `1.5`, expected u8"}},
        {"create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":"JVBER"})",
         {A::Rejection,
          "invalid args `fileBytes` for command `create_document_from_bytes`: invalid type: string \"JVBER\", expected a sequence"}},
        {"create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[[1]]})",
         {A::Rejection,
          "invalid args `fileBytes` for command `create_document_from_bytes`: invalid type: sequence, expected u8"}},
        {"create_document_from_bytes", R"({"fileBytes":[256]})",
         {A::Rejection, "command create_document_from_bytes missing required key input"}},
        // The restore's journal: its one argument must be there, whatever it holds.
        {"start_restore_journal", "{}", {A::Rejection, "command start_restore_journal missing required key journal"}},
        {"start_restore_journal", R"({"journal":"x"})", {A::Error, stored_wire()}},
        {"advance_restore_journal", "{}", {A::Rejection, "command advance_restore_journal missing required key casesDone"}},
        {"advance_restore_journal", R"({"casesDone":"3"})", {A::Error, stored_wire()}},
        {"create_document_from_bytes", R"({"input":)" + kInput + "}",
         {A::Rejection, "command create_document_from_bytes missing required key fileBytes"}},
        {"create_document_from_bytes", R"({"input":null,"fileBytes":[]})",
         {A::Rejection,
          "invalid args `input` for command `create_document_from_bytes`: invalid type: null, expected struct NewDocumentInput"}},
        {"create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[0,255]})", {A::Error, stored_wire()}},
        // The replacement of a stored document reads its arguments as the creation from bytes does.
        {"replace_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[37,80,256]})",
         {A::Rejection,
          "invalid args `fileBytes` for command `replace_document_from_bytes`: invalid value: integer `256`, expected u8"}},
        {"replace_document_from_bytes", R"({"fileBytes":[37]})",
         {A::Rejection, "command replace_document_from_bytes missing required key input"}},
        {"replace_document_from_bytes", R"({"input":)" + kInput + "}",
         {A::Rejection, "command replace_document_from_bytes missing required key fileBytes"}},
        {"replace_document_from_bytes", R"({"input":{"id":"doc_1"},"fileBytes":[]})",
         {A::Rejection,
          "invalid args `input` for command `replace_document_from_bytes`: missing field `caseId`"}},
        {"replace_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[0,255]})", {A::Error, stored_wire()}},
        // The check of stored documents' files takes a list of ids.
        {"check_document_files", "{}", {A::Rejection, "command check_document_files missing required key documentIds"}},
        {"check_document_files", R"({"documentIds":"doc_1"})",
         {A::Rejection,
          "invalid args `documentIds` for command `check_document_files`: invalid type: string \"doc_1\", expected a sequence"}},
        {"check_document_files", R"({"documentIds":["doc_1",7]})", {A::Error, stored_wire()}},
        // Bytes by identifier.
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":[1,2],"d2":[300]}})",
         {A::Rejection,
          "invalid args `fileBytesByDocumentId` for command `replace_all_data_full`: invalid value: integer `300`, expected u8"}},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":[]})",
         {A::Rejection,
          "invalid args `fileBytesByDocumentId` for command `replace_all_data_full`: invalid type: sequence, expected a map"}},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":null}})",
         {A::Rejection,
          "invalid args `fileBytesByDocumentId` for command `replace_all_data_full`: invalid type: null, expected a sequence"}},
        {"replace_all_data_full", R"({"cases":[],"events":[],"documents":[],"associations":[]})",
         {A::Rejection, "command replace_all_data_full missing required key fileBytesByDocumentId"}},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":[1]}})",
         {A::Error, stored_wire()}},
        // A repeated identifier is read like a repeated member of the body: its last value counts.
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":[300],"d1":[1]}})",
         {A::Error, stored_wire()}},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":[1],"d1":[300]}})",
         {A::Rejection,
          "invalid args `fileBytesByDocumentId` for command `replace_all_data_full`: invalid value: integer `300`, expected u8"}},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":[1,2],"d1":{"__orvalinBytes":0}}})",
         {A::Rejection,
          "invalid args `fileBytesByDocumentId` for command `replace_all_data_full`: invalid type: map, expected a sequence"}},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":[300],"d2":null,"d1":[-1]}})",
         {A::Rejection,
          "invalid args `fileBytesByDocumentId` for command `replace_all_data_full`: invalid type: null, expected a sequence"}},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{"d1":[300]},"fileBytesByDocumentId":{"d1":[1]}})",
         {A::Error, stored_wire()}},
        {"update_case", R"({"caseRecord":{"id":1},"caseRecord":"last"})", {A::Error, stored_wire()}},
        // Nesting: 64 levels (the body's own counted) are read, one more is a Validation error, also
        // inside a member no argument names and before the state is looked at.
        {"update_case", R"({"caseRecord":)" + nested(63) + "}", {A::Error, stored_wire()}},
        {"update_case", R"({"caseRecord":)" + nested(64) + "}", {A::Error, too_deep_wire()}},
        {"update_case", R"({"other":)" + nested(64) + R"(,"caseRecord":{}})", {A::Error, too_deep_wire()}},
        {"list_cases", R"({"x":[{"y":)" + nested(62) + "}]}", {A::Error, too_deep_wire()}},
        {"get_case", nested(100'000), {A::Error, too_deep_wire()}},
        {"get_case", nested(64), {A::Rejection, "invalid args for command `get_case`: invalid type: sequence, expected a map"}},
        // The commands that need no state answer the same while storage is unavailable.
        {"get_max_document_size_bytes", "{}", {A::Json, "52428800"}},
        {"get_max_total_backup_document_bytes", R"({"x":[1,2,3]})", {A::Json, "52428800"}},
        {"pick_pdf_file", "{}", {A::Json, "null"}},
        {"pick_pdf_files", "{}", {A::Json, "[]"}},
        // A body that is not an object.
        {"list_cases", "[]", {A::Rejection, "invalid args for command `list_cases`: invalid type: sequence, expected a map"}},
    };
}

// An empty fixture; it exists to carry Row as the parameter type, and each row builds its own app
// inside the test body.
class DispatcherTable : public ::testing::TestWithParam<Row> {};

// Runs one row against a fresh app in the Failed state. An Unhandled row checks that nothing was
// sent and stops there; any other row needs exactly one answer, whose kind and text must both
// match.
TEST_P(DispatcherTable, AnswersAsThePageExpects) {
    const Row& row = GetParam();
    testing::FakeApp app;
    // The state must be registered before the call, because without one a state command could not
    // answer with the stored error that the Error rows expect.
    app.state().manage(std::make_shared<AppState>(AppState::failed(kStored)));
    testing::Captured captured;
    // The return value says whether the name was recognised; the answer itself comes through the
    // responder, so the two are checked separately.
    const bool handled = invoke_handler(app, {row.name, row.body}, captured.responder());
    if (row.expect.as == Expect::As::Unhandled) {
        EXPECT_FALSE(handled);
        // The shell writes its own reply to an unknown name, so an answer sent from here as well
        // would give the page two.
        EXPECT_EQ(captured.answers, 0);
        // Leaves before the answer is dereferenced below, as there is none in this case.
        return;
    }
    ASSERT_TRUE(handled);
    // Has to be an ASSERT: the next line dereferences the optional, which is undefined behaviour
    // when it is empty. It also catches a command that answers twice.
    ASSERT_EQ(captured.answers, 1);
    const auto& answer = *captured.answer;
    switch (row.expect.as) {
        case Expect::As::Json: EXPECT_EQ(answer.kind, Kind::Json); break;
        case Expect::As::Error: EXPECT_EQ(answer.kind, Kind::Error); break;
        case Expect::As::Rejection: EXPECT_EQ(answer.kind, Kind::Rejection); break;
        // Reached by no row, since Unhandled has already returned; it stands in for that value in
        // the switch.
        default: break;
    }
    EXPECT_EQ(answer.text, row.expect.text);
}

// Turns each row into a test of its own, so one failing row does not stop the others. The tests
// are numbered by position, so inserting a row in the middle shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Commands, DispatcherTable, ::testing::ValuesIn(rows()));

// Guards the list itself: a command added or removed must be reflected here and in the count of
// the next test.
TEST(Dispatcher, KnowsExactlyTheFortyCommands) {
    auto names = command_names();
    EXPECT_EQ(names.size(), 40u);
    // A set drops repeats, so 40 entries here as well as in the list mean that no name is listed
    // twice.
    std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), 40u);
    for (auto name : names) {
        // The bounds are the lengths of real names: get_case has 8 characters.
        EXPECT_GE(name.size(), 8u) << name;
        // get_max_total_backup_document_bytes has 35 characters, so a longer name needs this bound
        // raised.
        EXPECT_LE(name.size(), 35u) << name;
    }
}

// Complements the table by covering the commands it leaves out. The count check ties the list to
// command_names(): 35 calls plus the 5 exceptions make 40, so a new command breaks the test until
// it is added to the calls or counted among the exceptions.
TEST(Dispatcher, TheFailedStateAnswersEveryStateCommandWithTheStoredError) {
    // Every command that takes the state, with readable arguments, answers the stored error.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"check_db_ready", "{}"},
        {"list_cases", "{}"},
        {"get_case", R"({"caseId":"c"})"},
        {"create_case", R"({"caseRecord":{},"firstEvent":{}})"},
        {"update_case", R"({"caseRecord":{}})"},
        {"delete_case", R"({"caseId":"c"})"},
        {"get_events_for_case", R"({"caseId":"c"})"},
        {"add_event", R"({"event":{}})"},
        {"update_event", R"({"event":{}})"},
        {"void_event", R"({"eventId":"e"})"},
        {"delete_event", R"({"eventId":"e"})"},
        {"delete_all_data", "{}"},
        {"replace_all_data", R"({"cases":[],"events":[]})"},
        {"import_case_bundle", R"({"caseRecord":{},"events":[]})"},
        {"get_case_list_rows", R"({"stamp":"s"})"},
        {"get_case_list_sources", R"({"caseIds":["c"]})"},
        {"put_case_list_summaries", R"({"summaries":[]})"},
        {"get_record_cases", R"({"eventIds":["e"],"documentIds":[]})"},
        {"get_document_recovery_warnings", "{}"},
        {"create_document", R"({"input":)" + kInput + R"(,"filePath":"/etc/passwd"})"},
        {"create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[]})"},
        {"replace_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":[]})"},
        {"check_document_files", R"({"documentIds":["d"]})"},
        {"get_document", R"({"documentId":"d"})"},
        {"list_documents_for_case", R"({"caseId":"c"})"},
        {"get_document_file_bytes", R"({"documentId":"d"})"},
        {"update_document_metadata",
         R"({"document":{"id":"d","caseId":"c","originalFilename":"a.pdf","title":"t","docType":"x","tags":[],)"
         R"("mimeType":"application/pdf","sizeBytes":1,"checksumSha256":"00","createdAt":"a","updatedAt":"b"},"associations":[]})"},
        {"delete_document", R"({"documentId":"d"})"},
        {"get_associations_for_case", R"({"caseId":"c"})"},
        {"get_associations_for_document", R"({"documentId":"d"})"},
        {"replace_all_data_full",
         R"({"cases":[],"events":[],"documents":[],"associations":[],"fileBytesByDocumentId":{}})"},
        {"start_restore_journal", R"({"journal":{}})"},
        {"advance_restore_journal", R"({"casesDone":1})"},
        {"clear_restore_journal", "{}"},
        {"get_restore_journal", "{}"},
    };
    // Beside these: the two file dialogs and the two limits, which need no state, and retry_setup (below).
    EXPECT_EQ(calls.size() + 5, command_names().size());
    // Each call gets its own app and state, so commands such as delete_all_data or
    // clear_restore_journal cannot influence the ones after them.
    for (const auto& [name, body] : calls) {
        testing::FakeApp app;
        app.state().manage(std::make_shared<AppState>(AppState::failed(kStored)));
        testing::Captured captured;
        // An ASSERT here ends the whole loop, so after a failure the remaining commands are not
        // tried; the name in the message tells which one stopped it.
        ASSERT_TRUE(invoke_handler(app, {name, body}, captured.responder())) << name;
        ASSERT_TRUE(captured.answer) << name;
        // The text is added to the message because a Rejection at this point usually means that
        // the body in the list no longer fits the command's arguments.
        EXPECT_EQ(captured.answer->kind, Kind::Error) << name << ": " << captured.answer->text;
        EXPECT_EQ(captured.answer->text, stored_wire()) << name;
    }
}

// Walks through four starting points: failed and able to run again, failed and refused, ready, and
// no state at all. The restarts counter tells whether the set-up was run, and check_db_ready shows
// which state is in force afterwards.
TEST(Dispatcher, RetrySetupRunsTheSetUpAgainOnlyAfterAFailure) {
    // Different from kStored, so the answers in this test can be traced to the state registered
    // here.
    const AppError locked = AppError::key_store("שגיאה בקריאת מפתח ההצפנה: a keyring is locked and was not unlocked");
    // Sends retry_setup and returns its answer. GoogleTest's ASSERT macros return void and cannot
    // be used in a lambda that returns a value, so value_or supplies a default answer where an
    // empty optional would otherwise be dereferenced.
    auto retry = [](testing::FakeApp& app) {
        testing::Captured captured;
        EXPECT_TRUE(invoke_handler(app, {"retry_setup", "{}"}, captured.responder()));
        EXPECT_EQ(captured.answers, 1);
        return captured.answer.value_or(CommandAnswer{});
    };
    // Reads the current state from outside: check_db_ready gives the stored error while the state
    // is Failed and null once it is ready.
    auto check = [](testing::FakeApp& app) {
        testing::Captured captured;
        invoke_handler(app, {"check_db_ready", "{}"}, captured.responder());
        return captured.answer.value_or(CommandAnswer{});
    };

    // After a failed start: the set-up runs again, and the commands after it see what it registered.
    testing::FakeApp failed;
    failed.state().manage(std::make_shared<AppState>(AppState::failed(locked)));
    // Stands in for the set-up. It registers another failure with a text of its own, so the check
    // after the retry can tell a replaced state from the old one; registering the same error again
    // would prove nothing.
    failed.rerun = [](testing::FakeApp& app) {
        app.state().manage(std::make_shared<AppState>(AppState::failed(AppError::io("רק כדי לראות שהמצב הוחלף"))));
    };
    const auto answered = retry(failed);
    // The retry succeeds as a command even though the set-up it ran has failed again: null says
    // that it was run, and the new outcome is learned from the next command.
    EXPECT_EQ(answered.kind, Kind::Json);
    EXPECT_EQ(answered.text, "null");
    EXPECT_EQ(failed.restarts, 1);
    // The new error proves that manage() replaced the registered state and that later commands
    // look it up afresh instead of keeping the one from the start.
    EXPECT_EQ(check(failed).text, AppError::io("רק כדי לראות שהמצב הוחלף").to_wire_text());

    // A window that cannot run the set-up again: the stored error, nothing changed.
    testing::FakeApp refused;
    // Makes the fake decline to run the set-up, so the state has to stay as it is registered on
    // the next line.
    refused.restart_refused = true;
    refused.state().manage(std::make_shared<AppState>(AppState::failed(locked)));
    const auto refusal = retry(refused);
    EXPECT_EQ(refusal.kind, Kind::Error);
    EXPECT_EQ(refusal.text, locked.to_wire_text());
    // Asked again after the refusal, to show that the failed attempt neither cleared nor replaced
    // the state.
    EXPECT_EQ(check(refused).text, locked.to_wire_text());

    // An open storage is never opened a second time.
    testing::FakeApp ready;
    // An empty ReadyState is enough here, as neither retry_setup nor check_db_ready needs anything
    // from an open storage to give these answers.
    ready.state().manage(std::make_shared<AppState>(AppState::ready(ReadyState{})));
    EXPECT_EQ(retry(ready).text, "null");
    // The answer alone would not tell this case from a real retry, since both give null; the
    // counter does.
    EXPECT_EQ(ready.restarts, 0);
    EXPECT_EQ(check(ready).text, "null");

    // Arguments are not looked at; without a registered state the request is refused.
    testing::FakeApp none;
    // A missing state is a Rejection, not an Error: there is no stored error that could be
    // answered.
    EXPECT_EQ(retry(none).kind, Kind::Rejection);
    EXPECT_EQ(none.restarts, 0);
}

// Checks that a marker object {"__orvalinBytes":n} in the body stands for attachment n, counted
// from 0, and that anything not exactly of that form is treated as an ordinary object, which is no
// byte array.
TEST(Dispatcher, ByteArraysMayTravelAsRawAttachments) {
    const std::vector<std::uint8_t> first = {37, 80, 68, 70};
    const std::vector<std::uint8_t> second(100000, 7);
    // The spans do not own their bytes, so both vectors must outlive every request that carries
    // this list.
    const std::vector<std::span<const std::uint8_t>> attachments = {first, second};
    // Sends one request with both attachments to a Failed app. Getting the stored error back
    // therefore means that the marker was accepted, because an unreadable argument is rejected
    // before the state is asked.
    auto run = [&](const std::string& name, const std::string& body) {
        testing::FakeApp app;
        app.state().manage(std::make_shared<AppState>(AppState::failed(kStored)));
        testing::Captured captured;
        shell::CommandRequest request{name, body};
        request.attachments = attachments;
        EXPECT_TRUE(invoke_handler(app, request, captured.responder()));
        return captured.answer.value_or(shell::CommandAnswer{});
    };
    // A marker that names an attachment is read as the byte array: the request reaches the body.
    EXPECT_EQ(run("create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":{"__orvalinBytes":1}})").text,
              stored_wire());
    // Both spellings may be mixed within one map: a is taken from attachment 0 and b is read from
    // the numbers in the body.
    EXPECT_EQ(run("replace_all_data_full",
                  R"({"cases":[],"events":[],"documents":[],"associations":[],)"
                  R"("fileBytesByDocumentId":{"a":{"__orvalinBytes":0},"b":[1,2]}})")
                  .text,
              stored_wire());
    // A marker naming no attachment, or any other object, is refused as before.
    for (const std::string bad : {R"({"__orvalinBytes":2})", R"({"__orvalinBytes":-1})", R"({"other":0})", "{}",
                                  R"({"__orvalinBytes":0,"x":[1]})"}) {
        // With two attachments the valid indices are 0 and 1, so 2 is just past the end. The last
        // case names the existing attachment 0, yet its extra member x disqualifies it.
        auto answer = run("create_document_from_bytes", R"({"input":)" + kInput + R"(,"fileBytes":)" + bad + "}");
        EXPECT_EQ(answer.kind, Kind::Rejection) << bad;
        // The wording is the one for any object in place of a list, so the page cannot tell a bad
        // marker from an ordinary map.
        EXPECT_EQ(answer.text,
                  "invalid args `fileBytes` for command `create_document_from_bytes`: invalid type: map, expected a sequence")
            << bad;
    }
}

// Compares the two ways to read a byte argument: byte_view, which for an attachment points at the
// attached bytes themselves, and bytes, which gives a vector. Both must yield the same content
// whatever form the body used.
TEST(Dispatcher, AByteArgumentReadsTheSameWhetherAttachedOrSpelledOut) {
    const std::vector<std::uint8_t> first = {37, 80, 68, 70};
    const std::vector<std::uint8_t> second(100000, 7);
    const std::vector<std::span<const std::uint8_t>> attachments = {first, second};
    // Lists fileBytes alone, so the bodies below need no input although the command name passed to
    // parse belongs to a command that requires one.
    static constexpr ArgumentSpec kSpec[] = {{"fileBytes", ArgumentForm::ByteArray}};
    struct Case {
        std::string body;
        std::vector<std::uint8_t> expected;
        const std::uint8_t* seen_in_place;  // the attachment the view must point into, if any
    };
    // The repeated members go both ways, marker then numbers and numbers then marker, so that a
    // leftover from the earlier value would show up as wrong content or a wrong address.
    const Case cases[] = {
        {R"({"fileBytes":{"__orvalinBytes":1}})", second, second.data()},
        {R"({"fileBytes":[1,2,255]})", {1, 2, 255}, nullptr},
        // A repeated member: the last value counts, whichever form each has.
        {R"({"fileBytes":{"__orvalinBytes":1},"fileBytes":[9]})", {9}, nullptr},
        {R"({"fileBytes":[9],"fileBytes":{"__orvalinBytes":0}})", first, first.data()},
        {R"({"fileBytes":{"__orvalinBytes":0},"fileBytes":{"__orvalinBytes":1}})", second, second.data()},
    };
    for (const auto& c : cases) {
        auto args = CommandArguments::parse("create_document_from_bytes", c.body, kSpec, attachments);
        ASSERT_TRUE(args) << c.body;
        auto view = args->byte_view("fileBytes");
        ASSERT_TRUE(view) << c.body;
        // The form with four iterators also compares lengths; with three, a view longer than the
        // expected bytes would read past their end.
        EXPECT_TRUE(std::equal(view->begin(), view->end(), c.expected.begin(), c.expected.end())) << c.body;
        if (c.seen_in_place != nullptr) {
            // Equal content would also hold for a copy. The same address shows that the attachment
            // was not copied, which also means that the view is valid only as long as the attached
            // bytes are.
            EXPECT_EQ(view->data(), c.seen_in_place) << c.body;
        }
        auto copy = args->bytes("fileBytes");
        ASSERT_TRUE(copy) << c.body;
        EXPECT_EQ(*copy, c.expected) << c.body;
    }
    // A marker that is not one stays refused through the view too.
    auto bad = CommandArguments::parse("create_document_from_bytes", R"({"fileBytes":{"__orvalinBytes":0,"x":1}})", kSpec,
                                       attachments);
    // Parsing succeeds in spite of the malformed marker; the refusal comes when the argument is
    // read, so a caller has to check the result of byte_view as well as that of parse.
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->byte_view("fileBytes"));
}

// Fixes that the state comes before the size check: a document over the limit still gets the
// stored error while storage is unavailable.
TEST(Dispatcher, TheFailedStateAnswersBeforeTheSizeLimitIsChecked) {
    // One byte more than the 52,428,800 (50 × 1024 × 1024) that get_max_document_size_bytes
    // answers.
    const std::vector<std::uint8_t> over(52'428'801, 0);
    testing::FakeApp app;
    app.state().manage(std::make_shared<AppState>(AppState::failed(kStored)));
    testing::Captured captured;
    shell::CommandRequest request{"create_document_from_bytes",
                                  R"({"input":)" + kInput + R"(,"fileBytes":{"__orvalinBytes":0}})"};
    // Attached rather than spelled out, so the body stays short; the vector must stay alive until
    // the handler has returned.
    request.attachments = {std::span<const std::uint8_t>(over)};
    ASSERT_TRUE(invoke_handler(app, request, captured.responder()));
    ASSERT_TRUE(captured.answer);
    EXPECT_EQ(captured.answer->kind, Kind::Error);
    EXPECT_EQ(captured.answer->text, stored_wire());
}

// Shows that a command can be accepted now and answered later: the handler returns while the
// dialog is open, and the answer follows when it closes.
TEST(Dispatcher, ADialogCommandAnswersOnlyWhenTheDialogCloses) {
    testing::FakeApp app;
    app.state().manage(std::make_shared<AppState>(AppState::failed(kStored)));
    // Keeps the fake dialog open until finish() is called. Without it the answer comes during the
    // call, as the pick_pdf_files row of the table relies on.
    app.dialog.hold = true;
    testing::Captured captured;
    // True means that the command was recognised, not that it has been answered; the next line
    // finds no answer yet.
    ASSERT_TRUE(invoke_handler(app, {"pick_pdf_files", "{}"}, captured.responder()));
    EXPECT_EQ(captured.answers, 0);
    ASSERT_TRUE(app.dialog.waiting());
    // An ASSERT, because the lines below index the first filter.
    ASSERT_EQ(app.dialog.last_filters.size(), 1u);
    EXPECT_EQ(app.dialog.last_filters[0].name, "PDF");
    EXPECT_EQ(app.dialog.last_filters[0].extensions, std::vector<std::string>{"pdf"});
    // Sets this command apart from pick_pdf_file, and explains the cancelled answers: an empty
    // list here, null for the single file in the table.
    EXPECT_TRUE(app.dialog.last_multiple);
    app.dialog.finish();  // cancelled
    // Exactly one answer after closing, checked before the optional is dereferenced.
    ASSERT_EQ(captured.answers, 1);
    EXPECT_EQ(captured.answer->text, "[]");
}

}  // namespace
}  // namespace orvalin::app
