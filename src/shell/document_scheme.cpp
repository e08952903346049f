#include "shell/document_scheme.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "shell/origins.h"
#include "shell/scheme_response.h"

namespace orvalin::shell {

// No script of the document runs and it loads and sends nothing (default-src 'none'); only the program's
// own page may frame it; it may not open windows, send forms or navigate the window (the sandbox). What
// the engine's PDF viewer needs: the sandbox keeps the document's own origin (allow-same-origin; the
// viewer draws nothing in an opaque origin) and lets scripts run (allow-scripts: the viewer is a script
// in a frame of its own), and inline styles size the viewer to the frame. The document's origin is not
// the page's: keeping it gives a document nothing of the page.
const char* const kDocumentPolicy =
    "sandbox allow-scripts allow-same-origin; default-src 'none'; style-src 'unsafe-inline'; "
    "frame-ancestors app://localhost";

std::optional<std::string> serve_document(WebKitURISchemeRequest* request, const ReadDocument& read) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const bool head_only = method != nullptr && std::string_view(method) == "HEAD";
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    AnswerHeaders answer;
    if (origin != nullptr && std::string_view(origin) == kOrigin) answer.allow_origin = kOrigin;

    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const std::string prefix = std::string(kDocumentOrigin) + "/";
    std::string id = uri.starts_with(prefix) ? uri.substr(prefix.size()) : std::string();
    if (auto cut = id.find_first_of("?#"); cut != std::string::npos) id.resize(cut);
    id = percent_decode(id);
    if (!read || id.empty()) {
        finish_text(request, 404, "text/plain; charset=utf-8", "not found", answer);
        return std::nullopt;
    }
    auto document = read(id);
    if (!document) {
        finish_text(request, 404, "text/plain; charset=utf-8", head_only ? std::string() : document.error(), answer);
        return std::nullopt;
    }
    // Decrypted in memory for this one answer; nothing is written to disk.
    const std::string policy = kDocumentPolicy;
    answer.security_policy = &policy;
    if (head_only) {
        finish_bytes(request, 200, "application/pdf", {}, answer);
        return std::nullopt;
    }
    finish_bytes(request, 200, "application/pdf", std::move(document->bytes), answer);
    return id;
}

}  // namespace orvalin::shell
