// The embedded front end's lookup, content types, security policy and the host configuration file.
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <sys/resource.h>

#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.h"
#include "shell/host_config.h"
#include "shell/command_body.h"
#include "shell/origins.h"
#include "support/test_files.h"

namespace orvalin::shell {
namespace {

// Frames come only from the documents' own origin, and the page may ask it whether a document can be shown.
const std::string kPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; "
    "connect-src 'self' app-document://documents; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'; frame-src app-document://documents";

// One asset as the build would embed it: the path, the Brotli stream and the length of the text
// before compression.
struct Packed {
    std::string path;
    std::vector<std::uint8_t> data;
    std::size_t size;
};

// Compresses a text in one call and keeps its original length beside the stream. EXPECT_TRUE is
// used because the fatal ASSERT macros work only in functions that return void.
Packed pack(std::string path, const std::string& text) {
    // The encoder's own upper bound for this input, with 16 bytes to spare, so the one-shot call
    // does not run out of room.
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    // size goes in as the capacity of out and comes back as the number of bytes written.
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    // Cuts off the unused tail; otherwise the entry would carry zero bytes after the end of the
    // stream.
    out.resize(size);
    return {std::move(path), std::move(out), text.size()};
}

// Builds a small asset map for each test. The members are destroyed in reverse order, so packed_,
// which owns the paths and bytes, outlives the entries and the map made from them.
class AssetLookup : public ::testing::Test {
protected:
    void SetUp() override {
        // Sorted by path, as the build writes them.
        packed_ = {pack("/assets/index-AbC1.js", "console.log(1)"), pack("/docs/index.html", "<p>docs</p>"),
                   pack("/favicon.svg", "<svg/>"), pack("/help.html", "<p>help</p>"),
                   pack("/index.html", "<!doctype html><div id=root></div>")};
        for (const auto& p : packed_) entries_.push_back({p.path, p.data, p.size, ""});
        // Built only once entries_ is complete, because a later push_back could move the entries
        // to other memory.
        map_ = AssetMap(entries_, {});
    }

    // Gives the path of the entry chosen for a request. A null result becomes a marker text, so a
    // failed lookup shows up as a readable mismatch instead of a null dereference.
    std::string served(std::string_view request) {
        const AssetEntry* entry = map_.resolve(request);
        return entry == nullptr ? std::string("<none>") : std::string(entry->path);
    }

    std::vector<Packed> packed_;
    std::vector<AssetEntry> entries_;
    AssetMap map_;
};

// The rows cover a dropped query and fragment, a decoded escape (%61 is "a"), an ignored trailing
// slash, a name completed with .html or /index.html, and the root page for whatever matches
// nothing, even a missing script.
TEST_F(AssetLookup, FollowsTheFallbackOrderSoEveryRouteGetsThePage) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/index-AbC1.js", "/assets/index-AbC1.js"},
        {"/assets/index-AbC1.js?v=2#top", "/assets/index-AbC1.js"},
        {"/%61ssets/index-AbC1.js", "/assets/index-AbC1.js"},
        {"/help", "/help.html"},
        {"/help/", "/help.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/case/case_1/documents", "/index.html"},
        {"/case/case_1/documents?tab=2", "/index.html"},
        {"/assets/missing.js", "/index.html"},
        {"/favicon.svg", "/favicon.svg"},
    };
    for (const auto& [request, expected] : table) EXPECT_EQ(served(request), expected) << request;
}

TEST_F(AssetLookup, DecompressesToTheOriginalBytes) {
    const AssetEntry* entry = map_.resolve("/");
    ASSERT_NE(entry, nullptr);
    auto bytes = decompress(*entry);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "<!doctype html><div id=root></div>");

    // The damage is done to a copy, so the entry in the map stays as it was. The middle byte has
    // all its bits flipped and the last byte is dropped.
    AssetEntry damaged = *entry;
    std::vector<std::uint8_t> garbage(entry->brotli.begin(), entry->brotli.end());
    garbage[garbage.size() / 2] ^= 0xff;
    garbage.resize(garbage.size() - 1);
    // Set after both edits, so the entry gets the final bytes and the shortened length.
    damaged.brotli = garbage;
    EXPECT_FALSE(decompress(damaged));
}

