// The document vault: one encrypted file per stored PDF, named by the document's identifier.
//
// File format (no header, no version, no associated data):
//
//   offset 0        12 bytes   nonce, fresh from the system's random source for every write
//   offset 12       n bytes    AES-256-GCM ciphertext of the n plaintext bytes
//   offset 12 + n   16 bytes   GCM authentication tag
//
// A vault file is therefore 28 bytes longer than the PDF it holds.
//
// Key derivation: the file key is HKDF-SHA256 (RFC 5869) with no salt, the 32-byte master key as
// input key material, kVaultFileKeyInfo as the info and 32 bytes of output. Every vault file ever
// written depends on that label: it must never change.
//
// Writing goes through "<id>.tmp": write, flush the file to disk, rename over "<id>.bin", flush the
// directory. A committed database row therefore never points at an empty or torn file, even after
// a power loss. "<id>.bak" is the copy of a previous file kept while a full restore is in progress.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/app_error.h"
#include "storage/vault_file_ops.h"

namespace orvalin::storage {

inline constexpr std::size_t kVaultKeyBytes = 32;
inline constexpr std::size_t kVaultNonceBytes = 12;
inline constexpr std::size_t kVaultTagBytes = 16;
inline constexpr std::size_t kVaultFileOverheadBytes = kVaultNonceBytes + kVaultTagBytes;
inline constexpr std::size_t kMaxDocumentIdBytes = 128;

// The HKDF info label of the file key: 28 ASCII bytes, fixed for the life of the stored files.
inline constexpr std::string_view kVaultFileKeyInfo = "orvalin vault aes-256-gcm v1";
static_assert(kVaultFileKeyInfo.size() == 28);

inline constexpr std::string_view kVaultFileExtension = ".bin";
inline constexpr std::string_view kVaultTempExtension = ".tmp";
inline constexpr std::string_view kVaultBackupExtension = ".bak";

// Messages of the vault.
inline constexpr std::string_view kInvalidDocumentIdMessage = "מזהה מסמך לא תקין.";
inline constexpr std::string_view kVaultFileMissingMessage = "קובץ המסמך לא נמצא בכספת המקומית.";
inline constexpr std::string_view kVaultFileTooShortMessage = "קובץ הכספת פגום (קצר מדי כדי להכיל nonce).";
inline constexpr std::string_view kVaultDecryptFailedMessage =
    "פענוח קובץ המסמך נכשל - הקובץ עלול להיות פגום או שהמפתח שגוי.";
inline constexpr std::string_view kVaultCipherSetupMessage = "שגיאת הצפנה פנימית (אורך מפתח)";
inline constexpr std::string_view kVaultEncryptFailedMessage = "הצפנת הקובץ נכשלה";
inline constexpr std::string_view kVaultCreateDirPrefix = "יצירת תיקיית הכספת נכשלה";
inline constexpr std::string_view kVaultWritePrefix = "כתיבת קובץ הכספת נכשלה";
inline constexpr std::string_view kVaultFinishWritePrefix = "סיום כתיבת קובץ הכספת נכשל";
inline constexpr std::string_view kVaultDeletePrefix = "מחיקת קובץ הכספת נכשלה";
inline constexpr std::string_view kVaultDeleteBackupPrefix = "מחיקת גיבוי זמני נכשלה";
inline constexpr std::string_view kVaultBackupPrefix = "גיבוי קובץ קיים לפני שחזור נכשל";
inline constexpr std::string_view kVaultRestoreBackupPrefix = "שחזור קובץ מהגיבוי הזמני נכשל";

using VaultKeyBytes = std::span<const std::uint8_t, kVaultKeyBytes>;

// The derived key of the vault files. Wiped when it goes out of scope; never printed.
class FileKey {
public:
    FileKey() = default;
    FileKey(const FileKey&) = delete;
    FileKey& operator=(const FileKey&) = delete;
    ~FileKey();

