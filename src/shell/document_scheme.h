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

// Answers a request at <kDocumentOrigin>/<id> (the id percent-encoded; a query or fragment is ignored)
// with the document's bytes as a PDF, or 404 when `read` is empty (nothing may be served yet, or not to
// this view) or fails. A HEAD request reads the document all the same (a damaged file shows only when it
// is decrypted) and answers whether it can be shown, without its bytes: the viewer asks before it points
// its frame here, so that a document that cannot be read shows the viewer's own words, not this answer.
// The program's own page may ask across origins; no other origin is told the answer. Gives the document's
// id when its bytes were sent.
std::optional<std::string> serve_document(WebKitURISchemeRequest* request, const ReadDocument& read);

}  // namespace orvalin::shell
