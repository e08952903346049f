// The addresses of the window: the program's own origin and the paths it serves besides the front end.
#pragma once

#include <string_view>

namespace orvalin::shell {

// The program's own origin. It never changes: the engine keys web storage by it.
inline constexpr const char* kScheme = "app";
inline constexpr const char* kOrigin = "app://localhost";

// The path prefixes of the command channel and of the stored documents.
inline constexpr std::string_view kCommandPrefix = "/__cmd/";
inline constexpr std::string_view kDocumentPrefix = "/__document/";

}  // namespace orvalin::shell
