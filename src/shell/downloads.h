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

// The one rule for a name the window writes to disk (the page applies the same rule to what it offers,
// and both are tested against one table of hostile names): characters that change how a name is drawn
// without being seen (bidirectional controls and marks, zero-width characters), C0 and C1 controls and
// the like are dropped; folder separators and the characters other file systems refuse become "_", as
// does a byte that is not UTF-8; no leading or trailing dots or blanks (no hidden file, no "." or "..");
// the required extension (".pdf") is added when the name does not end in it in any letter case; and at
// most kMaxFileNameBytes bytes: a longer name keeps its start and its extension, cut where a character
// begins. "download" (with the required extension) when nothing is left. Applying it again changes
// nothing. The limit leaves room for " (n)" and the engine's partial-file suffix within the 255 bytes a
// file system allows.
inline constexpr std::size_t kMaxFileNameBytes = 200;
inline constexpr std::string_view kFallbackFileName = "download";
inline constexpr std::string_view kPdfExtension = ".pdf";
std::string safe_file_name(std::string_view name, std::string_view required_extension = {});

class Downloads {
public:
    // The view whose page hears of each download's outcome.
    void report_to(WebKitWebView* view) { view_ = view; }

    // Takes charge of a download the engine has started: where it is saved, and the report at its end.
    void follow(WebKitDownload* download);

    // Saves bytes the window holds as a download under this name (made safe), and tells the page the outcome.
    void save(std::span<const std::uint8_t> bytes, const std::string& suggested);
    // Tells the page that a file the window meant to save could not be.
    void save_failed() { tell(false, {}); }

private:
    // Tells the page where a download went (the file's name and its folder's path) or that it failed,
    // with a DOM event it may listen to.
    void report(WebKitDownload* download, bool ok);
    void tell(bool ok, const std::filesystem::path& file);

    WebKitWebView* view_ = nullptr;
    std::set<WebKitDownload*> reported_;  // downloads under way whose outcome the page has been told
    std::set<std::filesystem::path> names_;  // the files this run's downloads were given
};

}  // namespace orvalin::shell
