// The shell's helpers for names and request framing. A file name made safe is never empty, at most
// kMaxFileNameBytes bytes, free of separators and control characters, without a leading or trailing dot
// or blank, valid UTF-8, ends in the required extension, and stays as it is when made safe again; a
// framed request is taken apart only when its lengths add up exactly.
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

    for (std::string_view extension : {std::string_view(), orvalin::shell::kPdfExtension}) {
        const std::string safe = orvalin::shell::safe_file_name(input, extension);
        if (safe.empty() || safe.size() > orvalin::shell::kMaxFileNameBytes) std::abort();
        for (unsigned char c : safe) {
            if (c < 0x20 || c == 0x7f || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
                std::abort();
            }
        }
        if (safe.front() == '.' || safe.front() == ' ' || safe.back() == '.' || safe.back() == ' ') std::abort();
        if (!valid_utf8(safe) || safe.size() < extension.size()) std::abort();
        // The required extension ends the name, in any letter case.
        for (std::size_t i = 0; i < extension.size(); ++i) {
            const char c = safe[safe.size() - extension.size() + i];
            if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != extension[i]) std::abort();
        }
        if (orvalin::shell::safe_file_name(safe, extension) != safe) std::abort();
    }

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
