// The native end of the command channel: matches the command name, extracts the arguments in order,
// takes the managed state and answers with the body's result, its error object or a binary body.
#pragma once

#include <span>
#include <string_view>

#include "shell/platform.h"

namespace orvalin::app {

// Handles one request. Returns false, without answering, for a name that matches no command (the
// shell then rejects it with "Command <name> not found"); otherwise answers through the responder
// (the two file-dialog commands when the dialog closes) and returns true.
bool invoke_handler(shell::AppHandle& app, const shell::CommandRequest& request, shell::Responder responder);

// The 40 command names.
std::span<const std::string_view> command_names();

}  // namespace orvalin::app
