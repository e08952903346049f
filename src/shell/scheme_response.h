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

// The headers an answer carries besides its content type and nosniff.
struct AnswerHeaders {
    const std::string* security_policy = nullptr;  // Content-Security-Policy
    bool no_store = true;                          // Cache-Control: no-store
    const char* allow_origin = nullptr;            // Access-Control-Allow-Origin
};

// Answers a scheme request with a text or with bytes, which the answer takes over without a copy.
void finish_text(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string text,
                 const AnswerHeaders& headers = {});

void finish_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                  std::vector<std::uint8_t> data, const AnswerHeaders& headers = {});

}  // namespace orvalin::shell
