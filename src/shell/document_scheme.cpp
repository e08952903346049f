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

std::string document_id_of(std::string_view uri) {
    const std::string prefix = std::string(kDocumentOrigin) + "/";
    if (!uri.starts_with(prefix)) return {};
    std::string_view id = uri.substr(prefix.size());
    if (auto cut = id.find_first_of("?#"); cut != std::string_view::npos) id = id.substr(0, cut);
    return percent_decode(id);
}

void ShownDocument::answered(const DocumentAnswer& answer) {
    if (answer.head_only) {
        if (!answer.from_page) return;
        // A new question of the page replaces the last, also when its document cannot be shown.
        asked_ = answer.readable ? std::optional<std::string>(answer.id) : std::nullopt;
        navigated_ = false;
        return;
    }
    if (answer.readable && asked_ && navigated_ && *asked_ == answer.id) {
        shown_ = answer.id;
        asked_.reset();
        navigated_ = false;
    }
}

void ShownDocument::frame_navigating(std::string_view id) {
    if (asked_ && *asked_ == id) navigated_ = true;
}

DocumentAnswer serve_document(WebKitURISchemeRequest* request, const ReadDocument& read) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const bool head_only = method != nullptr && std::string_view(method) == "HEAD";
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    const bool from_page = origin != nullptr && std::string_view(origin) == kOrigin;
    AnswerHeaders answer;
    if (from_page) answer.allow_origin = kOrigin;

    DocumentAnswer answered{document_id_of(webkit_uri_scheme_request_get_uri(request)), head_only, from_page, false};
    if (!read || answered.id.empty()) {
        finish_text(request, 404, "text/plain; charset=utf-8", "not found", answer);
        return answered;
    }
    auto document = read(answered.id);
    if (!document) {
        finish_text(request, 404, "text/plain; charset=utf-8", head_only ? std::string() : document.error(), answer);
        return answered;
    }
    // Decrypted in memory for this one answer; nothing is written to disk.
    const std::string policy = kDocumentPolicy;
    answer.security_policy = &policy;
    if (head_only) {
        finish_bytes(request, 200, "application/pdf", {}, answer);
    } else {
        finish_bytes(request, 200, "application/pdf", std::move(document->bytes), answer);
    }
    answered.readable = true;
    return answered;
}

}  // namespace orvalin::shell
