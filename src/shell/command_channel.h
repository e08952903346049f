// The command channel's door on the program's scheme: which requests it lets through (only the page's
// own bridge, holding this run's key), and how a request let through reaches the command queue and its
// answer the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvalin::shell {

class CommandQueue;

// The header that carries the channel key.
inline constexpr const char* kChannelKeyHeader = "X-Orvalin-Channel";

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

// A fresh random key for this run's channel, as hexadecimal; empty when the system gives no random bytes.
std::string new_channel_key();

// Answered by the window itself, at once, even while the set-up runs and commands wait for it: what the
// set-up is doing, as the JSON text "running", "waiting_for_user" (the credential store asked the user to
// unlock a keyring), "waiting_for_new_keyring" (it asked them to choose the password of a new keyring,
// on a first use) or "done".
inline constexpr std::string_view kSetupProgressCommand = "get_setup_progress";

// A request at the channel's path (`path` starts with the channel's prefix): refused before anything of
// it is read or run (one line in the log, never its body), or read and queued; the queue's answer goes
// back to the page. The set-up's progress is answered at once with `setup_progress`.
void receive_command(WebKitURISchemeRequest* request, std::string_view path, const std::string& method,
                     bool from_own_view, std::string_view channel_key, CommandQueue& queue,
                     const std::string& setup_progress);

}  // namespace orvalin::shell
