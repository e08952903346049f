/*
 * Reports to the page by building a dispatchEvent call as script text and running it in the view,
 * without waiting for a result.
 */
#include "shell/page_events.h"

#include <webkit2/webkit2.h>

#include <cstdio>

namespace orvalin::shell {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    // Read as unsigned, the bytes of a UTF-8 sequence stay above 0x20 and are copied unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// detail_json goes into the script as it is, so callers must pass finished JSON.
void tell_page(WebKitWebView* view, std::string_view event, const std::string& detail_json) {
    if (view == nullptr) return;
    const std::string script = "window.dispatchEvent(new CustomEvent(" + json_string(event) +
                               ", { detail: " + detail_json + " }));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvalin::shell
