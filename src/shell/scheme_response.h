// Answers to the window's scheme requests: the status, the content type and the headers every answer
// carries (nosniff; the security policy and no-store where asked).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace orvalin::shell {

// %XX sequences turned into their bytes; a '%' not followed by two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text);

// Answers a scheme request with a text or with bytes, which the answer takes over without a copy.
void finish_text(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string text,
                 bool no_store = true);

void finish_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                  std::vector<std::uint8_t> data, bool no_store = true,
                  const std::string* security_policy = nullptr);

}  // namespace orvalin::shell
