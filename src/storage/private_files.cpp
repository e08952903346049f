#include "storage/private_files.h"

#include "storage/file_descriptor.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

std::error_code system_set_mode(const fs::path& path, int fd, mode_t mode) {
    const int rc = fd >= 0 ? ::fchmod(fd, mode) : ::chmod(path.c_str(), mode);
    return rc == 0 ? std::error_code() : last_error();
}

// The setter and the report, replaced by the program at its start and by tests; read by the set-up's
// thread and by the commands'.
struct ModeHooks {
    std::mutex mutex;
    ModeSetter setter;
    ModeFailureReport report;
};

ModeHooks& hooks() {
    static ModeHooks instance;
    return instance;
}

std::error_code set_mode(const fs::path& path, int fd, mode_t mode) {
    ModeSetter setter;
    {
        std::lock_guard lock(hooks().mutex);
        setter = hooks().setter;
    }
    return setter ? setter(path, fd, mode) : system_set_mode(path, fd, mode);
}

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
    if ((st.st_mode & 07777) != *wanted) return set_mode(path, -1, *wanted);
    return {};
}

}  // namespace

ModeSetter use_mode_setter(ModeSetter setter) {
    std::lock_guard lock(hooks().mutex);
    return std::exchange(hooks().setter, std::move(setter));
}

ModeFailureReport report_mode_failures_to(ModeFailureReport report) {
    std::lock_guard lock(hooks().mutex);
    return std::exchange(hooks().report, std::move(report));
}

void tighten_mode(const fs::path& path, mode_t mode, int fd) {
    const std::error_code refused = set_mode(path, fd, mode);
    if (!refused) return;
    ModeFailureReport report;
    {
        std::lock_guard lock(hooks().mutex);
        report = hooks().report;
    }
    if (report) report(path, refused);
}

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
        tighten_mode(*it, kPrivateDirectoryMode);
        if (*it == dir) created_last = true;
    }
    if (!created_last) {
        struct stat st {};
        if (::stat(dir.c_str(), &st) != 0) return std::unexpected(last_error());
        if (!S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::not_a_directory));
        if ((st.st_mode & 07777) != kPrivateDirectoryMode) tighten_mode(dir, kPrivateDirectoryMode);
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
