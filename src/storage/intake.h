// Document intake: the road of a new PDF into the storage. A file chosen in the file dialog is
// described first (picked_file_info) and read later from its path (create_document_from_path);
// bytes sent by the front end go straight to store_new_document. Either way the size limit and the
// PDF checks come first, then the encrypted vault file, then the record with its associations; a
// failed insert removes the vault file it had just written, once the database has answered that no
// record was stored (a commit can report an error after its record was written).
//
// An identifier that already has a record, a vault file or a restore copy is refused before any
// file is written: the clean-up of a failed insert would otherwise delete the only copy of a stored
// document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "storage/app_error.h"
#include "storage/database.h"
#include "storage/document_records.h"
#include "storage/vault.h"
#include "storage/vault_file_ops.h"

namespace orvalin::storage {

// The largest document accepted, in bytes (50 MiB). A document of exactly this size is accepted.
inline constexpr std::uint64_t MAX_DOCUMENT_BYTES = 52'428'800;

// The limit as the user reads it, in megabytes.
inline constexpr int kMaxDocumentMegabytes = 50;

inline constexpr std::string_view kPdfMimeType = "application/pdf";

// Messages of the intake.
inline constexpr std::string_view kPdfTooSmallMessage = "הקובץ קטן מדי כדי להיות PDF תקין.";
inline constexpr std::string_view kPdfBadSignatureMessage =
    "הקובץ שנבחר אינו PDF אמיתי - חתימת הקובץ אינה תואמת (רק סיומת .pdf אינה מספיקה).";
inline constexpr std::string_view kPdfNoEndMarkerMessage =
    "הקובץ נראה כ-PDF פגום או לא שלם (חסר סמן סיום קובץ תקין).";
inline constexpr std::string_view kPickedFileMetadataPrefix = "קריאת פרטי הקובץ נכשלה";
inline constexpr std::string_view kReadFilePrefix = "קריאת הקובץ נכשלה";
inline constexpr std::string_view kNotRegularFileMessage =
    "הקובץ שנבחר אינו קובץ רגיל (למשל תיקייה או התקן) ולא ניתן לצרף אותו.";
inline constexpr std::string_view kDocumentAlreadyExistsMessage =
    "כבר קיים מסמך שמור עם אותו מזהה; המסמך החדש לא נשמר כדי לא לדרוס אותו.";
// File name given to a picked path that has no last component.
inline constexpr std::string_view kFallbackPickedFilename = "מסמך.pdf";

// Validation "הקובץ גדול מהמותר. הגודל המרבי הוא 50 מ״ב.".
AppError document_too_large_error();

// The PDF checks, in this order: at least 8 bytes; the "%PDF-" signature; "%%EOF" wholly inside the
// last min(n, 2048) bytes. Nothing else of the PDF is examined.
Result<void> validate_pdf(std::span<const std::uint8_t> bytes);

// Describes a file chosen in the file dialog from its metadata (links followed); the content is not
// read. Larger than MAX_DOCUMENT_BYTES: the size-limit message.
Result<PickedFile> picked_file_info(const std::filesystem::path& path);

// Text of a path component, every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Reads the file at `path` and stores it as a new document. The file is opened once, without
// waiting for a writer or a device; it must be a regular file no larger than MAX_DOCUMENT_BYTES,
// and at most MAX_DOCUMENT_BYTES + 1 bytes are ever read from it.
Result<DocumentRecord> create_document_from_path(const Database& db, const std::filesystem::path& vault_dir,
                                                 VaultKeyBytes master_key, const NewDocumentInput& input,
                                                 const std::filesystem::path& path,
                                                 VaultFileOps& ops = system_vault_file_ops());

// Checks the bytes as a PDF, writes them encrypted to the vault under the input's id and inserts the
// record with its associations. The byte count is not held to the limit here: callers do that.
Result<DocumentRecord> store_new_document(const Database& db, const std::filesystem::path& vault_dir,
                                          VaultKeyBytes master_key, const NewDocumentInput& input,
                                          std::span<const std::uint8_t> bytes,
                                          VaultFileOps& ops = system_vault_file_ops());

// Puts a new version, from these bytes, in place of a stored document of the same id and case: the
// record, its associations and its vault file change together, so that a stop at any moment leaves
// the old version or the new one whole (see vault_staging.h; the next start settles what a stop
// left). The new record is what store_new_document would make of the input and the bytes. Refused,
// with nothing changed: more than MAX_DOCUMENT_BYTES bytes or not a PDF (the intake's messages), an
// id that no document has (NotFound), one stored under another case (Validation naming `caseId`), or
// a restore copy (".bak") of it left by an interrupted restore.
Result<DocumentRecord> replace_document_from_bytes(const Database& db, const std::filesystem::path& vault_dir,
                                                   VaultKeyBytes master_key, const NewDocumentInput& input,
                                                   std::span<const std::uint8_t> bytes,
                                                   VaultFileOps& ops = system_vault_file_ops());

}  // namespace orvalin::storage
