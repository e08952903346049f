// The bodies of the 40 commands. Each body that takes the state answers with a copy of the stored
// error while the state is Failed and touches nothing else; otherwise it calls its storage routine
// and passes the answer on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/command_args.h"
#include "shell/platform.h"
#include "storage/app_error.h"
#include "storage/document_records.h"

namespace orvalin::app {

using storage::AppError;
using storage::DocumentAssociation;
using storage::DocumentRecord;
using storage::NewDocumentInput;
using storage::PickedFile;
using storage::RecoveryWarning;
template <class T>
using Result = storage::Result<T>;
using Json = nlohmann::json;

inline constexpr std::uint64_t kMaxDocumentBytes = 52'428'800;
inline constexpr std::uint64_t kMaxTotalBackupDocumentBytes = 52'428'800;

using storage::kDocumentNotFoundMessage;
inline constexpr std::string_view kPickedPathInvalidPrefix = "נתיב הקובץ שנבחר אינו תקין: ";
inline constexpr std::string_view kPathNotPickedMessage =
    "ניתן לצרף רק קובץ שנבחר בחלון בחירת הקבצים של התוכנה.";

// Cases and events.
Result<void> check_db_ready(const AppState& state);
Result<std::vector<RecoveryWarning>> get_document_recovery_warnings(const AppState& state);
Result<Json> list_cases(const AppState& state);
Result<Json> get_case(const AppState& state, const std::string& case_id);
Result<void> create_case(const AppState& state, const Json& case_record, const Json& first_event);
Result<void> update_case(const AppState& state, const Json& case_record);
Result<void> delete_case(const AppState& state, const std::string& case_id);
Result<Json> get_events_for_case(const AppState& state, const std::string& case_id);
Result<void> add_event(const AppState& state, const Json& event);
Result<void> update_event(const AppState& state, const Json& event);
Result<void> void_event(const AppState& state, const std::string& event_id);
Result<void> delete_event(const AppState& state, const std::string& event_id);
Result<void> delete_all_data(const AppState& state);
Result<void> replace_all_data(const AppState& state, const Json& cases, const Json& events);
Result<void> import_case_bundle(const AppState& state, const Json& case_record, const Json& events);
// A JSON list of texts (ids); anything else is Validation naming `key`.
Result<std::vector<std::string>> read_ids(const Json& list, std::string_view key);

// The stored case of each named event and document id, and how many events and documents are stored:
// {"eventCount", "events": [{"id", "caseId"}], "documentCount", "documents": [...]}, ids not stored
// left out. What an import or a restore judges a file's records by without reading every stored case.
inline constexpr std::size_t kMaxRecordCaseIds = 20'000;
Result<Json> get_record_cases(const AppState& state, const Json& event_ids, const Json& document_ids);

// The home list: the index of every case (its revision, and its summary when one is kept for the
// stamp), the sources (records, revisions, events) of the cases whose rows the front end derives, a
// batch at a time, and the summaries it computed from them.
inline constexpr std::size_t kMaxCaseListStampChars = 128;
inline constexpr std::size_t kMaxCaseListSummaries = 20'000;
inline constexpr std::size_t kMaxCaseListSummaryBytes = 65'536;
inline constexpr std::size_t kMaxCaseListSources = 5'000;

// A JSON text made by the storage, sent as it is.
struct JsonText {
    std::string text;
};

Result<JsonText> get_case_list_rows(const AppState& state, const std::string& stamp);
// The answer is the bytes of the JSON text: the page hands them to a worker unread.
Result<std::vector<std::uint8_t>> get_case_list_sources(const AppState& state, const Json& case_ids);
Result<std::int64_t> put_case_list_summaries(const AppState& state, const Json& summaries);

// The journal of a restore in progress (storage/restore_journal.h): set before the restore writes,
// advanced after each case a merge finished, cleared when it ended; what the last start left is read
// back. The journal travels as {caseCount, casesDone, fileName, mode, policy?, startedAt}.
Result<void> start_restore_journal(const AppState& state, const Json& journal);
Result<void> advance_restore_journal(const AppState& state, const Json& cases_done);
Result<void> clear_restore_journal(const AppState& state);
Result<Json> get_restore_journal(const AppState& state);

// Documents and the file dialog. The dialog commands answer when the user closes the dialog.
void pick_pdf_file(shell::FileDialog& dialog, std::function<void(Result<std::optional<PickedFile>>)> done);
void pick_pdf_files(shell::FileDialog& dialog, std::function<void(Result<std::vector<PickedFile>>)> done);
Result<DocumentRecord> create_document(const AppState& state, const shell::FileDialog& dialog,
                                       const NewDocumentInput& input, const std::string& file_path);
Result<DocumentRecord> create_document_from_bytes(const AppState& state, const NewDocumentInput& input,
                                                  std::span<const std::uint8_t> file_bytes);
// Puts the bytes' version in place of the stored document of input.id, in one step (see
// storage::replace_document_from_bytes).
Result<DocumentRecord> replace_document_from_bytes(const AppState& state, const NewDocumentInput& input,
                                                   std::span<const std::uint8_t> file_bytes);
// The named stored documents whose file is damaged, with the core's reason:
// [{"documentId", "kind", "message"}], in the order named.
Result<Json> check_document_files(const AppState& state, const Json& document_ids);
Result<std::optional<DocumentRecord>> get_document(const AppState& state, const std::string& document_id);
Result<std::vector<DocumentRecord>> list_documents_for_case(const AppState& state, const std::string& case_id);
Result<Bytes> get_document_file_bytes(const AppState& state, const std::string& document_id);
Result<void> update_document_metadata(const AppState& state, const DocumentRecord& document,
                                      const std::vector<DocumentAssociation>& associations);
Result<void> delete_document(const AppState& state, const std::string& document_id);
Result<std::vector<DocumentAssociation>> get_associations_for_case(const AppState& state, const std::string& case_id);
Result<std::vector<DocumentAssociation>> get_associations_for_document(const AppState& state,
                                                                       const std::string& document_id);
Result<void> replace_all_data_full(const AppState& state, const Json& cases, const Json& events,
                                   const std::vector<DocumentRecord>& documents,
                                   const std::vector<DocumentAssociation>& associations, const BytesById& files);
std::uint64_t get_max_document_size_bytes();
std::uint64_t get_max_total_backup_document_bytes();

}  // namespace orvalin::app