    VaultKeyBytes bytes() const { return VaultKeyBytes(bytes_); }
    std::span<std::uint8_t, kVaultKeyBytes> mutable_bytes() { return std::span<std::uint8_t, kVaultKeyBytes>(bytes_); }

private:
    std::array<std::uint8_t, kVaultKeyBytes> bytes_{};
};

// True for 1 to 128 bytes, each an ASCII letter, an ASCII digit, "-" or "_".
bool is_valid_document_id(std::string_view id);

// Paths of a document's files; each checks the identifier (Validation "מזהה מסמך לא תקין.").
Result<std::filesystem::path> vault_file_path(const std::filesystem::path& vault_dir, std::string_view id);
Result<std::filesystem::path> vault_backup_path(const std::filesystem::path& vault_dir, std::string_view id);
Result<std::filesystem::path> vault_temp_path(const std::filesystem::path& vault_dir, std::string_view id);

// HKDF-SHA256 (RFC 5869): extract with `salt` (an empty salt means HashLen zero bytes), then expand
// to `length` bytes (at most 8160) with `info`.
std::vector<std::uint8_t> hkdf_sha256(std::span<const std::uint8_t> input_key_material,
                                      std::span<const std::uint8_t> salt, std::span<const std::uint8_t> info,
                                      std::size_t length);

// The vault's file key of a master key. False only if the crypto library itself fails.
[[nodiscard]] bool derive_file_key(VaultKeyBytes master_key, FileKey& out);

// SHA-256 of the bytes as 64 lowercase hexadecimal characters.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// The file format in memory: nonce, ciphertext and tag of the plaintext, under the master key's
// file key. Failures: DatabaseError (cipher set-up, encryption); DecryptionFailed (too short,
// authentication).
Result<std::vector<std::uint8_t>> encrypt_vault_bytes(VaultKeyBytes master_key, std::span<const std::uint8_t> plaintext);
Result<std::vector<std::uint8_t>> decrypt_vault_bytes(VaultKeyBytes master_key, std::span<const std::uint8_t> file_bytes);
// The same, decrypting inside the given buffer.
Result<std::vector<std::uint8_t>> decrypt_vault_bytes(VaultKeyBytes master_key, std::vector<std::uint8_t>&& file_bytes);

// Encrypts and durably stores the plaintext as the document's vault file, replacing a previous one.
// The identifier is checked first, before anything else happens.
Result<void> write_vault_file(const std::filesystem::path& vault_dir, VaultKeyBytes master_key, std::string_view id,
                              std::span<const std::uint8_t> plaintext,
                              VaultFileOps& ops = system_vault_file_ops());

// Reads and decrypts a vault file (a ".bin" or a ".bak"). The checksum is not compared here.
Result<std::vector<std::uint8_t>> read_vault_file(const std::filesystem::path& path, VaultKeyBytes master_key,
                                                  VaultFileOps& ops = system_vault_file_ops());

// Deletes the document's ".bin" (or ".bak"); a file or directory that is already gone is success.
Result<void> delete_vault_file(const std::filesystem::path& vault_dir, std::string_view id,
                               VaultFileOps& ops = system_vault_file_ops());
Result<void> delete_vault_backup(const std::filesystem::path& vault_dir, std::string_view id,
                                 VaultFileOps& ops = system_vault_file_ops());

// True when the document's ".bin" metadata can be read.
Result<bool> vault_file_exists(const std::filesystem::path& vault_dir, std::string_view id,
                               VaultFileOps& ops = system_vault_file_ops());

// Copies ".bin" to ".bak" (replacing it) and makes the copy durable before returning.
Result<void> backup_vault_file(const std::filesystem::path& vault_dir, std::string_view id,
                               VaultFileOps& ops = system_vault_file_ops());

// Renames ".bak" over ".bin" and makes the rename durable before returning.
Result<void> restore_vault_backup(const std::filesystem::path& vault_dir, std::string_view id,
                                  VaultFileOps& ops = system_vault_file_ops());

}  // namespace orvalin::storage
