// The shell's helpers for names and request framing. A download name made safe is never empty, at
// most kMaxDownloadNameBytes bytes, free of separators and control characters, without a leading or
// trailing dot or blank, and valid UTF-8 whenever the suggested name was; a framed request is taken
// apart only when its lengths add up exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/window_shell.h"

namespace {

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80) length = 1;
        else if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        }
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        i += length;
    }
    return true;
}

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

    if (auto request = orvalin::shell::split_attachments("fuzz", input)) {
        std::size_t total = 8 + 4 * request->attachments.size() + request->body.size();
        for (const auto& attachment : request->attachments) total += attachment.size();
        if (total != input.size()) std::abort();
    }
    return 0;
}
