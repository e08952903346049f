// Stored documents for the window's PDF viewer: decrypted on request, answered under a policy of their
// own, never written to disk.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvalin::shell {

using ReadDocument = std::function<std::expected<std::vector<std::uint8_t>, std::string>(std::string_view document_id)>;

// Answers a request for the document `id` (as it stands in the address: percent-encoded, perhaps with a
// query) with its bytes as a PDF, or 404 when `read` is empty (nothing may be served yet, or not to this
// view) or fails. A HEAD request reads the document all the same (a damaged file shows only when it is
// decrypted) and answers whether it can be shown, without its bytes: the viewer asks before it points
// its frame here, so that a document that cannot be read shows the viewer's own words, not this answer.
void serve_document(WebKitURISchemeRequest* request, std::string id, bool head_only, const ReadDocument& read);

}  // namespace orvalin::shell
