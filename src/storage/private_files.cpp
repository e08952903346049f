#include "storage/private_files.h"

#include "storage/file_descriptor.h"

#include <cerrno>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

// The mode the entry must have: 0700 for a folder, the owner's read and write bits for a file; nothing
// for anything else.
std::optional<mode_t> private_mode(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return kPrivateDirectoryMode;
    if (S_ISREG(st.st_mode)) return st.st_mode & kPrivateFileMode;
    return std::nullopt;
}

// Makes one entry private (following a link only with `follow`); tells whether it is a folder to go into.
std::error_code make_entry_private(const fs::path& path, bool follow, bool& is_directory) {
    is_directory = false;
    struct stat st {};
    const int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return errno == ENOENT ? std::error_code() : last_error();
    const auto wanted = private_mode(st);
    if (!wanted) return {};
    is_directory = S_ISDIR(st.st_mode);
    if ((st.st_mode & 07777) != *wanted && ::chmod(path.c_str(), *wanted) != 0) return last_error();
    return {};
}

}  // namespace

std::expected<bool, std::error_code> create_private_directories(const fs::path& dir) {
    // The missing folders, deepest last.
    std::vector<fs::path> missing;
    fs::path at = dir;
    while (!at.empty()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
            break;
        }
        if (errno != ENOENT) return std::unexpected(last_error());
        missing.push_back(at);
        const fs::path parent = at.parent_path();
        if (parent == at) break;
        at = parent;
    }
    bool created_last = false;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), kPrivateDirectoryMode) != 0) {
            if (errno != EEXIST) return std::unexpected(last_error());
            continue;  // made meanwhile by someone else: made private below if it is the folder itself
        }
        // mkdir's mode passes through the umask, which can only take bits away; said again all the same,
        // so that the mode is exactly the one asked for.
        if (::chmod(it->c_str(), kPrivateDirectoryMode) != 0) return std::unexpected(last_error());
        if (*it == dir) created_last = true;
    }
    if (!created_last) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) return std::unexpected(last_error());
        if (!S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
        if ((st.st_mode & 07777) != kPrivateDirectoryMode && ::chmod(dir.c_str(), kPrivateDirectoryMode) != 0) {
            return std::unexpected(last_error());
        }
    }
    return created_last;
}

std::error_code make_tree_private(const fs::path& dir) {
    std::error_code first;
    bool is_directory = false;
    // The folder itself may be a link the user made to where the data really lives.
    if (auto ec = make_entry_private(dir, true, is_directory)) return ec;
    if (!is_directory) return {};
    std::vector<fs::path> folders{dir};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            bool inner_directory = false;
            if (auto failed = make_entry_private(it->path(), false, inner_directory); failed && !first) first = failed;
            if (inner_directory) folders.push_back(it->path());
        }
        if (ec && ec != std::errc::no_such_file_or_directory && !first) first = ec;
    }
    return first;
}

}  // namespace orvalin::storage