// Only the last extension counts: pdf.worker.min-X.mjs is a script despite its other dots, and
// index.html.js is not HTML. An extension without a known type falls back to
// application/octet-stream.
TEST(ContentTypes, FollowTheExtension) {
    EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(content_type_for("/assets/pdf.worker.min-X.mjs"), "text/javascript; charset=utf-8");
    EXPECT_EQ(content_type_for("/assets/index-X.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(content_type_for("/assets/index-X.css"), "text/css; charset=utf-8");
    EXPECT_EQ(content_type_for("/fonts/heebo-hebrew.woff2"), "font/woff2");
    EXPECT_EQ(content_type_for("/favicon.svg"), "image/svg+xml");
    EXPECT_EQ(content_type_for("/unknown.bin"), "application/octet-stream");
    EXPECT_TRUE(is_html("/index.html"));
    EXPECT_FALSE(is_html("/index.html.js"));
}

TEST(SecurityPolicy, AddsTheScriptHashesRightAfterSelfAndNothingElse) {
    const std::vector<std::string> hashes = {"'sha256-AAAA'", "'sha256-BBBB'"};
    EXPECT_EQ(build_security_policy(kPolicy, hashes),
              "default-src 'self'; script-src 'self' 'sha256-AAAA' 'sha256-BBBB'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data:; font-src 'self'; connect-src 'self' app-document://documents; object-src 'none'; "
              "base-uri 'none'; form-action 'none'; frame-ancestors 'none'; frame-src app-document://documents");
    EXPECT_EQ(build_security_policy(kPolicy, {}), kPolicy);
    // A policy whose script-src has no 'self' still gets the hashes.
    EXPECT_EQ(build_security_policy("script-src 'none'", hashes), "script-src 'sha256-AAAA' 'sha256-BBBB' 'none'");
}

using orvalin::testing::read_source_file;

// Reads the real config/host.json from the source tree, so a change of version, window size or
// policy there has to be made here too.
TEST(HostConfiguration, DescribesTheOneWindowAndItsPolicy) {
    static const std::vector<std::uint8_t> page = {};
    static const AssetEntry entries[] = {{"/index.html", page, 0, ""}};
    auto config = build_host_config(read_source_file("config/host.json"), AssetMap(entries, {"'sha256-X'"}));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->product_name, "Orvalin");
    EXPECT_EQ(config->main_binary_name, "orvalin");
    EXPECT_EQ(config->version, "0.5.3");
    EXPECT_EQ(config->identifier, "local.orvalin.desktop");
    EXPECT_EQ(config->window.label, "main");
    EXPECT_EQ(config->window.title, "Orvalin — ניהול הליך לאחר הגשה");
    EXPECT_EQ(config->window.width, 1280);
    EXPECT_EQ(config->window.height, 800);
    EXPECT_EQ(config->window.min_width, 900);
    EXPECT_EQ(config->window.min_height, 600);
    // csp stays as the file has it; the script hash held by the asset map enters only through
    // page_security_policy().
    EXPECT_EQ(config->csp, kPolicy);
    // The policy names the very origin on which the window serves the documents.
    EXPECT_TRUE(config->csp.ends_with(std::string("frame-src ") + kDocumentOrigin));
    EXPECT_EQ(config->page_security_policy(), build_security_policy(kPolicy, std::vector<std::string>{"'sha256-X'"}));
    ASSERT_EQ(config->capabilities.size(), 1u);
    EXPECT_EQ(config->capabilities[0].windows, std::vector<std::string>{"main"});
    // Adding a permission to the file or removing one changes this count.
    EXPECT_EQ(config->capabilities[0].permissions.size(), 9u);
}

TEST(HostConfiguration, RefusesAnAssetMapWithoutThePage) {
    static const std::vector<std::uint8_t> script = {};
    static const AssetEntry entries[] = {{"/assets/a.js", script, 0, ""}};
    EXPECT_FALSE(build_host_config(read_source_file("config/host.json"), AssetMap(entries, {})));
    // Here the JSON is well formed but productName is a number, and the map is empty as well.
    EXPECT_FALSE(build_host_config("{\"productName\": 1}", AssetMap()));
}

namespace {

// Lowest byte first: 258 becomes 02 01 00 00. The list of four chars keeps zero bytes, which a C
// string would end at.
std::string u32_le(std::uint32_t v) {
    return std::string{char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char((v >> 24) & 255)};
}

// The bridge's framing: lengths, then the JSON text, then the bytes.
std::string frame(const std::string& json, const std::vector<std::string>& blobs) {
    // For "{}" and one blob "abc" this gives 2, 1 and 3 as four-byte lengths, then the five bytes
    // of content: 17 bytes in all.
    std::string out = u32_le(static_cast<std::uint32_t>(json.size())) + u32_le(static_cast<std::uint32_t>(blobs.size()));
    for (const auto& b : blobs) out += u32_le(static_cast<std::uint32_t>(b.size()));
    out += json;
    for (const auto& b : blobs) out += b;
    return out;
}

// Reads a framed body the way the window does, from a stream over the given bytes.
std::optional<orvalin::shell::CommandRequest> read_framed(const std::string& body) {
    // The stream does not copy the bytes and gets no function to free them, so body must outlive
    // it.
    GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr);
    auto request = orvalin::shell::read_framed_request("create_document_from_bytes", stream);
    g_object_unref(stream);
    return request;
}

// The highest resident size the process has reached so far, in KiB on Linux. It never goes down,
// so a difference of two readings also catches memory that was freed in between.
long peak_resident_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

TEST(Attachments, AreTakenApartOnlyWhenTheFramingAddsUp) {
    // The second blob is three NUL bytes, made by the counting constructor, and the third is
    // empty: neither may be cut short or left out of the list.
    auto request = read_framed(frame(R"({"a":1})", {"%PDF", std::string(3, '\0'), ""}));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->name, "create_document_from_bytes");
    EXPECT_EQ(request->body, R"({"a":1})");
    ASSERT_EQ(request->attachments.size(), 3u);
    EXPECT_EQ(std::string(request->attachments[0].begin(), request->attachments[0].end()), "%PDF");
    EXPECT_EQ(std::string(request->attachments[1].begin(), request->attachments[1].end()), std::string(3, '\0'));
    EXPECT_TRUE(request->attachments[2].empty());

    std::string truncated = frame("{}", {"abc"});
    truncated.pop_back();
    std::string huge_count = frame("{}", {});
    // Bytes 4 to 7 hold the blob count; ff 00 00 7f reads as 2130706687 blobs with nothing behind
    // it.
    huge_count[4] = '\xff';
    huge_count[7] = '\x7f';
    std::string long_json = frame("{}", {"abc"});
    // The JSON length becomes 5 instead of 2, so the JSON would swallow "{}abc" and leave nothing
    // for the declared three-byte blob.
    long_json[0] = '\x05';
    // Also refused are one byte too many, a lone byte, an empty body and a header one byte short
    // of its eight.
    const std::string refused[] = {truncated, frame("{}", {"abc"}) + "!", "\x01", "", huge_count, long_json,
                                   frame("{}", {}).substr(0, 7)};
    for (const auto& body : refused) EXPECT_FALSE(read_framed(body)) << ::testing::PrintToString(body);
}

