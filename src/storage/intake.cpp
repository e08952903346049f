#include "storage/intake.h"

#include "storage/document_file.h"
#include "storage/file_descriptor.h"
#include "storage/vault_staging.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPdfMinimumBytes = 8;
constexpr std::size_t kEndMarkerWindow = 2048;
constexpr std::string_view kPdfSignature = "%PDF-";
constexpr std::string_view kPdfEndMarker = "%%EOF";

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool contains(std::span<const std::uint8_t> bytes, std::string_view needle) {
    const auto found = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end(),
                                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return found != bytes.end();
}

// The last component of a path, the way the user sees a file name: trailing separators and "."
// components are ignored; a path that ends in ".." or is only a root has none.
std::optional<std::string> last_component(const fs::path& path) {
    std::optional<std::string> last;
    for (const auto& part : path.relative_path()) {
        const std::string& text = part.native();
        if (text.empty() || text == ".") continue;
        last = text;
    }
    if (!last || *last == "..") return std::nullopt;
    return last;
}

// The record a document created from these bytes gets: the input's fields, the size and checksum of
// the bytes, no extracted text, and its creation as its last change.
DocumentRecord record_from_bytes(const NewDocumentInput& input, std::span<const std::uint8_t> bytes,
                                 std::string checksum) {
    DocumentRecord record;
    record.id = input.id;
    record.case_id = input.case_id;
    record.original_filename = input.original_filename;
    record.title = input.title;
    record.doc_type = input.doc_type;
    record.document_date = input.document_date;
    record.description = input.description;
    record.tags = input.tags;
    record.mime_type = std::string(kPdfMimeType);
    record.size_bytes = static_cast<std::int64_t>(bytes.size());
    record.checksum_sha256 = std::move(checksum);
    record.created_at = input.created_at;
    record.updated_at = input.created_at;
    return record;
}

AppError replacement_blocked_by_copy_error(const DocumentRecord& stored) {
    return AppError::validation("נמצא גיבוי זמני של המסמך " + quoted_document_name(stored) +
                                " משחזור קודם שלא הושלם; המסמך לא הוחלף כדי לא לדרוס אותו. יש להפעיל את התוכנה "
                                "מחדש ולבדוק את המסמך.");
}

// After the database reported a failure of the replacement: whether it holds the replacement (the
// transaction committed after all), not it (it rolled back), or cannot tell.
CommitOutcome stored_version_after_failure(const Database& db, const DocumentRecord& record,
                                           std::vector<DocumentAssociation> associations) {
    auto stored = db.get_document(record.id);
    if (!stored) return CommitOutcome::Unknown;
    if (!stored->has_value() || **stored != record) return CommitOutcome::RolledBack;
    auto links = db.get_associations_for_document(record.id);
    if (!links) return CommitOutcome::Unknown;
    const auto by_id = [](const DocumentAssociation& a, const DocumentAssociation& b) { return a.id < b.id; };
    std::sort(links->begin(), links->end(), by_id);
    std::sort(associations.begin(), associations.end(), by_id);
    return *links == associations ? CommitOutcome::Committed : CommitOutcome::RolledBack;
}

}  // namespace

AppError document_too_large_error() {
    return AppError::validation("הקובץ גדול מהמותר. הגודל המרבי הוא " + std::to_string(kMaxDocumentMegabytes) +
                                " מ״ב.");
}

