#include "shell/document_scheme.h"

#include "shell/scheme_response.h"

namespace orvalin::shell {

namespace {

// The policy of a served document. No script of the document runs and it loads and sends nothing
// (default-src 'none'); only the program's own page may frame it; it may not open windows, send forms or
// navigate the window (the sandbox). What the engine's PDF viewer needs: the sandbox keeps the
// document's origin (allow-same-origin) and lets scripts run (allow-scripts), because the viewer draws
// nothing in an opaque origin, and inline styles size the viewer to the frame. The viewer runs in a
// frame of its own, on its own origin; the document's policy still allows no script of its own.
constexpr const char* kDocumentPolicy =
    "sandbox allow-scripts allow-same-origin; default-src 'none'; style-src 'unsafe-inline'; "
    "frame-ancestors app://localhost";

}  // namespace

void serve_document(WebKitURISchemeRequest* request, std::string id, bool head_only, const ReadDocument& read) {
    if (auto cut = id.find_first_of("?#"); cut != std::string::npos) id.resize(cut);
    id = percent_decode(id);
    if (!read) {
        finish_text(request, 404, "text/plain; charset=utf-8", "not found");
        return;
    }
    auto bytes = read(id);
    if (!bytes) {
        finish_text(request, 404, "text/plain; charset=utf-8", head_only ? std::string() : bytes.error());
        return;
    }
    // Decrypted in memory for this one answer; nothing is written to disk.
    const std::string policy = kDocumentPolicy;
    if (head_only) bytes->clear();
    finish_bytes(request, 200, "application/pdf", std::move(*bytes), true, &policy);
}

}  // namespace orvalin::shell
