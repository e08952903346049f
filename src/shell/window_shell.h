// The desktop window over GTK 3 and WebKitGTK 4.1: builds the one window from the host configuration,
// serves the embedded front end on the program's own origin, delivers the page's command requests
// to the command handler one at a time, and offers the state registry, the application data
// directory and the file-open dialog.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/host_config.h"
#include "shell/platform.h"

typedef struct _GInputStream GInputStream;

namespace orvalin::shell {

// The program's own origin. It never changes: the engine keys web storage by it.
inline constexpr const char* kScheme = "app";
inline constexpr const char* kOrigin = "app://localhost";

class Builder {
public:
    // Adds the file-open dialog facility (the only facility the program adds).
    Builder& with_file_dialog();
    Builder& setup(SetupHook hook);
    Builder& invoke_handler(CommandHandler handler);
    Builder& document_source(DocumentSource source);

    // Creates the window and runs the event loop until the window is closed. An error means that
    // the shell could not start (no display, no web engine).
    std::expected<void, std::string> run(HostConfig config, int argc, char** argv);

private:
    bool file_dialog_ = false;
    SetupHook setup_;
    CommandHandler handler_;
    DocumentSource documents_;
};

// The script injected at document start into the main frame of the program's own pages (never into
// frames, never into a served document), before any page script: the desktop flag and the bridge
// whose invoke(command, args) carries a command over the same-origin channel with the channel key. A
// window driven by the test driver also shows the key to its page, for tests that send hand-made bodies.
std::string bridge_script(std::string_view channel_key, bool expose_key_to_automation = false);

// The header that carries the channel key, and the path prefixes of the channel and of the documents.
inline constexpr const char* kChannelKeyHeader = "X-Orvalin-Channel";
inline constexpr std::string_view kCommandPrefix = "/__cmd/";
inline constexpr std::string_view kDocumentPrefix = "/__document/";

// What the handler knows of a command request before it reads anything of it.
struct CommandRequestHead {
    std::string_view method;
    bool from_own_view = false;
    const char* origin = nullptr;        // the Origin header; null when none was sent
    const char* referer = nullptr;       // the Referer header; null when none was sent
    const char* content_type = nullptr;  // the media type of the Content-Type header, without parameters
    const char* channel_key = nullptr;   // the channel key header; null when none was sent
};

// Why a command request is refused, or nothing when it may be read and run. A command comes only by
// POST from the window's own view, from the program's own origin (an Origin other than the program's,
// "null" included, is refused; without an Origin, which the engine leaves out of same-origin requests,
// the Referer must be one of the program's own pages), typed as JSON (or as the bridge's byte framing),
// with the key that only the bridge of the main frame holds.
std::optional<std::string> command_refusal(const CommandRequestHead& head, std::string_view channel_key);

// A request sent with its byte arrays as raw attachments, read from its body and taken apart on the way:
// [u32 JSON length][u32 count][count x u32 lengths], then the JSON text, then the bytes in order (lengths
// little-endian). Nothing when the body does not add up to that framing (short, or longer). The bytes are
// read once, straight into memory that is committed only as they arrive: a body that declares more than it
// carries costs no more than what it carries.
std::optional<CommandRequest> read_framed_request(std::string name, GInputStream* body);

// A name the user's Downloads folder can take: no path separators or control characters, no leading
// dots or blanks, no trailing ones, at most kMaxDownloadNameBytes bytes (a long name keeps its end,
// cut on a character boundary); "download" when nothing is left.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;
std::string safe_download_name(std::string_view suggested);

}  // namespace orvalin::shell
