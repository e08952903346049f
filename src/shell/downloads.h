// The window's downloads: each is saved into the user's Downloads folder under the name it suggests,
// made safe, never over an existing file, and the page is told where it went. The window saves its own
// files (a stored document from the viewer) the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>

typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitWebView WebKitWebView;

namespace orvalin::shell {

// A name the user's Downloads folder can take: no path separators or control characters, no leading
// dots or blanks, no trailing ones, at most kMaxDownloadNameBytes bytes (a long name keeps its end,
// cut on a character boundary); "download" when nothing is left.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;
std::string safe_download_name(std::string_view suggested);

class Downloads {
public:
    // The view whose page hears of each download's outcome.
    void report_to(WebKitWebView* view) { view_ = view; }

    // Takes charge of a download the engine has started: where it is saved, and the report at its end.
    void follow(WebKitDownload* download);

    // Saves bytes the window holds as a download under this name, and tells the page the outcome.
    void save(std::span<const std::uint8_t> bytes, const std::string& suggested);
    // Tells the page that a file the window meant to save could not be.
    void save_failed() { tell(false, {}); }

private:
    // Tells the page where a download went (or that it failed) with a DOM event it may listen to.
    void report(WebKitDownload* download, bool ok);
    void tell(bool ok, const std::string& filename);

    WebKitWebView* view_ = nullptr;
    std::set<WebKitDownload*> reported_;  // downloads under way whose outcome the page has been told
    std::set<std::filesystem::path> names_;  // the files this run's downloads were given
};

}  // namespace orvalin::shell
