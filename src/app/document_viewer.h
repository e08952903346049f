// The window's PDF viewer reads a stored document through the shell's documents' address; this is the
// core's side: the document's decrypted bytes and the name of its file, or why they cannot be shown.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/platform.h"

namespace orvalin::app {

std::expected<shell::ViewerDocument, std::string> read_document_for_viewer(shell::AppHandle& app,
                                                                           std::string_view document_id);

}  // namespace orvalin::app
