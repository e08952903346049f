/*
 * Carries out the vault's file operations with POSIX calls and turns each failure into an error
 * code. The system implementation keeps no state: every operation takes a path and opens its own
 * descriptor, so writing, flushing and renaming are separate steps that the caller must put in
 * order. replace_file_durably is that order for one file, run through whichever VaultFileOps it is
 * given. Content reaches the disk through FileContent::write_to, which pushes bytes into the sink
 * that write_file supplies; copy_file reuses the same path with a fill function that reads the
 * source.
 */
#include "storage/vault_file_ops.h"

#include "storage/file_descriptor.h"
#include "storage/private_files.h"

#include <cerrno>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

using Fd = FileDescriptor;

// Works on a fresh descriptor because fsync covers the file itself, not just what one descriptor
// wrote, so write_file may already have closed its own. Each early return reads the error before
// the descriptor is destroyed.
std::error_code fsync_path(const fs::path& path, int flags) {
    Fd fd(open_retrying(path.c_str(), flags));
    if (!fd.valid()) return last_error();
    if (::fsync(fd.get()) != 0) return last_error();
    return fd.close();
}

class SystemVaultFileOps final : public VaultFileOps {
public:
    std::expected<bool, std::error_code> create_directories(const fs::path& dir) override {
        return create_private_directories(dir);
    }

    std::expected<std::vector<std::uint8_t>, std::error_code> read_file(const fs::path& file) override {
        Fd fd(open_retrying(file.c_str(), O_RDONLY));
        if (!fd.valid()) return std::unexpected(last_error());
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return std::unexpected(last_error());
        // Opening a directory read-only succeeds on POSIX, so it has to be told apart here.
        if (S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
        // Read straight into a buffer of the file's size; keep going if the file turns out longer.
        return read_at_most(fd.get(), static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0),
                            std::numeric_limits<std::size_t>::max());
    }

    std::error_code write_file(const fs::path& file, const FileContent& content) override {
        // O_TRUNC empties an existing file before any content is produced, so a later failure
        // leaves it partial.
        Fd fd(open_retrying(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, kPrivateFileMode));
        if (!fd.valid()) return last_error();
        // A file left by an earlier write keeps its mode through O_CREAT: it is made the owner's alone too.
        tighten_mode(file, kPrivateFileMode, fd.get());
        // write may take fewer bytes than offered: if 100,000 of 262,144 go through, the next turn
        // offers the remaining 162,144 from that offset. An interrupted call is repeated with
        // nothing counted.
        const std::error_code written = content.write_to([&](std::span<const std::uint8_t> bytes) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return last_error();
                }
                done += static_cast<std::size_t>(n);
            }
            return std::error_code();
        });
        if (written) return written;
        return fd.close();
    }

    std::error_code flush_file(const fs::path& file) override { return fsync_path(file, O_RDONLY); }

    std::error_code rename(const fs::path& from, const fs::path& to) override {
        std::error_code ec;
        fs::rename(from, to, ec);
        return ec;
    }

    // Written as any file of the vault is, the owner's alone: the standard library's copy gives the copy
    // its source's mode (wider, from an earlier version) and fails where the file system refuses modes.
    std::error_code copy_file(const fs::path& from, const fs::path& to) override {
        Fd source(open_retrying(from.c_str(), O_RDONLY));
        if (!source.valid()) return last_error();
        struct stat st {};
        if (::fstat(source.get(), &st) != 0) return last_error();
        // Refused before write_file truncates the target, as a missing source is, so an existing
        // copy survives both. Only a regular file's st_size can serve as the length to copy.
        if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::invalid_argument);
        return write_file(to, FileContent(static_cast<std::size_t>(st.st_size), [&](std::span<std::uint8_t> piece) {
            std::size_t done = 0;
            while (done < piece.size()) {
                const ssize_t n = ::read(source.get(), piece.data() + done, piece.size() - done);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    return last_error();
                }
                // Shorter than it was a moment ago: another hand is changing it.
                if (n == 0) return std::make_error_code(std::errc::io_error);
                done += static_cast<std::size_t>(n);
            }
            return std::error_code();
        }));
    }

    std::error_code remove(const fs::path& file) override {
        if (::unlink(file.c_str()) != 0) return last_error();
        return {};
    }

    std::error_code flush_directory(const fs::path& dir) override {
        return fsync_path(dir, O_RDONLY | O_DIRECTORY);
    }

    bool exists(const fs::path& file) override {
        struct stat st {};
        // False for any failure of stat, including a denied look-up or a dangling symbolic link,
        // not just for a missing file.
        return ::stat(file.c_str(), &st) == 0;
    }

    std::expected<std::vector<fs::path>, std::error_code> list_directory(const fs::path& dir) override {
        std::error_code ec;
        std::vector<fs::path> entries;
        // A failed open or increment sets ec and ends the loop; the entries gathered so far are
        // then dropped in favour of the error.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            entries.push_back(it->path());
        }
        if (ec) return std::unexpected(ec);
        return entries;
    }
};

}  // namespace

std::error_code FileContent::write_to(
    const std::function<std::error_code(std::span<const std::uint8_t>)>& sink) const {
    // Empty content never reaches the sink, yet write_file has already created the file by then.
    if (!fill_) return size_ == 0 ? std::error_code() : sink(bytes_);
    // One buffer serves every piece: 600 KiB goes out as 256, 256 and 88 KiB, while a 10-byte
    // content allocates just 10 bytes.
    const std::size_t piece_size = std::min(size_, kPieceBytes);
    const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(piece_size);
    for (std::size_t done = 0; done < size_;) {
        const std::span<std::uint8_t> next(piece.get(), std::min(piece_size, size_ - done));
        if (auto ec = fill_(next)) return ec;
        if (auto ec = sink(next)) return ec;
        done += next.size();
    }
    return {};
}

VaultFileOps& system_vault_file_ops() {
    static SystemVaultFileOps ops;
    return ops;
}

std::error_code replace_file_durably(VaultFileOps& ops, const fs::path& temp, const fs::path& target,
                                     const FileContent& content) {
    if (auto ec = ops.write_file(temp, content)) return ec;
    // Must precede the rename: otherwise a crash could leave the target's name on content that
    // never reached the disk.
    if (auto ec = ops.flush_file(temp)) return ec;
    if (auto ec = ops.rename(temp, target)) return ec;
    // An error here comes after the rename, so the target may already hold the new content
    // although the call failed.
    return ops.flush_directory(target.parent_path());
}

}  // namespace orvalin::storage
