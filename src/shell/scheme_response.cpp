/*
 * Builds the engine's answers to custom scheme requests, and decodes percent escapes in text.
 * finish_text and finish_bytes each move their data to the heap and wrap it in a GBytes that
 * deletes it once the last reference is gone. Both then go through finish, which puts a stream
 * over those bytes, sets the status and headers and completes the request.
 */
#include "shell/scheme_response.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace orvalin::shell {

// One pass, so decoded output is not decoded again: "%2541" becomes "%41", not "A". A '+' stays a
// '+', and "%00" yields a zero byte inside the string.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 2 is the index of the second digit, so "%41" at the very end still decodes (2 < 3),
        // while a trailing "%4" is copied as it is.
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            // For "%2F": 2 * 16 + 15 = 47, which is '/'.
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

namespace {

const char* reason_for(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 500: return "Internal Server Error";
        default: return "Error";
    }
}

// The bytes are handed over without a copy; the answer takes the reference.
void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type, GBytes* body,
            const AnswerHeaders& answer) {
    // The stream takes its own reference to the bytes, so they outlive the unref at the end of
    // this function for as long as the engine reads.
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason_for(status));
    // A string_view need not end in a zero byte, and the C calls below need one.
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // With a header map set, the engine reads the content type from the map alone.
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
    if (answer.security_policy != nullptr) {
        soup_message_headers_replace(headers, "Content-Security-Policy", answer.security_policy->c_str());
    }
    if (answer.no_store) soup_message_headers_replace(headers, "Cache-Control", "no-store");
    if (answer.allow_origin != nullptr) soup_message_headers_replace(headers, "Access-Control-Allow-Origin", answer.allow_origin);
    // The response takes ownership of the header map, so it is not unreferenced here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

}  // namespace

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string text,
                 const AnswerHeaders& headers) {
    // A short string keeps its characters inside the string object itself, so the object must stay
    // at one address until the bytes are released.
    auto* owned = new std::string(std::move(text));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    finish(request, status, content_type, bytes, headers);
}

void finish_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                  std::vector<std::uint8_t> data, const AnswerHeaders& headers) {
    // An empty vector may give a null pointer, which GBytes accepts with size 0.
    auto* owned = new std::vector<std::uint8_t>(std::move(data));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                               owned);
    finish(request, status, content_type, bytes, headers);
}

}  // namespace orvalin::shell
