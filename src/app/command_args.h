// The arguments of one command request, read from the JSON text the page sent.
//
// Only the members that the command names are kept. A byte argument may also be given as
// {"__orvalinBytes": n}, naming the n-th raw attachment of the request. Byte arrays (a file's content, up to 50 MiB,
// about 190 MB of JSON) are read by the SAX reader straight into byte vectors, never into a tree of
// numbers. Each accessor either yields the argument or the channel's plain-text rejection:
//   "command <name> missing required key <key>"
//   "invalid args `<key>` for command `<name>`: <what the reader found wrong>"
// A body nested deeper than kMaxArgumentDepth is not read at all: it is answered with a Validation
// error of the core, so that nothing later (storing a record, copying a value) recurses deeper than
// that.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/app_error.h"

namespace orvalin::app {

using Bytes = std::vector<std::uint8_t>;
using BytesById = std::map<std::string, Bytes>;

// How a named argument is read from its member.
enum class ArgumentForm {
    Json,       // kept as a JSON value (texts, records, lists)
    ByteArray,  // an array of integers 0..255
    ByteMap,    // an object mapping identifiers to arrays of integers 0..255
};

struct ArgumentSpec {
    std::string_view key;
    ArgumentForm form;
};

// A rejection of the channel: plain text, not an error of the core.
using Rejection = std::string;

template <class T>
using Extracted = std::expected<T, Rejection>;

// The deepest nesting of objects and arrays a request body may have, the body itself counting as
// the first level. The records the page sends are a few levels deep; a whole backup about ten.
inline constexpr std::size_t kMaxArgumentDepth = 64;

// The Validation message of a body nested too deep.
std::string too_deep_message();

// Why a body could not be read: a rejection of the channel (not a JSON object, broken JSON), or an
// error of the core (nested deeper than kMaxArgumentDepth).
using ParseFailure = std::variant<Rejection, storage::AppError>;

class CommandArguments {
public:
    // Reads the request body. Fails with a rejection when the body is not a JSON object, and with a
    // Validation error when it is nested too deep.
    static std::expected<CommandArguments, ParseFailure> parse(std::string_view command, std::string_view body,
                                             std::span<const ArgumentSpec> wanted,
                                             std::span<const std::span<const std::uint8_t>> attachments = {});

    Extracted<std::string> text(std::string_view key);
    // Any JSON value, null included, passed on unchanged.
    Extracted<nlohmann::json> value(std::string_view key);
    // An array of any values.
    Extracted<nlohmann::json> list(std::string_view key);
    Extracted<Bytes> bytes(std::string_view key);
    // The same bytes without a copy: valid while these arguments and the request they were read from
    // live. A file sent as a raw attachment is seen where it arrived.
    Extracted<std::span<const std::uint8_t>> byte_view(std::string_view key);
    Extracted<BytesById> bytes_by_id(std::string_view key);

    // A record read by one of the storage's readers, which describe their own failures.
    template <class T, class Reader>
    Extracted<T> record(std::string_view key, Reader&& reader) {
        auto found = take(key);
        if (!found) return std::unexpected(found.error());
        auto read = reader(*found);
        if (!read) return std::unexpected(invalid(key, read.error()));
        return std::move(*read);
    }

    const std::string& command() const noexcept { return command_; }

    // The texts of the two rejections.
    static std::string missing_key(std::string_view command, std::string_view key);
    static std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

    struct ByteArgument {
        bool invalid = false;
        std::string failure;
        Bytes bytes;
        // Given as a raw attachment: the bytes are the attachment's own, not copied into `bytes`.
        std::optional<std::span<const std::uint8_t>> attachment;
    };
    // A repeated identifier is read like a repeated top-level member: its last value counts, and a
    // fault in an earlier value is forgotten.
    struct ByteMapArgument {
        bool invalid = false;  // the value is not a map at all
        std::string failure;
        BytesById files;
        // Identifiers whose (last) value cannot be read: what is wrong, and where in the body it was.
        std::map<std::string, std::pair<std::size_t, std::string>, std::less<>> faults;
    };

private:
    Extracted<nlohmann::json> take(std::string_view key);
    std::string invalid(std::string_view key, std::string_view reason) const {
        return invalid_args(key, command_, reason);
    }

    std::string command_;
    nlohmann::json values_ = nlohmann::json::object();
    std::map<std::string, ByteArgument, std::less<>> byte_args_;
    std::map<std::string, ByteMapArgument, std::less<>> byte_maps_;

    friend class ArgumentsReader;
};

}  // namespace orvalin::app
