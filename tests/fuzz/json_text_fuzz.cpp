// The quick JSON check of stored texts against the JSON reader: for every input both must agree on
// whether it is one JSON value, since the home list copies the texts the check lets through into
// its answer unparsed. One difference is meant: the reader takes a NUL byte outside a string as the
// end of its input and ignores what follows, which the page's parser would not; the check refuses
// every text with a NUL byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "storage/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool checked = orvalin::storage::is_json_text(text);
    if (text.find('\0') != std::string_view::npos) {
        if (checked) std::abort();
    } else if (checked != nlohmann::json::accept(text)) {
        std::abort();
    }
    return 0;
}
