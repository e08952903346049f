// Whether a stored text is one JSON value, exactly as the JSON reader (nlohmann::json::accept) decides
// it: RFC 8259 with UTF-8 checked, surrogate escapes in pairs, and no number that overflows a double.
// Stricter in one point: the reader ends its input at a NUL byte and ignores the rest, which the
// page's JSON parser would refuse; here a NUL byte anywhere refuses the text.
// Several times faster than the reader, so that 100,000 stored events can be checked and copied into
// an answer as they are instead of being parsed and written out again.
#pragma once

#include <string_view>

namespace orvalin::storage {

bool is_json_text(std::string_view text) noexcept;

}  // namespace orvalin::storage
