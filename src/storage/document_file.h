// A stored document's bytes as they leave the storage: read from the vault and checked against the
// document's record before anyone sees them.
//
// The vault's encryption proves that a file was written by this installation, not which document it
// was written for: every vault file is sealed under the same key with no associated data, so the file
// of one document renamed to another's name decrypts without complaint. The record holds the size and
// SHA-256 of the bytes that were stored; a file whose plaintext differs in either is not that document,
// whatever decrypted. Every road that hands a document out (its bytes to the page, the window's viewer,
// its save and print, the full backup) reads through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "storage/app_error.h"
#include "storage/database.h"
#include "storage/document_records.h"
#include "storage/vault.h"
#include "storage/vault_file_ops.h"

namespace orvalin::storage {

// The document as its messages name it: its title (or, without one, its file name, or its id) in
// quotation marks, isolated in its own direction (U+2068 ... U+2069) so that a Latin or mixed title
// keeps its order inside the Hebrew sentence.
std::string quoted_document_name(const DocumentRecord& record);

// The messages of a document that cannot be handed out; {} is the quoted name.
inline constexpr std::string_view kDocumentFileMissingMessage = "הקובץ של המסמך {} לא נמצא בכספת המקומית.";
inline constexpr std::string_view kDocumentFileUndecryptableMessage =
    "פענוח הקובץ של המסמך {} נכשל - הקובץ בכספת המקומית עלול להיות פגום או שהמפתח שגוי.";
inline constexpr std::string_view kDocumentFileMismatchMessage =
    "תוכן הקובץ של המסמך {} בכספת המקומית אינו תואם את הגודל או את טביעת האצבע (SHA-256) שנרשמו לו "
    "בשמירתו - ייתכן שהקובץ הוחלף או ניזוק.";

// Whether the bytes are the ones the record was stored with: its size and its SHA-256.
bool matches_record(const DocumentRecord& record, std::span<const std::uint8_t> bytes);

// The plaintext of the document's vault file, only when its size and SHA-256 are those of the record.
// Failures name the document: NotFound (no file, or it cannot be read), DecryptionFailed (the file does
// not decrypt, or it decrypts to other bytes than the record's), Validation (an id that cannot name a
// vault file), DatabaseError (the cipher cannot be set up).
Result<std::vector<std::uint8_t>> read_document_file(const std::filesystem::path& vault_dir, VaultKeyBytes master_key,
                                                     const DocumentRecord& record,
                                                     VaultFileOps& ops = system_vault_file_ops());

// A stored document whose file cannot be handed out as that document, and why (read_document_file's
// error, which names it).
struct DamagedDocumentFile {
    std::string document_id;
    AppError reason;

    bool operator==(const DamagedDocumentFile&) const = default;
};

// Which of the named stored documents have a damaged file: missing, not decrypting, or of another
// size or SHA-256 than their record's; in the order named, each once. Ids that no document has are
// passed over. Each file is read and checked in turn; no byte of it leaves here. A failure that says
// nothing about a file (the database cannot be read, the cipher cannot be set up) fails the whole check.
Result<std::vector<DamagedDocumentFile>> check_document_files(const Database& db,
                                                              const std::filesystem::path& vault_dir,
                                                              VaultKeyBytes master_key,
                                                              const std::vector<std::string>& document_ids,
                                                              VaultFileOps& ops = system_vault_file_ops());

}  // namespace orvalin::storage
