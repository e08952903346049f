// The window's PDF viewer reads a stored document through the shell's same-origin address; this is
// the core's side: the document's decrypted bytes, or why they cannot be shown.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform.h"

namespace orvalin::app {

std::expected<std::vector<std::uint8_t>, std::string> read_document_for_viewer(shell::AppHandle& app,
                                                                               std::string_view document_id);

}  // namespace orvalin::app
