/*
 * Looks a stored document up in the AppState, bytes first and then its record, and turns each
 * failure into plain text, the only kind of error the shell's result type carries.
 */
#include "app/document_viewer.h"

#include "app/commands.h"

namespace orvalin::app {

std::expected<shell::ViewerDocument, std::string> read_document_for_viewer(shell::AppHandle& app,
                                                                           std::string_view document_id) {
    const AppState* state = app.state().try_get<AppState>();
    if (state == nullptr) return std::unexpected(std::string("storage not ready"));
    const std::string id(document_id);
    auto bytes = get_document_file_bytes(*state, id);
    if (!bytes) return std::unexpected(bytes.error().message());
    auto record = get_document(*state, id);
    if (!record) return std::unexpected(record.error().message());
    // A lookup that succeeds can still find no record, so the error and the empty value are tested
    // separately.
    if (!*record) return std::unexpected(std::string(kDocumentNotFoundMessage));
    return shell::ViewerDocument{std::move(*bytes), (*record)->original_filename};
}

}  // namespace orvalin::app
