/*
 * Turns a document's record into checked plaintext. The record's id gives the vault path, the
 * vault read decrypts the file, and the bytes are handed back once their size and hash agree with
 * the record. The batch check runs that same read over a list of ids and uses the error kind to
 * tell damage to one file, which it collects, from a failure that ends the check.
 */
#include "storage/document_file.h"

#include <set>
#include <string_view>

namespace orvalin::storage {
namespace {

// In UTF-8 these are E2 81 A8 and E2 81 A9, both inside the range that without_direction_marks
// drops, so they have to be added after a name is stripped.
constexpr std::string_view kFirstStrongIsolate = "\u2068";
constexpr std::string_view kPopDirectionalIsolate = "\u2069";

// The text without the marks that open or close an embedding or an isolate (U+202A to U+202E,
// U+2066 to U+2069): one left open inside a title would reach past the isolate around it.
std::string without_direction_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The marks are three bytes long, so a lead byte with fewer than two bytes after it is
        // copied as it stands. The casts matter where char is signed: 0xE2 would otherwise compare
        // as -30.
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const auto third = static_cast<unsigned char>(text[i + 2]);
            if ((second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9)) {
                // Together with the loop's own increment this passes over all three bytes.
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string with_name(std::string_view message, const DocumentRecord& record) {
    std::string out(message);
    // The inserted name is not searched again, so a title that itself contains {} stays intact.
    if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, quoted_document_name(record));
    return out;
}

}  // namespace

std::string quoted_document_name(const DocumentRecord& record) {
    std::string name = without_direction_marks(record.title);
    // The blank test follows the stripping, so a title made of marks and spaces also falls back to
    // the file name.
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) name = without_direction_marks(record.original_filename);
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) name = record.id;
    return "\"" + std::string(kFirstStrongIsolate) + name + std::string(kPopDirectionalIsolate) + "\"";
}

bool matches_record(const DocumentRecord& record, std::span<const std::uint8_t> bytes) {
    // The sign is tested before the cast, which would turn -1 into 2^64 - 1. A size mismatch skips
    // the hashing. The checksum is compared as text, so the case of its hex digits counts.
    return record.size_bytes >= 0 && static_cast<std::uint64_t>(record.size_bytes) == bytes.size() &&
           sha256_hex(bytes) == record.checksum_sha256;
}

Result<std::vector<std::uint8_t>> read_document_file(const std::filesystem::path& vault_dir, VaultKeyBytes master_key,
                                                     const DocumentRecord& record, VaultFileOps& ops) {
    auto path = vault_file_path(vault_dir, record.id);
    if (!path) return std::unexpected(path.error());
    auto plaintext = read_vault_file(*path, master_key, ops);
    if (!plaintext) {
        switch (plaintext.error().kind()) {
            case ErrorKind::NotFound:
                return std::unexpected(AppError::not_found(with_name(kDocumentFileMissingMessage, record)));
            case ErrorKind::DecryptionFailed:
                return std::unexpected(AppError::decryption_failed(with_name(kDocumentFileUndecryptableMessage, record)));
            default:
                return std::unexpected(plaintext.error());
        }
    }
    // The file decrypted, so this installation wrote it; only the record tells whether it wrote it for
    // this document, and whether what it holds now is what was stored.
    if (!matches_record(record, *plaintext)) {
        // Shares its kind with a failed decryption, so check_document_files lists a mismatch as
        // damage.
        return std::unexpected(AppError::decryption_failed(with_name(kDocumentFileMismatchMessage, record)));
    }
    return plaintext;
}

Result<std::vector<DamagedDocumentFile>> check_document_files(const Database& db, const std::filesystem::path& vault_dir,
                                                              VaultKeyBytes master_key,
                                                              const std::vector<std::string>& document_ids,
                                                              VaultFileOps& ops) {
    std::vector<DamagedDocumentFile> damaged;
    // Holds views into document_ids, which stays unchanged for the whole loop.
    std::set<std::string_view> seen;
    for (const auto& id : document_ids) {
        if (!seen.insert(id).second) continue;
        auto record = db.get_document(id);
        if (!record) return std::unexpected(record.error());
        // The outer result reports a failed query, the inner optional an id without a record.
        if (!record->has_value()) continue;
        auto content = read_document_file(vault_dir, master_key, **record, ops);
        if (content) continue;
        switch (content.error().kind()) {
            case ErrorKind::NotFound:
            case ErrorKind::DecryptionFailed:
            case ErrorKind::Validation:  // an id that cannot name a vault file: there is no file
                damaged.push_back({id, content.error()});
                break;
            default:
                // Damage collected so far is dropped: the caller gets a complete list or an error.
                return std::unexpected(content.error());
        }
    }
    return damaged;
}

}  // namespace orvalin::storage
