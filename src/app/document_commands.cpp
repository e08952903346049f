// The document commands: creating documents from a picked file or from bytes, reading, editing and
// deleting them, and the full restore with document files.
#include "app/commands.h"

#include <algorithm>

#include "storage/database.h"
#include "storage/document_file.h"
#include "storage/intake.h"
#include "storage/restore.h"
#include "storage/vault.h"

namespace orvalin::app {

namespace {

Result<const ReadyState*> ready(const AppState& state) {
    if (const AppError* failure = state.failure()) return std::unexpected(*failure);
    return state.ready();
}

}  // namespace

Result<DocumentRecord> create_document(const AppState& state, const shell::FileDialog& dialog,
                                       const NewDocumentInput& input, const std::string& file_path) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    // Only a file that this program's own dialog returned during this run may be opened: a page
    // script must not be able to read arbitrary files through this command.
    // The path is opened exactly as the dialog returned it, so it may hold no "." or ".." step: after
    // a link, ".." leaves the folder the user saw.
    const std::filesystem::path path(file_path);
    const bool plain = std::none_of(path.begin(), path.end(), [](const std::filesystem::path& step) {
        return step == "." || step == "..";
    });
    if (!path.is_absolute() || !plain || !dialog.was_picked(path)) {
        return std::unexpected(AppError::validation(std::string(kPathNotPickedMessage)));
    }
    return storage::create_document_from_path(*(*r)->db, (*r)->vault_dir, (*r)->master_key.bytes(), input, path);
}

Result<DocumentRecord> create_document_from_bytes(const AppState& state, const NewDocumentInput& input,
                                                  std::span<const std::uint8_t> file_bytes) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    if (file_bytes.size() > kMaxDocumentBytes) return std::unexpected(storage::document_too_large_error());
    return storage::store_new_document(*(*r)->db, (*r)->vault_dir, (*r)->master_key.bytes(), input, file_bytes);
}

Result<DocumentRecord> replace_document_from_bytes(const AppState& state, const NewDocumentInput& input,
                                                   std::span<const std::uint8_t> file_bytes) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return storage::replace_document_from_bytes(*(*r)->db, (*r)->vault_dir, (*r)->master_key.bytes(), input,
                                                file_bytes);
}

Result<Json> check_document_files(const AppState& state, const Json& document_ids) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto ids = read_ids(document_ids, "documentIds");
    if (!ids) return std::unexpected(ids.error());
    auto damaged = storage::check_document_files(*(*r)->db, (*r)->vault_dir, (*r)->master_key.bytes(), *ids);
    if (!damaged) return std::unexpected(damaged.error());
    Json out = Json::array();
    for (const auto& file : *damaged) {
        Json entry = file.reason.to_wire();
        entry["documentId"] = file.document_id;
        out.push_back(std::move(entry));
    }
    return out;
}

Result<void> replace_all_data_full(const AppState& state, const Json& cases, const Json& events,
                                   const std::vector<DocumentRecord>& documents,
                                   const std::vector<DocumentAssociation>& associations, const BytesById& files) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto elements = [](const Json& list) {
        std::vector<Json> out;
        if (list.is_array()) out.assign(list.begin(), list.end());
        return out;
    };
    return storage::replace_all_with_files(*(*r)->db, (*r)->vault_dir, (*r)->master_key.bytes(), elements(cases),
                                           elements(events), documents, associations, files);
}

Result<std::optional<DocumentRecord>> get_document(const AppState& state, const std::string& document_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->get_document(document_id);
}

Result<std::vector<DocumentRecord>> list_documents_for_case(const AppState& state, const std::string& case_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->list_documents_for_case(case_id);
}

Result<Bytes> get_document_file_bytes(const AppState& state, const std::string& document_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    auto record = (*r)->db->get_document(document_id);
    if (!record) return std::unexpected(record.error());
    if (!*record) return std::unexpected(AppError::not_found(std::string(kDocumentNotFoundMessage)));
    // Only bytes of the size and SHA-256 the record holds leave the storage as this document.
    return storage::read_document_file((*r)->vault_dir, (*r)->master_key.bytes(), **record);
}

Result<void> update_document_metadata(const AppState& state, const DocumentRecord& document,
                                      const std::vector<DocumentAssociation>& associations) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->update_document_metadata(document, associations);
}

Result<void> delete_document(const AppState& state, const std::string& document_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    if (auto deleted = (*r)->db->delete_document(document_id); !deleted) return deleted;
    // The record is gone, so the deletion happened. A vault file that cannot be removed now is an
    // orphan, which the next start removes; reporting a failure here would tell the user that the
    // document is still there when it is not.
    (void)storage::delete_vault_file((*r)->vault_dir, document_id);
    // A copy left by an interrupted restore has no record to be settled against any more; left in
    // place, it would be reported for a manual check at every start.
    (void)storage::delete_vault_backup((*r)->vault_dir, document_id);
    return {};
}

Result<std::vector<DocumentAssociation>> get_associations_for_case(const AppState& state, const std::string& case_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->get_associations_for_case(case_id);
}

Result<std::vector<DocumentAssociation>> get_associations_for_document(const AppState& state,
                                                                       const std::string& document_id) {
    auto r = ready(state);
    if (!r) return std::unexpected(r.error());
    return (*r)->db->get_associations_for_document(document_id);
}

}  // namespace orvalin::app
