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

std::string safe_download_name(std::string_view suggested) {
    std::string name;
    for (unsigned char c : suggested) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|') {
            name.push_back('_');
        } else {
            name.push_back(static_cast<char>(c));
        }
    }
    // A long name keeps its last 200 bytes (the extension stays), cut where a character begins; the
    // trimming comes after the cut, so that the cut cannot leave a leading dot or blank.
    if (name.size() > kMaxDownloadNameBytes) {
        std::size_t cut = name.size() - kMaxDownloadNameBytes;
        while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
        name.erase(0, cut);
    }
    std::size_t start = name.find_first_not_of(". ");
    name = start == std::string::npos ? std::string() : name.substr(start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name.empty()) name = "download";
    return name;
}

void Downloads::follow(WebKitDownload* download) {
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* d, gchar* suggested, gpointer self) -> gboolean {
                         const fs::path target =
                             unused_download_path(downloads_directory(), safe_download_name(suggested ? suggested : ""),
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
    const fs::path target = unused_download_path(downloads_directory(), safe_download_name(suggested), names_);
    const bool ok = write_new_file(target, bytes);
    tell(ok, ok ? target.filename().string() : std::string());
}

void Downloads::report(WebKitDownload* download, bool ok) {
    if (view_ == nullptr) return;
    const char* destination = webkit_download_get_destination(download);
    std::string file;
    if (ok && destination != nullptr) {
        GFreeString path(g_filename_from_uri(destination, nullptr, nullptr));
        if (path.text != nullptr) file = fs::path(path.text).filename().string();
    }
    if (reported_.contains(download)) return;
    reported_.insert(download);
    tell(ok, file);
}

void Downloads::tell(bool ok, const std::string& filename) {
    tell_page(view_, "orvalin-download",
              "{\"ok\":" + std::string(ok ? "true" : "false") + ",\"filename\":" + json_string(filename) + "}");
}

}  // namespace orvalin::shell
