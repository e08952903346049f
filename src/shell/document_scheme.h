// The stored documents' own scheme, for the window's PDF viewer: each document decrypted on request,
// answered under a policy of its own, never written to disk.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/platform.h"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvalin::shell {

using ReadDocument = std::function<std::expected<ViewerDocument, std::string>(std::string_view document_id)>;

// The policy of a served document (see document_scheme.cpp).
extern const char* const kDocumentPolicy;

// The document id an address on the documents' origin names: the path after <kDocumentOrigin>/,
// percent-decoded, without a query or fragment; empty for any other address.
std::string document_id_of(std::string_view uri);

// How one request on the documents' scheme was answered.
struct DocumentAnswer {
    std::string id;          // the document asked for (empty when the address names none)
    bool head_only = false;  // HEAD: whether it can be shown, without its bytes
    bool from_page = false;  // asked by the program's own page (its origin sent the request)
    bool readable = false;   // the document was read: its bytes (or, for HEAD, that it can be shown) were sent
};

// Answers a request at <kDocumentOrigin>/<id> (the id percent-encoded; a query or fragment is ignored)
// with the document's bytes as a PDF, or 404 when `read` is empty (nothing may be served yet, or not to
// this view) or fails. A HEAD request reads the document all the same (a damaged file shows only when it
// is decrypted) and answers whether it can be shown, without its bytes: the viewer asks before it points
// its frame here, so that a document that cannot be read shows the viewer's own words, not this answer.
// The program's own page may ask across origins; no other origin is told the answer.
DocumentAnswer serve_document(WebKitURISchemeRequest* request, const ReadDocument& read);

// Which document the page's viewer shows, the one its "save" and "print" act on. Any frame can send a
// request to the documents' scheme (the engine's viewer inside a document frame among them), so a
// request alone says nothing. The page itself first asks whether it can show a document (a HEAD from its
// own origin, which no other frame can send) and then points its document frame there: only a frame
// navigated to the document the page last asked about, and that document's bytes sent, make it the
// shown one. Each question of the page is answered by one such navigation.
class ShownDocument {
public:
    // A request on the documents' scheme was answered.
    void answered(const DocumentAnswer& answer);
    // A frame of the window is about to be navigated to `id` on the documents' origin.
    void frame_navigating(std::string_view id);

    const std::optional<std::string>& shown() const noexcept { return shown_; }

private:
    std::optional<std::string> shown_;
    std::optional<std::string> asked_;  // the document the page last asked about
    bool navigated_ = false;            // a frame was navigated to it since
};

}  // namespace orvalin::shell
