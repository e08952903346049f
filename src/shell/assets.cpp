/*
 * Turns a request path into an embedded file, its bytes and its headers' values. AssetMap::resolve
 * normalizes the path and tries several keys through find; serve_asset then unpacks the entry with
 * decompress and labels it through content_type_for and is_html. build_security_policy stands
 * apart from the lookup and works only on policy text and hashes.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>

namespace orvalin::shell {

// Only the span is copied, so the array of entries must outlive the map; the hashes are owned.
AssetMap::AssetMap(std::span<const AssetEntry> entries, std::vector<std::string> script_hashes)
    : entries_(entries), script_hashes_(std::move(script_hashes)) {}

const AssetEntry* AssetMap::find(std::string_view key) const {
    // Keys are written with their leading slash; accept both forms.
    std::string wanted = key.starts_with('/') ? std::string(key) : "/" + std::string(key);
    // Binary search, which relies on the entries being sorted by path in byte order; out of order,
    // a file that is present could be missed. lower_bound gives the first path not less than the
    // wanted one, hence the equality test after it.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), wanted,
                               [](const AssetEntry& e, const std::string& k) { return e.path < k; });
    if (it != entries_.end() && it->path == wanted) return &*it;
    return nullptr;
}

const AssetEntry* AssetMap::resolve(std::string_view request_path) const {
    const std::string key = normalize_request_path(request_path);
    // "/" and "/?x=1" both normalize to an empty key and go straight to the page.
    if (key.empty()) return find("index.html");
    if (const auto* e = find(key)) return e;
    if (const auto* e = find(key + ".html")) return e;
    if (const auto* e = find(key + "/index.html")) return e;
    // A missing file gets the page as well: "/assets/gone.js" ends here after misses on
    // "assets/gone.js.html" and "assets/gone.js/index.html". Call find to learn whether a file
    // exists.
    return find("index.html");
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    auto tail = text.substr(text.size() - suffix.size());
    // Only the text is lowered, so the suffix must be given in lower case.
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

std::string normalize_request_path(std::string_view path) {
    // Cut before decoding, so that an encoded "%3F" or "%23" stays part of the name instead of
    // starting a query or fragment.
    if (auto cut = path.find_first_of("?#"); cut != std::string_view::npos) path = path.substr(0, cut);
    std::string decoded;
    decoded.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // An escape needs two hex digits after the sign; anything else is kept as written. "a%20b"
        // becomes "a b", while "100%" and "%zz" stay unchanged.
        if (path[i] == '%' && i + 2 < path.size()) {
            int hi = hex_value(path[i + 1]);
            int lo = hex_value(path[i + 2]);
            if (hi >= 0 && lo >= 0) {
                decoded.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        decoded.push_back(path[i]);
    }
    // Trimmed after decoding, so "%2Findex.html" also gives "index.html".
    std::string_view view(decoded);
    while (view.starts_with('/')) view.remove_prefix(1);
    while (view.ends_with('/')) view.remove_suffix(1);
    return std::string(view);
}

std::string_view content_type_for(std::string_view path) {
    if (ends_with_ci(path, ".html") || ends_with_ci(path, ".htm")) return "text/html; charset=utf-8";
    // serve_asset recognises a script by the "text/javascript" prefix and attaches the workers'
    // policy to it; keep the two in step.
    if (ends_with_ci(path, ".js") || ends_with_ci(path, ".mjs")) return "text/javascript; charset=utf-8";
    if (ends_with_ci(path, ".css")) return "text/css; charset=utf-8";
    if (ends_with_ci(path, ".woff2")) return "font/woff2";
    if (ends_with_ci(path, ".woff")) return "font/woff";
    if (ends_with_ci(path, ".svg")) return "image/svg+xml";
    if (ends_with_ci(path, ".png")) return "image/png";
    if (ends_with_ci(path, ".ico")) return "image/x-icon";
    if (ends_with_ci(path, ".json")) return "application/json";
    if (ends_with_ci(path, ".wasm")) return "application/wasm";
    if (ends_with_ci(path, ".pdf")) return "application/pdf";
    return "application/octet-stream";
}

// Must accept the same extensions as the HTML line of content_type_for: serve_asset picks the
// policy by this test and the content type by that one.
bool is_html(std::string_view path) { return ends_with_ci(path, ".html") || ends_with_ci(path, ".htm"); }

std::string build_security_policy(std::string_view base_policy, std::span<const std::string> script_hashes) {
    std::string extra;
    for (const auto& hash : script_hashes) {
        extra += ' ';
        extra += hash;
    }
    std::string policy;
    std::size_t start = 0;
    bool placed = false;
    // Walk the directives, separated by ';', and extend the one named script-src.
    while (start <= base_policy.size()) {
        std::size_t end = base_policy.find(';', start);
        if (end == std::string_view::npos) end = base_policy.size();
        std::string_view directive = base_policy.substr(start, end - start);
        std::size_t lead = directive.find_first_not_of(' ');
        std::string_view trimmed = lead == std::string_view::npos ? std::string_view{} : directive.substr(lead);
        // The name must end there or be followed by a space, so "script-src-elem" is not taken for
        // it. Only the first match is extended.
        if (!placed && (trimmed == "script-src" || trimmed.starts_with("script-src "))) {
            std::string head(directive.substr(0, lead));
            std::string body(trimmed);
            std::size_t self = body.find("'self'");
            if (self != std::string::npos) {
                // 6 is the length of 'self' with its quotes, and extra brings its own leading
                // space: "script-src 'self' blob:" becomes "script-src 'self' 'sha256-A' blob:".
                body.insert(self + 6, extra);
            } else {
                // Without 'self' the hashes go right after the directive's name, which is 10
                // characters long.
                body.insert(10, extra);
            }
            policy += head + body;
            placed = true;
        } else {
            policy.append(directive);
        }
        // Leaving before the semicolon is added keeps the other directives and separators exactly
        // as they were, a trailing ";" included.
        if (end == base_policy.size()) break;
        policy += ';';
        start = end + 1;
    }
    return policy;
}

std::optional<std::vector<std::uint8_t>> decompress(const AssetEntry& entry) {
    std::vector<std::uint8_t> out(entry.size);
    std::size_t decoded = out.size();
    // Empty input is not a complete Brotli stream, so the decoder would reject an empty file
    // stored without data.
    if (entry.size == 0 && entry.brotli.empty()) return out;
    auto rc = BrotliDecoderDecompress(entry.brotli.size(), entry.brotli.data(), &decoded, out.data());
    // decoded goes in as the buffer's capacity and comes back as the length written. Data longer
    // than entry.size make the decoder fail; shorter data are caught by the comparison.
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
    return out;
}

}  // namespace orvalin::shell
