#include "shell/command_body.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <sys/mman.h>

namespace orvalin::shell {

std::string read_body(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) return body;
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const goffset declared = headers != nullptr ? soup_message_headers_get_content_length(headers) : 0;
    std::size_t capacity = declared > 0 ? static_cast<std::size_t>(declared) : std::size_t(1) << 20;
    body.resize(capacity);
    std::size_t filled = 0;
    for (;;) {
        if (filled == body.size()) body.resize(body.size() * 2);
        GError* error = nullptr;
        gsize n = 0;
        const gboolean ok = g_input_stream_read_all(stream, body.data() + filled, body.size() - filled, &n, nullptr, &error);
        filled += n;
        if (error != nullptr) g_error_free(error);
        if (!ok || filled < body.size()) break;  // end of the stream (or a failure): what came is the body
    }
    body.resize(filled);
    g_object_unref(stream);
    return body;
}

namespace {

// Reads up to `size` bytes; answers how many came (fewer only at the end of the stream or on a failure).
std::size_t read_up_to(GInputStream* stream, void* into, std::size_t size) {
    gsize n = 0;
    GError* error = nullptr;
    g_input_stream_read_all(stream, into, size, &n, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return n;
}

bool read_exactly(GInputStream* stream, void* into, std::size_t size) { return read_up_to(stream, into, size) == size; }

std::optional<std::uint32_t> read_u32(GInputStream* stream) {
    unsigned char b[4];
    if (!read_exactly(stream, b, sizeof b)) return std::nullopt;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Memory for a request's attachments: address space reserved for what the request declares, committed
// page by page as the bytes are written, and given back whole when the request is done. Large regions
// are offered huge pages: a 50 MiB file then costs a few dozen page faults instead of thousands.
class AttachmentMemory {
public:
    static std::shared_ptr<AttachmentMemory> reserve(std::uint64_t size) {
        constexpr std::uint64_t kHugePage = std::uint64_t(2) << 20;
        if (size == 0 || size > std::numeric_limits<std::size_t>::max() - kHugePage) return nullptr;
        const std::size_t mapped = static_cast<std::size_t>(size + (size >= kHugePage ? kHugePage : 0));
        void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return nullptr;
        auto* start = static_cast<std::uint8_t*>(base);
        if (size >= kHugePage) {
            // The region starts on a huge-page boundary; what lies before it stays unused.
            const auto address = reinterpret_cast<std::uintptr_t>(base);
            start += (kHugePage - address % kHugePage) % kHugePage;
            (void)madvise(start, static_cast<std::size_t>(size), MADV_HUGEPAGE);
        }
        return std::shared_ptr<AttachmentMemory>(new AttachmentMemory(base, mapped, start));
    }
    ~AttachmentMemory() { munmap(base_, mapped_); }
    AttachmentMemory(const AttachmentMemory&) = delete;
    AttachmentMemory& operator=(const AttachmentMemory&) = delete;
    std::uint8_t* data() const noexcept { return start_; }

private:
    AttachmentMemory(void* base, std::size_t mapped, std::uint8_t* start) : base_(base), mapped_(mapped), start_(start) {}
    void* base_;
    std::size_t mapped_;
    std::uint8_t* start_;
};

}  // namespace

std::optional<CommandRequest> read_framed_request(std::string name, GInputStream* body) {
    if (body == nullptr) return std::nullopt;
    const auto json_length = read_u32(body);
    const auto count = read_u32(body);
    if (!json_length || !count) return std::nullopt;
    // Each length is read before the next is taken: a count larger than the body holds runs out of bytes.
    std::vector<std::uint32_t> lengths;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto length = read_u32(body);
        if (!length) return std::nullopt;
        lengths.push_back(*length);
        total += *length;
    }
    CommandRequest request;
    request.name = std::move(name);
    // The JSON text grows with what arrives, never to a declared length that the body does not hold.
    std::size_t have = 0;
    while (have < *json_length) {
        const std::size_t want = std::min<std::size_t>(*json_length - have, std::max<std::size_t>(have, 1 << 16));
        request.body.resize(have + want);
        const std::size_t got = read_up_to(body, request.body.data() + have, want);
        have += got;
        if (got < want) return std::nullopt;
    }
    if (total > 0) {
        auto memory = AttachmentMemory::reserve(total);
        if (!memory) return std::nullopt;
        std::size_t offset = 0;
        for (auto length : lengths) {
            if (!read_exactly(body, memory->data() + offset, length)) return std::nullopt;
            request.attachments.emplace_back(memory->data() + offset, length);
            offset += length;
        }
        request.attachment_storage = std::move(memory);
    } else {
        request.attachments.assign(lengths.size(), std::span<const std::uint8_t>());
    }
    // Nothing may follow the last attachment.
    char extra;
    if (read_up_to(body, &extra, 1) != 0) return std::nullopt;
    return request;
}

}  // namespace orvalin::shell
