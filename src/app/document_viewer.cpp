#include "app/document_viewer.h"

#include "app/commands.h"

namespace orvalin::app {

std::expected<std::vector<std::uint8_t>, std::string> read_document_for_viewer(shell::AppHandle& app,
                                                                               std::string_view document_id) {
    const AppState* state = app.state().try_get<AppState>();
    if (state == nullptr) return std::unexpected(std::string("storage not ready"));
    auto bytes = get_document_file_bytes(*state, std::string(document_id));
    if (!bytes) return std::unexpected(bytes.error().message());
    return std::move(*bytes);
}

}  // namespace orvalin::app
