// The addresses of the window: the program's own origin and the paths it serves besides the front end.
#pragma once

#include <string_view>

namespace orvalin::shell {

// The program's own origin. It never changes: the engine keys web storage by it.
inline constexpr const char* kScheme = "app";
inline constexpr const char* kOrigin = "app://localhost";

// The stored documents' own origin, on a scheme of its own: the page frames a document from
// <kDocumentOrigin>/<id>, so nothing inside a document frame shares the page's origin, its storage or
// its bridge.
inline constexpr const char* kDocumentScheme = "app-document";
inline constexpr const char* kDocumentOrigin = "app-document://documents";

// The path prefix of the command channel on the program's own origin.
inline constexpr std::string_view kCommandPrefix = "/__cmd/";
// Where the program's own origin once served the documents: refused now, never the page.
inline constexpr std::string_view kOldDocumentPrefix = "/__document/";

}  // namespace orvalin::shell
