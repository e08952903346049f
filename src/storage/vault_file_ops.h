// The file-system operations the vault performs, behind one small interface so that tests can make
// any single call fail (fault injection) and a Windows implementation can take the POSIX one's place.
//
// Every operation reports the system's error code; the vault turns it into its Hebrew Io messages.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

namespace orvalin::storage {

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
    virtual std::error_code write_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) = 0;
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

}  // namespace orvalin::storage
