// The shell's helpers for names and request framing. A download name made safe is never empty, at
// most kMaxDownloadNameBytes bytes, free of separators and control characters, without a leading or
// trailing dot or blank, and valid UTF-8 whenever the suggested name was; a framed request is taken
// apart only when its lengths add up exactly.
#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/command_body.h"
#include "shell/downloads.h"
#include "storage/intake.h"

namespace {

// Text is valid UTF-8 when the lossy reading changes nothing.
bool valid_utf8(std::string_view text) { return orvalin::storage::lossy_utf8(text) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const std::string safe = orvalin::shell::safe_download_name(input);
    if (safe.empty() || safe.size() > orvalin::shell::kMaxDownloadNameBytes) std::abort();
    for (unsigned char c : safe) {
        if (c < 0x20 || c == 0x7f || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
            std::abort();
        }
    }
    if (safe.front() == '.' || safe.front() == ' ' || safe.back() == '.' || safe.back() == ' ') std::abort();
    if (valid_utf8(input) && !valid_utf8(safe)) std::abort();

    GInputStream* body = g_memory_input_stream_new_from_data(input.data(), static_cast<gssize>(input.size()), nullptr);
    auto request = orvalin::shell::read_framed_request("fuzz", body);
    g_object_unref(body);
    if (request) {
        std::size_t total = 8 + 4 * request->attachments.size() + request->body.size();
        for (const auto& attachment : request->attachments) total += attachment.size();
        if (total != input.size()) std::abort();
    }
    return 0;
}
