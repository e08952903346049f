// The file-system operations the vault performs, behind one small interface so that tests can make
// any single call fail (fault injection) and a Windows implementation can take the POSIX one's place.
//
// Every operation reports the system's error code; the vault turns it into its Hebrew Io messages.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>
#include <vector>

namespace orvalin::storage {

// The bytes of a file to be written: given whole, or made in order a piece at a time by a function
// that fills each piece it is handed, so that a large file is written without a second copy of
// itself in memory. An error the function returns ends the write with that error.
class FileContent {
public:
    using Fill = std::function<std::error_code(std::span<std::uint8_t> piece)>;
    // The largest piece: small enough to stay in the processor's cache between being made and
    // being copied to the system.
    static constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

    FileContent(std::span<const std::uint8_t> bytes) : size_(bytes.size()), bytes_(bytes) {}  // NOLINT(google-explicit-constructor)
    FileContent(std::size_t size, Fill fill) : size_(size), fill_(std::move(fill)) {}

    std::size_t size() const { return size_; }
    // Hands the content to `sink` in order, whole or in pieces of at most kPieceBytes; stops at the
    // first error of the fill function or of the sink and returns it.
    std::error_code write_to(const std::function<std::error_code(std::span<const std::uint8_t>)>& sink) const;

private:
    std::size_t size_;
    std::span<const std::uint8_t> bytes_;
    Fill fill_;
};

class VaultFileOps {
public:
    virtual ~VaultFileOps() = default;

    // Creates the directory and any missing parents. The value tells whether the directory itself
    // was created by this call (its parent then holds a new entry that must be flushed).
    virtual std::expected<bool, std::error_code> create_directories(const std::filesystem::path& dir) = 0;
    // Reads a whole file.
    virtual std::expected<std::vector<std::uint8_t>, std::error_code> read_file(
        const std::filesystem::path& file) = 0;
    // Writes a whole file, creating or truncating it.
    virtual std::error_code write_file(const std::filesystem::path& file, const FileContent& content) = 0;
    // Makes a file's content durable on disk.
    virtual std::error_code flush_file(const std::filesystem::path& file) = 0;
    // Renames, replacing an existing target.
    virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Copies a file, replacing an existing target.
    virtual std::error_code copy_file(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // Deletes a file. A missing file is reported as an error (no_such_file_or_directory); callers decide.
    virtual std::error_code remove(const std::filesystem::path& file) = 0;
    // Makes a directory's entries (creations, renames) durable on disk.
    virtual std::error_code flush_directory(const std::filesystem::path& dir) = 0;
    // True when the file's metadata can be read.
    virtual bool exists(const std::filesystem::path& file) = 0;
    // The entries of a directory (full paths), in no particular order.
    virtual std::expected<std::vector<std::filesystem::path>, std::error_code> list_directory(
        const std::filesystem::path& dir) = 0;
};

// The real file system of this machine.
VaultFileOps& system_vault_file_ops();

// Replaces `target` by `content` so that a crash at any point leaves either its old content or the new
// one whole: written under `temp` (in the same folder), flushed, renamed over `target`, the folder flushed.
std::error_code replace_file_durably(VaultFileOps& ops, const std::filesystem::path& temp,
                                     const std::filesystem::path& target, const FileContent& content);

}  // namespace orvalin::storage
