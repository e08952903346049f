// The front end carried inside the program: one Brotli-compressed entry per file of its build output,
// keyed by the path under which the page asks for it, with the hashes of its scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvalin::shell {

struct AssetEntry {
    std::string_view path;                   // "/index.html", "/assets/index-XXXX.js", ...
    std::span<const std::uint8_t> brotli;    // the file's bytes, Brotli-compressed
    std::size_t size;                        // length of the uncompressed file
    std::string_view inline_script_hashes;   // HTML only: hashes of its inline scripts, space-separated
};

class AssetMap {
public:
    AssetMap() = default;
    AssetMap(std::span<const AssetEntry> entries, std::vector<std::string> script_hashes);

    // The entry for a request path, by the fallback order exact path, path + ".html",
    // path + "/index.html", then the page itself. Null only when the map has no page at all.
    const AssetEntry* resolve(std::string_view request_path) const;
    const AssetEntry* find(std::string_view key) const;

    const std::vector<std::string>& script_hashes() const noexcept { return script_hashes_; }
    std::size_t size() const noexcept { return entries_.size(); }

private:
    std::span<const AssetEntry> entries_;  // sorted by path
    std::vector<std::string> script_hashes_;
};

// The request path reduced to the map's key form: query and fragment dropped, percent-decoded,
// leading and trailing slashes removed; empty means the page. Returned without the leading slash.
std::string normalize_request_path(std::string_view path);

// Content type by extension (HTML, script, CSS, WOFF2, SVG, ...).
std::string_view content_type_for(std::string_view path);
bool is_html(std::string_view path);

// The policy with the script hashes added to script-src right after 'self'.
std::string build_security_policy(std::string_view base_policy, std::span<const std::string> script_hashes);

// Decompresses an entry; nothing when the data are damaged.
std::optional<std::vector<std::uint8_t>> decompress(const AssetEntry& entry);

}  // namespace orvalin::shell
