/*
 * Decides which requests on the command path may run, and carries the admitted ones to the queue
 * and their answers back. receive_command takes the name from the path, gathers the headers into a
 * head and lets command_refusal judge it before the body is touched. An admitted request is
 * answered at once if it asks for set-up progress; otherwise its body is read and pushed with a
 * callback that ends in deliver. The key that command_refusal compares has to be the one the
 * page's bridge was given.
 */
#include "shell/command_channel.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <utility>

#include <sys/random.h>

#include "shell/command_body.h"
#include "shell/command_queue.h"
#include "shell/origins.h"
#include "shell/scheme_response.h"

namespace orvalin::shell {

namespace {

// One line per refused command request: the command's name (printable characters only, cut short)
// and the reason. The body is never read, so it never reaches the log.
void log_refusal(std::string_view name, std::string_view reason) {
    // Bytes outside printable ASCII become '?', so a line break in a name cannot start a log line
    // of its own.
    std::string shown;
    for (unsigned char c : name.substr(0, 64)) shown.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    std::fprintf(stderr, "orvalin: refused a command request for \"%s\": %.*s\n", shown.c_str(),
                 static_cast<int>(reason.size()), reason.data());
}

// The queue's answer, as the page's bridge reads it.
void deliver(WebKitURISchemeRequest* request, CommandAnswer answer) {
    // The status separates the failures: 500 carries JSON from the command, 400 carries plain
    // text.
    switch (answer.kind) {
        case CommandAnswer::Kind::Json:
            finish_text(request, 200, "application/json", std::move(answer.text));
            break;
        case CommandAnswer::Kind::Binary:
            finish_bytes(request, 200, "application/octet-stream", std::move(answer.bytes));
            break;
        case CommandAnswer::Kind::Error:
            finish_text(request, 500, "application/json", std::move(answer.text));
            break;
        case CommandAnswer::Kind::Rejection:
            finish_text(request, 400, "text/plain; charset=utf-8", std::move(answer.text));
            break;
    }
}

}  // namespace

std::string new_channel_key() {
    unsigned char bytes[32];
    std::size_t filled = 0;
    // getrandom may give fewer bytes than asked, so the loop goes on until all 32 are there.
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n <= 0) return {};
        filled += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        // High half first: 0xa7 becomes "a7", so 32 bytes make 64 digits.
        key.push_back(kHex[b >> 4]);
        key.push_back(kHex[b & 15]);
    }
    return key;
}

std::optional<std::string> command_refusal(const CommandRequestHead& head, std::string_view channel_key) {
    if (head.method != "POST") return "not a POST";
    if (!head.from_own_view) return "not from the window's own view";
    // The engine sends an Origin with a cross-origin request and leaves it out of a same-origin one; the
    // Referer then names the document that sent it, which must be one of the program's own pages (not a
    // frame's srcdoc or object URL, not a served document).
    if (head.origin != nullptr) {
        if (std::string_view(head.origin) != kOrigin) return "Origin is not the program's own";
    } else {
        if (head.referer == nullptr) return "neither Origin nor Referer";
        const std::string_view referer = head.referer;
        // The closing slash ends the host, so an address that merely begins with kOrigin does not
        // match.
        const std::string own = std::string(kOrigin) + "/";
        // Cutting at own.size() - 1 keeps that slash, so the prefixes are compared with a path
        // such as "/index.html".
        if (!referer.starts_with(own) || referer.substr(own.size() - 1).starts_with(kOldDocumentPrefix) ||
            referer.substr(own.size() - 1).starts_with(kCommandPrefix)) {
            return "not sent by one of the program's own pages";
        }
    }
    if (head.content_type == nullptr) return "no Content-Type";
    if (g_ascii_strcasecmp(head.content_type, "application/json") != 0 &&
        g_ascii_strcasecmp(head.content_type, "application/x-orvalin-bytes") != 0) {
        return "Content-Type is not application/json";
    }
    if (head.channel_key == nullptr) return "no channel key";
    // Compared in full whatever the first difference, so that the time taken tells nothing.
    const std::string_view given = head.channel_key;
    // The loop covers only channel_key's length, so a longer value that begins with the right key
    // would show no difference there; the sizes are compared here for that.
    unsigned difference = given.size() == channel_key.size() ? 0U : 1U;
    for (std::size_t i = 0; i < channel_key.size(); ++i) {
        difference |= static_cast<unsigned>(static_cast<unsigned char>(i < given.size() ? given[i] : 0) ^
                                            static_cast<unsigned char>(channel_key[i]));
    }
    // With an empty key the loop never runs and an empty header would match, so a failed
    // new_channel_key closes the channel.
    if (difference != 0 || channel_key.empty()) return "wrong channel key";
    return std::nullopt;
}

void receive_command(WebKitURISchemeRequest* request, std::string_view path, const std::string& method,
                     bool from_own_view, std::string_view channel_key, CommandQueue& queue,
                     const std::string& setup_progress) {
    std::string name(path.substr(kCommandPrefix.size()));
    // Cut before decoding, so an encoded "%3F" stays part of the name.
    if (auto cut = name.find_first_of("?#"); cut != std::string::npos) name.resize(cut);
    name = percent_decode(name);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // The head only borrows its strings from the request and from `method`.
    const CommandRequestHead head{
        method,
        from_own_view,
        headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr,
        headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr,
        headers != nullptr ? soup_message_headers_get_content_type(headers, nullptr) : nullptr,
        headers != nullptr ? soup_message_headers_get_one(headers, kChannelKeyHeader) : nullptr,
    };
    // Refused before anything of the request is read or run.
    if (auto refusal = command_refusal(head, channel_key)) {
        log_refusal(name, *refusal);
        finish_text(request, method == "POST" ? 403 : 405, "text/plain; charset=utf-8", "command refused: " + *refusal);
        return;
    }
    if (name == kSetupProgressCommand) {
        finish_text(request, 200, "application/json", setup_progress);
        return;
    }
    // The answer may come long after this function returns, so the callback holds a reference. It
    // must run exactly once: never would leak the request, twice would release it twice.
    g_object_ref(request);
    auto deliver_to_page = [request](CommandAnswer answer) {
        deliver(request, std::move(answer));
        g_object_unref(request);
    };
    // content_type cannot be null here, since command_refusal has turned such requests away.
    if (g_ascii_strcasecmp(head.content_type, "application/x-orvalin-bytes") == 0) {
        GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
        auto framed = read_framed_request(name, stream);
        if (stream != nullptr) g_object_unref(stream);
        if (!framed) {
            // Answered directly, without waiting behind queued commands; the callback also drops
            // the reference.
            deliver_to_page({CommandAnswer::Kind::Rejection,
                             "invalid args for command `" + name + "`: malformed byte attachments", {}});
            return;
        }
        // With the queue open and idle, push runs the handler before it returns.
        queue.push(std::move(*framed), std::move(deliver_to_page));
    } else {
        // The body is read now, not when the command's turn comes.
        queue.push(CommandRequest{name, read_body(request), {}, nullptr}, std::move(deliver_to_page));
    }
}

}  // namespace orvalin::shell
