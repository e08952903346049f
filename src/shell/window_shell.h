// The desktop window over GTK 3 and WebKitGTK 4.1: builds the one window from the host configuration,
// serves the embedded front end on the program's own origin, delivers the page's command requests
// to the command handler one at a time, and offers the state registry, the application data
// directory and the file-open dialog.
#pragma once

#include <expected>
#include <string>

#include "shell/host_config.h"
#include "shell/origins.h"
#include "shell/platform.h"

namespace orvalin::shell {

class Builder {
public:
    // Adds the file-open dialog facility (the only facility the program adds).
    Builder& with_file_dialog();
    Builder& setup(SetupHook hook);
    // Without it the window's page keeps its storage in the data folder from the start.
    Builder& hold_data(HoldHook hook);
    Builder& invoke_handler(CommandHandler handler);
    Builder& document_source(DocumentSource source);

    // Creates the window and runs the event loop until the window is closed. When the program already
    // runs on the same data folder, it brings that window forward instead and returns at once. An error
    // means that the shell could not start (no display, no web engine).
    std::expected<void, std::string> run(HostConfig config, int argc, char** argv);

private:
    bool file_dialog_ = false;
    SetupHook setup_;
    HoldHook hold_;
    CommandHandler handler_;
    DocumentSource documents_;
};

}  // namespace orvalin::shell
