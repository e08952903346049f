// Telling the program's page what became of something it started in the window (a download, a print):
// a DOM event on its window that it may listen to.
#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace orvalin::shell {

// A text as a JSON string literal.
std::string json_string(std::string_view text);

// Dispatches CustomEvent(`event`, { detail: <detail_json> }) on the window of the view's page.
void tell_page(WebKitWebView* view, std::string_view event, const std::string& detail_json);

}  // namespace orvalin::shell
