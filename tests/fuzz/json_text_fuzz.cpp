// The quick JSON check of stored texts against the JSON reader: for every input both must agree on
// whether it is one JSON value, since the home list copies the texts the check lets through into
// its answer unparsed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "storage/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (orvalin::storage::is_json_text(text) != nlohmann::json::accept(text)) std::abort();
    return 0;
}
