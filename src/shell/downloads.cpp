#include "shell/downloads.h"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <system_error>

#include "shell/glib_string.h"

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

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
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
                         static_cast<Downloads*>(self)->report(d, true);
                     }),
                     this);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer self) {
                         static_cast<Downloads*>(self)->report(d, false);
                     }),
                     this);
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
    std::string detail = "{\"ok\":" + std::string(ok ? "true" : "false") + ",\"filename\":" + json_string(file) + "}";
    std::string script = "window.dispatchEvent(new CustomEvent('orvalin-download', { detail: " + detail + " }));";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace orvalin::shell