Result<void> validate_pdf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kPdfMinimumBytes) return std::unexpected(AppError::validation(std::string(kPdfTooSmallMessage)));
    if (!starts_with(bytes, kPdfSignature)) {
        return std::unexpected(AppError::validation(std::string(kPdfBadSignatureMessage)));
    }
    // Only a marker that lies wholly inside the window counts; what follows it is not examined.
    const auto window = bytes.last(std::min(bytes.size(), kEndMarkerWindow));
    if (!contains(window, kPdfEndMarker)) {
        return std::unexpected(AppError::validation(std::string(kPdfNoEndMarkerMessage)));
    }
    return {};
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto continuation = [&](std::size_t i) { return i < bytes.size() && (byte_at(i) & 0xC0) == 0x80; };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = byte_at(i);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte (no overlong forms, no
        // surrogates, nothing above U+10FFFF).
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        }
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        // The longest valid prefix of the sequence is replaced by one replacement character.
        std::size_t valid = 1;
        if (i + 1 < bytes.size() && byte_at(i + 1) >= low && byte_at(i + 1) <= high) {
            valid = 2;
            while (valid < length && continuation(i + valid)) ++valid;
        }
        if (valid == length) {
            out.append(bytes.substr(i, length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += valid;
    }
    return out;
}

Result<PickedFile> picked_file_info(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::unexpected(io_error(kPickedFileMetadataPrefix, last_error()));
    const auto size = static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
    if (size > MAX_DOCUMENT_BYTES) return std::unexpected(document_too_large_error());

    PickedFile picked;
    const auto name = last_component(path);
    picked.filename = name ? lossy_utf8(*name) : std::string(kFallbackPickedFilename);
    picked.path = lossy_utf8(path.native());
    picked.size_bytes = size;
    return picked;
}

Result<DocumentRecord> create_document_from_path(const Database& db, const fs::path& vault_dir,
                                                 VaultKeyBytes master_key, const NewDocumentInput& input,
                                                 const fs::path& path, VaultFileOps& ops) {
    // One open, and every check on what was opened: the file cannot be swapped between the check
    // and the read. O_NONBLOCK keeps a FIFO without a writer from blocking the open; such a file is
    // then refused as not regular.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return std::unexpected(io_error(kReadFilePrefix, last_error()));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(io_error(kReadFilePrefix, last_error()));
    if (!S_ISREG(st.st_mode)) return std::unexpected(AppError::validation(std::string(kNotRegularFileMessage)));
    const auto size = static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
    if (size > MAX_DOCUMENT_BYTES) return std::unexpected(document_too_large_error());

    // A file that grew since its metadata was read is caught by reading one byte past the limit.
    auto bytes = read_at_most(fd.get(), static_cast<std::size_t>(size), MAX_DOCUMENT_BYTES + 1);
    if (!bytes) return std::unexpected(io_error(kReadFilePrefix, bytes.error()));
    if (bytes->size() > MAX_DOCUMENT_BYTES) return std::unexpected(document_too_large_error());
    return store_new_document(db, vault_dir, master_key, input, *bytes, ops);
}

Result<DocumentRecord> store_new_document(const Database& db, const fs::path& vault_dir, VaultKeyBytes master_key,
                                          const NewDocumentInput& input, std::span<const std::uint8_t> bytes,
                                          VaultFileOps& ops) {
    if (auto valid = validate_pdf(bytes); !valid) return std::unexpected(valid.error());
    std::string checksum = sha256_hex(bytes);

    // Never overwrite what is already stored under this identifier: a record, a vault file, or the
    // copy an interrupted restore left behind. The identifier's own check comes first.
    auto bin = vault_file_path(vault_dir, input.id);
    if (!bin) return std::unexpected(bin.error());
    auto bak = vault_backup_path(vault_dir, input.id);
    if (!bak) return std::unexpected(bak.error());
    auto existing = db.get_document(input.id);
    if (!existing) return std::unexpected(existing.error());
    if (existing->has_value() || ops.exists(*bin) || ops.exists(*bak)) {
        return std::unexpected(AppError::validation(std::string(kDocumentAlreadyExistsMessage)));
    }

    if (auto written = write_vault_file(vault_dir, master_key, input.id, bytes, ops); !written) {
        // A write can fail after its rename (making it durable): nothing was stored under this
        // identifier before, so the file goes and at most the temporary file stays.
        (void)delete_vault_file(vault_dir, input.id, ops);
        return std::unexpected(written.error());
    }

    DocumentRecord record = record_from_bytes(input, bytes, std::move(checksum));
    const auto associations = to_document_associations(input.associations, record.id);

    if (auto inserted = db.insert_document(record, associations); !inserted) {
        // A commit can report an error after the record was written: a record of this identifier
        // with this content is then the one just stored (nothing was stored under it before), and
        // its file stays.
        auto stored = db.get_document(record.id);
        if (stored && stored->has_value() && (*stored)->checksum_sha256 == record.checksum_sha256) return record;
        // The database answered that nothing is stored under this identifier: the file was written
        // by this call, and removing it loses nothing. When it cannot answer, the file stays; the
        // next start removes it if no record claims it.
        if (stored) (void)delete_vault_file(vault_dir, record.id, ops);
        return std::unexpected(inserted.error());
    }
    return record;
}

Result<DocumentRecord> replace_document_from_bytes(const Database& db, const fs::path& vault_dir,
                                                  VaultKeyBytes master_key, const NewDocumentInput& input,
                                                  std::span<const std::uint8_t> bytes, VaultFileOps& ops) {
    // Everything that can be known before a file is touched.
    if (bytes.size() > MAX_DOCUMENT_BYTES) return std::unexpected(document_too_large_error());
    if (auto valid = validate_pdf(bytes); !valid) return std::unexpected(valid.error());
    auto bak = vault_backup_path(vault_dir, input.id);
    if (!bak) return std::unexpected(bak.error());
    auto found = db.get_document(input.id);
    if (!found) return std::unexpected(found.error());
    if (!found->has_value()) return std::unexpected(AppError::not_found(std::string(kDocumentNotFoundMessage)));
    const DocumentRecord previous = std::move(**found);
    if (previous.case_id != input.case_id) return std::unexpected(invalid_field_error("caseId"));
    // A copy that an interrupted restore left may be the only good copy of the document.
    if (ops.exists(*bak)) return std::unexpected(replacement_blocked_by_copy_error(previous));

    const DocumentRecord record = record_from_bytes(input, bytes, sha256_hex(bytes));
    const auto associations = to_document_associations(input.associations, record.id);

    // The current file is kept aside until the commit only when it holds the stored document: a
    // missing or damaged file has nothing to give back, and a copy of it could never be settled. When
    // it already holds the very bytes, only the record changes.
    const bool current_whole = read_document_file(vault_dir, master_key, previous, ops).has_value();
    const bool same_bytes = previous.checksum_sha256 == record.checksum_sha256 && previous.size_bytes == record.size_bytes;
    std::vector<StagedFile> staged;
    if (!current_whole || !same_bytes) {
        auto entry = stage_vault_file(vault_dir, master_key, record.id, bytes,
                                      current_whole ? CurrentFile::Keep : CurrentFile::Overwrite, ops);
        if (!entry) return std::unexpected(entry.error());
        staged.push_back(std::move(*entry));
    }

    // The record and its associations change in one transaction.
    // A commit that reports an error after writing the rows stored the new version all the same.
    if (auto replaced = db.replace_document(record, associations);
        !replaced && !follow_failed_commit(stored_version_after_failure(db, record, associations), vault_dir, staged, ops)) {
        return std::unexpected(replaced.error());
    }
    delete_staged_backups(vault_dir, staged, ops);
    return record;
}

}  // namespace orvalin::storage
