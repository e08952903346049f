#include "shell/downloads.h"

#include <webkit2/webkit2.h>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "shell/glib_string.h"
#include "shell/page_events.h"

namespace orvalin::shell {

namespace fs = std::filesystem;

namespace {

fs::path downloads_directory() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    fs::path dir = special != nullptr ? fs::path(special) : fs::path(g_get_home_dir()) / "Downloads";
    // Without a configured Downloads folder GLib may answer the home folder itself; keep to Downloads.
    if (special != nullptr && fs::path(special) == fs::path(g_get_home_dir())) dir = fs::path(g_get_home_dir()) / "Downloads";
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    return dir;
}

// A name in the folder that no file has and no download of this run has taken.
fs::path unused_download_path(const fs::path& dir, const std::string& name, std::set<fs::path>& taken) {
    std::error_code ignored;
    auto free = [&](const fs::path& candidate) { return !taken.contains(candidate) && !fs::exists(candidate, ignored); };
    fs::path candidate = dir / name;
    const fs::path stem = fs::path(name).stem();
    const fs::path ext = fs::path(name).extension();
    for (int n = 1; !free(candidate); ++n) {
        candidate = dir / (stem.string() + " (" + std::to_string(n) + ")" + ext.string());
    }
    taken.insert(candidate);
    return candidate;
}

// Writes a file that did not exist: whole and on disk, or not at all.
bool write_new_file(const fs::path& target, std::span<const std::uint8_t> bytes) {
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = written == bytes.size() && fsync(fd) == 0;
    if (close(fd) != 0 || !ok) {
        unlink(target.c_str());
        return false;
    }
    return true;
}

}  // namespace

namespace {

// One character of a name: its code point and its bytes, or a unit that is no character (code point -1).
struct NameChar {
    long code;
    std::string_view bytes;
};

// Reads the character at `at` and moves past it; a byte that does not begin a well-formed UTF-8
// sequence (an overlong form, a surrogate, a truncated sequence) is one unit that is no character.
NameChar next_char(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    long code = 0;
    long least = 0;
    if (lead < 0x80) {
        length = 1;
        code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    }
    bool ok = length > 0 && at + length <= text.size();
    for (std::size_t i = 1; ok && i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) ok = false;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (ok && length > 1 && (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) ok = false;
    if (!ok) {
        const NameChar bad{-1, text.substr(at, 1)};
        at += 1;
        return bad;
    }
    const NameChar c{code, text.substr(at, length)};
    at += length;
    return c;
}

// Characters that change how a name is drawn without being seen, or that no name should hold: C0 and
// C1 controls, the soft hyphen, every bidirectional control and mark (an override can show
// "a<U+202E>fdp.sh" as "ahs.pdf"), zero-width characters and joiners, line and paragraph separators,
// the byte-order mark, interlinear annotations and tag characters.
bool dropped(long c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE007F);
}

// Folder separators and the characters other file systems refuse (a name may be copied to them).
bool replaced(long c) { return c >= 0 && c < 0x80 && std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos; }

bool edge(char c) { return c == '.' || c == ' '; }

std::string without_leading_edge(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && edge(text[start])) ++start;
    return std::string(text.substr(start));
}

std::string without_trailing_edge(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && edge(text[end - 1])) --end;
    return std::string(text.substr(0, end));
}

std::string trimmed(std::string_view text) { return without_trailing_edge(without_leading_edge(text)); }

bool ends_with_ascii_case(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           g_ascii_strncasecmp(text.data() + text.size() - ending.size(), ending.data(), ending.size()) == 0;
}

// The extension a long name keeps when none is required: a final dot and up to 16 Latin letters or digits.
std::size_t extension_length(std::string_view name) {
    std::size_t letters = 0;
    while (letters < name.size() && letters < 17) {
        const char c = name[name.size() - 1 - letters];
        if (c == '.') return letters > 0 ? letters + 1 : 0;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return 0;
        ++letters;
    }
    return 0;
}

}  // namespace

std::string safe_file_name(std::string_view name, std::string_view required_extension) {
    std::string clean;
    for (std::size_t at = 0; at < name.size();) {
        const NameChar c = next_char(name, at);
        if (c.code < 0 || replaced(c.code)) {
            clean.push_back('_');
        } else if (!dropped(c.code)) {
            clean.append(c.bytes);
        }
    }
    clean = without_trailing_edge(clean);
    // The name's own extension when it has the required one (its letter case kept), else the required one.
    const bool own = !required_extension.empty() && ends_with_ascii_case(clean, required_extension);
    const std::string given = own ? clean.substr(clean.size() - required_extension.size()) : std::string(required_extension);
    const std::string start = without_leading_edge(own ? std::string_view(clean).substr(0, clean.size() - required_extension.size()) : clean);
    clean = (trimmed(start).empty() ? std::string(kFallbackFileName) : start) + given;
    if (clean.size() <= kMaxFileNameBytes) return clean;
    const std::size_t ext = required_extension.empty() ? extension_length(clean) : required_extension.size();
    const std::string extension = clean.substr(clean.size() - ext);
    // The longest start of the rest that fits, cut where a character begins (the text is UTF-8 now).
    std::size_t cut = kMaxFileNameBytes - ext;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
    std::string stem = trimmed(clean.substr(0, cut));
    if (stem.empty()) stem = kFallbackFileName;
    return stem + extension;
}

void Downloads::follow(WebKitDownload* download) {
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer self) -> gboolean {
                         const fs::path target =
                             unused_download_path(downloads_directory(), safe_file_name(suggested ? suggested : ""),
                                                  static_cast<Downloads*>(self)->names_);
                         GFreeString uri(g_filename_to_uri(target.c_str(), nullptr, nullptr));
                         if (uri.text != nullptr) webkit_download_set_destination(d, uri.text);
                         return TRUE;
                     }),
                     this);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer self) {
                         auto* downloads = static_cast<Downloads*>(self);
                         downloads->report(d, true);
                         // "finished" comes last, after "failed" too: this download is over, and a later one the
                         // engine makes at the same address must be reported in its turn, not taken for this one.
                         downloads->reported_.erase(d);
                     }),
                     this);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer self) {
                         static_cast<Downloads*>(self)->report(d, false);
                     }),
                     this);
}

void Downloads::save(std::span<const std::uint8_t> bytes, const std::string& suggested) {
    const fs::path target = unused_download_path(downloads_directory(), safe_file_name(suggested), names_);
    const bool ok = write_new_file(target, bytes);
    tell(ok, ok ? target : fs::path());
}

void Downloads::report(WebKitDownload* download, bool ok) {
    if (view_ == nullptr) return;
    const char* destination = webkit_download_get_destination(download);
    fs::path file;
    if (ok && destination != nullptr) {
        GFreeString path(g_filename_from_uri(destination, nullptr, nullptr));
        if (path.text != nullptr) file = path.text;
    }
    if (reported_.contains(download)) return;
    reported_.insert(download);
    tell(ok, file);
}

void Downloads::tell(bool ok, const fs::path& file) {
    if (!ok || file.empty()) {
        tell_page(view_, "orvalin-download", "{\"ok\":false,\"filename\":\"\"}");
        return;
    }
    // As the user reads it: a folder whose bytes are not UTF-8 is shown as the system shows it.
    GFreeString folder(g_filename_display_name(file.parent_path().c_str()));
    tell_page(view_, "orvalin-download",
              "{\"ok\":true,\"filename\":" + json_string(file.filename().string()) +
                  ",\"folder\":" + json_string(folder.text != nullptr ? folder.text : "") + "}");
}

}  // namespace orvalin::shell
