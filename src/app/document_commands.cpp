// The document commands that read, edit and delete stored documents.
#include "app/commands.h"
#include "storage/database.h"
#include "storage/vault.h"

namespace orvalin::app {

namespace {

Result<const ReadyState*> ready(const AppState& state) {
    if (const AppError* failure = state.failure()) return std::unexpected(*failure);
    return state.ready();
}

}  // namespace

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
    // The record only confirms that the document exists; its checksum and size are not compared.
    auto record = (*r)->db->get_document(document_id);
    if (!record) return std::unexpected(record.error());
    if (!*record) return std::unexpected(AppError::not_found(std::string(kDocumentNotFoundMessage)));
    auto path = storage::vault_file_path((*r)->vault_dir, document_id);
    if (!path) return std::unexpected(path.error());
    return storage::read_vault_file(*path, (*r)->master_key.bytes());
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