TEST(Attachments, ComeThroughWholeAtFileSizeAndLieAboutNothing) {
    // A file of several megabytes (over the huge-page size) arrives byte for byte, beside a second one.
    std::string file(5 * 1024 * 1024 + 17, '\0');
    // A varying pattern (0, 187, 119 for the first three bytes) makes shifted or swapped stretches
    // visible, which a constant fill would hide.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 2654435761u) >> 13);
    auto request = read_framed(frame(R"({"input":{}})", {file, "%%EOF"}));
    ASSERT_TRUE(request);
    ASSERT_EQ(request->attachments.size(), 2u);
    // With both ends given for each range, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(request->attachments[0].begin(), request->attachments[0].end(),
                           reinterpret_cast<const std::uint8_t*>(file.data()), reinterpret_cast<const std::uint8_t*>(file.data() + file.size())));
    EXPECT_EQ(std::string(request->attachments[1].begin(), request->attachments[1].end()), "%%EOF");
    // The bytes outlive the request they came with as long as something holds them.
    auto storage = request->attachment_storage;
    const auto first = request->attachments[0];
    // The storage handle and the attachment are both taken before this, since the request's own
    // members are gone afterwards.
    request.reset();
    EXPECT_EQ(first[file.size() - 1], static_cast<std::uint8_t>(file.back()));
}

TEST(Attachments, ABodyThatDeclaresMoreThanItCarriesCostsNoMemory) {
    // Lengths of nearly 4 GiB each, with a few bytes behind them: refused, and no memory of that size
    // was ever committed (nor a JSON text of the declared length).
    const long before = peak_resident_kib();
    // Twenty bytes of lengths and four of content claim about 12 GiB, a sum that no longer fits in
    // 32 bits.
    std::string lying = u32_le(0) + u32_le(3) + u32_le(0xFFFFFFF0u) + u32_le(0xFFFFFFF0u) + u32_le(0xFFFFFFF0u) + "%PDF";
    EXPECT_FALSE(read_framed(lying));
    // The same lie told by the JSON length, with no blobs at all.
    EXPECT_FALSE(read_framed(u32_le(0xFFFFFFF0u) + u32_le(0) + "{}"));
    // The limit is 64 MiB of growth over the earlier peak, far below a single declared length.
    EXPECT_LT(peak_resident_kib() - before, 64 * 1024);
}

}  // namespace
}  // namespace orvalin::shell
