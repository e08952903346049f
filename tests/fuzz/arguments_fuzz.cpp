// The argument reader against nlohmann's own parser. Whatever the reader accepts, the parser reads
// the same way: a JSON argument is the parser's value of that member (the last of a repeated
// member), a byte argument holds the parser's integers 0..255, and a body nested deeper than the
// limit is refused. What the parser refuses, the reader refuses too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_args.h"

namespace {

using nlohmann::json;
using orvalin::app::ArgumentForm;
using orvalin::app::ArgumentSpec;
using orvalin::app::CommandArguments;

constexpr ArgumentSpec kWanted[] = {{"a", ArgumentForm::Json},
                                    {"b", ArgumentForm::Json},
                                    {"fileBytes", ArgumentForm::ByteArray},
                                    {"files", ArgumentForm::ByteMap}};

// Depth of a value, the value itself counting as one; stops counting past `limit`.
std::size_t depth(const json& value, std::size_t limit) {
    if (!value.is_structured() || limit == 0) return value.is_structured() ? 1 : 0;
    std::size_t deepest = 0;
    for (const auto& item : value) deepest = std::max(deepest, depth(item, limit - 1));
    return 1 + deepest;
}

// The bytes of an array of integers 0..255, or nothing.
std::optional<orvalin::app::Bytes> bytes_of(const json& value) {
    if (!value.is_array()) return std::nullopt;
    orvalin::app::Bytes out;
    for (const auto& item : value) {
        if (!item.is_number_integer() || item.get<std::int64_t>() < 0 || item.get<std::int64_t>() > 255) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    auto read = CommandArguments::parse("fuzz", body, kWanted);
    const json parsed = json::parse(body.begin(), body.end(), nullptr, false);

    if (parsed.is_discarded()) {
        if (read) std::abort();
        return 0;
    }
    if (depth(parsed, orvalin::app::kMaxArgumentDepth + 1) > orvalin::app::kMaxArgumentDepth) {
        if (read || !std::holds_alternative<orvalin::storage::AppError>(read.error())) std::abort();
        return 0;
    }
    if (!parsed.is_object()) {
        if (read || !std::holds_alternative<orvalin::app::Rejection>(read.error())) std::abort();
        return 0;
    }
    if (!read) std::abort();

    for (const char* key : {"a", "b"}) {
        auto value = read->value(key);
        if (parsed.contains(key) != value.has_value()) std::abort();
        if (value && *value != parsed[key]) std::abort();
    }
    if (parsed.contains("fileBytes")) {
        auto bytes = read->bytes("fileBytes");
        auto expected = bytes_of(parsed["fileBytes"]);
        if (bytes.has_value() != expected.has_value()) std::abort();
        if (bytes && *bytes != *expected) std::abort();
    }
    if (parsed.contains("files")) {
        auto files = read->bytes_by_id("files");
        const json& map = parsed["files"];
        bool readable = map.is_object();
        orvalin::app::BytesById expected;
        if (readable) {
            for (const auto& [id, value] : map.items()) {
                auto bytes = bytes_of(value);
                if (!bytes) {
                    readable = false;
                    break;
                }
                expected[id] = *bytes;
            }
        }
        if (files.has_value() != readable) std::abort();
        if (files && *files != expected) std::abort();
    }
    return 0;
}
