#include "storage/vault.h"

#include <climits>
#include <cstring>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;

struct KdfDeleter {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
};
struct KdfCtxDeleter {
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
};
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// EVP update calls take int lengths; large documents go through in slices.
constexpr std::size_t kCipherSlice = 1u << 30;

bool hkdf_into(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
               std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
    std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf) return false;
    std::unique_ptr<EVP_KDF_CTX, KdfCtxDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) return false;
    char digest[] = "SHA256";
    OSSL_PARAM params[5];
    std::size_t n = 0;
    params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(ikm.data()),
                                                    ikm.size());
    if (!salt.empty()) {
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt.data()),
                                                        salt.size());
    }
    if (!info.empty()) {
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<std::uint8_t*>(info.data()),
                                                        info.size());
    }
    params[n] = OSSL_PARAM_construct_end();
    return EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1;
}

std::span<const std::uint8_t> info_label() {
    return {reinterpret_cast<const std::uint8_t*>(kVaultFileKeyInfo.data()), kVaultFileKeyInfo.size()};
}

// Derives the file key and prepares a GCM context with it and the nonce.
Result<CipherCtx> cipher_for(VaultKeyBytes master_key, const std::uint8_t* nonce, bool encrypt) {
    const auto setup_failed = [] { return std::unexpected(AppError::database(std::string(kVaultCipherSetupMessage))); };
    FileKey file_key;
    if (!derive_file_key(master_key, file_key)) return setup_failed();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return setup_failed();
    const int ok = encrypt ? EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, file_key.bytes().data(), nonce)
                           : EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, file_key.bytes().data(), nonce);
    if (ok != 1) return setup_failed();
    return ctx;
}

fs::path with_extension(const fs::path& vault_dir, std::string_view id, std::string_view extension) {
    std::string name(id);
    name += extension;
    return vault_dir / name;
}

Result<fs::path> checked_path(const fs::path& vault_dir, std::string_view id, std::string_view extension) {
    if (!is_valid_document_id(id)) return std::unexpected(AppError::validation(std::string(kInvalidDocumentIdMessage)));
    return with_extension(vault_dir, id, extension);
}

// The directory that holds the vault directory's own entry.
fs::path parent_of(const fs::path& dir) {
    fs::path p = dir;
    if (!p.has_filename()) p = p.parent_path();
    p = p.parent_path();
    return p.empty() ? fs::path(".") : p;
}

bool is_missing(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

}  // namespace

FileKey::~FileKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

bool is_valid_document_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxDocumentIdBytes) return false;
    for (const char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok) return false;
    }
    return true;
}

Result<fs::path> vault_file_path(const fs::path& vault_dir, std::string_view id) {
    return checked_path(vault_dir, id, kVaultFileExtension);
}

Result<fs::path> vault_backup_path(const fs::path& vault_dir, std::string_view id) {
    return checked_path(vault_dir, id, kVaultBackupExtension);
}

Result<fs::path> vault_temp_path(const fs::path& vault_dir, std::string_view id) {
    return checked_path(vault_dir, id, kVaultTempExtension);
}

std::vector<std::uint8_t> hkdf_sha256(std::span<const std::uint8_t> input_key_material,
                                      std::span<const std::uint8_t> salt, std::span<const std::uint8_t> info,
                                      std::size_t length) {
    std::vector<std::uint8_t> out(length);
    if (length == 0 || !hkdf_into(input_key_material, salt, info, out)) return {};
    return out;
}

bool derive_file_key(VaultKeyBytes master_key, FileKey& out) {
    if (hkdf_into(master_key, {}, info_label(), out.mutable_bytes())) return true;
    OPENSSL_cleanse(out.mutable_bytes().data(), kVaultKeyBytes);
    return false;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

namespace {

// Makes a vault file's bytes in order (nonce, ciphertext, tag), a piece at a time: a document is
// encrypted straight into the pieces on their way to the disk, so writing a large one needs no
// second buffer of its size (touching 50 MiB of fresh memory cost more here than encrypting it).
class Sealer {
public:
    // Takes a fresh nonce and sets the cipher up; nothing else can fail before the bytes are made.
    static Result<Sealer> start(VaultKeyBytes master_key, std::span<const std::uint8_t> plaintext) {
        Sealer sealer(plaintext);
        // A nonce must never repeat under one key: without fresh random bytes nothing is written.
        if (RAND_bytes(sealer.nonce_.data(), static_cast<int>(kVaultNonceBytes)) != 1) return encrypt_failed();
        auto ctx = cipher_for(master_key, sealer.nonce_.data(), true);
        if (!ctx) return std::unexpected(ctx.error());
        sealer.ctx_ = std::move(*ctx);
        return sealer;
    }

    static std::unexpected<AppError> encrypt_failed() {
        return std::unexpected(AppError::database(std::string(kVaultEncryptFailedMessage)));
    }

    std::size_t file_size() const { return kVaultFileOverheadBytes + plaintext_.size(); }

    // Fills `piece` with the file's next bytes. False when the cipher fails or the piece goes past
    // the end of the file.
    bool fill(std::span<std::uint8_t> piece) {
        const std::size_t n = plaintext_.size();
        for (std::size_t at = 0; at < piece.size();) {
            std::uint8_t* out = piece.data() + at;
            const std::size_t room = piece.size() - at;
            std::size_t step;
            if (made_ < kVaultNonceBytes) {
                step = std::min(room, kVaultNonceBytes - made_);
                std::memcpy(out, nonce_.data() + made_, step);
            } else if (made_ < kVaultNonceBytes + n) {
                const std::size_t offset = made_ - kVaultNonceBytes;
                step = std::min({room, n - offset, kCipherSlice});
                int written = 0;
                if (EVP_EncryptUpdate(ctx_.get(), out, &written, plaintext_.data() + offset, static_cast<int>(step)) !=
                        1 ||
                    static_cast<std::size_t>(written) != step) {
                    return false;
                }
            } else {
                if (!tagged_ && !make_tag()) return false;
                const std::size_t offset = made_ - kVaultNonceBytes - n;
                if (offset >= kVaultTagBytes) return false;
                step = std::min(room, kVaultTagBytes - offset);
                std::memcpy(out, tag_.data() + offset, step);
            }
            at += step;
            made_ += step;
        }
        return true;
    }

private:
    explicit Sealer(std::span<const std::uint8_t> plaintext) : plaintext_(plaintext) {}

    bool make_tag() {
        std::uint8_t rest[16];
        int final_len = 0;
        if (EVP_EncryptFinal_ex(ctx_.get(), rest, &final_len) != 1 || final_len != 0 ||
            EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kVaultTagBytes), tag_.data()) != 1) {
            return false;
        }
        tagged_ = true;
        return true;
    }

    std::span<const std::uint8_t> plaintext_;
    CipherCtx ctx_;
    std::array<std::uint8_t, kVaultNonceBytes> nonce_{};
    std::array<std::uint8_t, kVaultTagBytes> tag_{};
    bool tagged_ = false;
    std::size_t made_ = 0;  // bytes of the file made so far
};

}  // namespace

Result<std::vector<std::uint8_t>> encrypt_vault_bytes(VaultKeyBytes master_key,
                                                      std::span<const std::uint8_t> plaintext) {
    auto sealer = Sealer::start(master_key, plaintext);
    if (!sealer) return std::unexpected(sealer.error());
    std::vector<std::uint8_t> out(sealer->file_size());
    if (!sealer->fill(out)) return Sealer::encrypt_failed();
    return out;
}

namespace {

// Authenticates and decrypts `ciphertext` into `out` (same size; may be the very same memory). With
// `overlapping`, `out` starts before `ciphertext` and overlaps it (the plaintext goes where the file's
// bytes began, over the nonce): each slice is decrypted into a small buffer of its own, then copied to
// its place, so no second pass over the whole document moves it. A slice is read whole before its
// plaintext is written, and the plaintext of a slice ends before the ciphertext of the next one begins.
Result<void> open_sealed(VaultKeyBytes master_key, const std::uint8_t* nonce, std::span<const std::uint8_t> ciphertext,
                         std::span<const std::uint8_t> tag, std::uint8_t* out, bool overlapping = false) {
    auto ctx = cipher_for(master_key, nonce, false);
    if (!ctx) return std::unexpected(ctx.error());
    const auto decrypt_failed = [] {
        return std::unexpected(AppError::decryption_failed(std::string(kVaultDecryptFailedMessage)));
    };
    constexpr std::size_t kShiftSlice = 256u << 10;  // stays in the processor's cache
    std::unique_ptr<std::uint8_t[]> bounce;
    if (overlapping) bounce = std::make_unique_for_overwrite<std::uint8_t[]>(kShiftSlice);
    struct Wipe {
        std::uint8_t* bytes;
        ~Wipe() {
            if (bytes != nullptr) OPENSSL_cleanse(bytes, kShiftSlice);
        }
    } wipe{bounce.get()};
    std::size_t done = 0;
    while (done < ciphertext.size()) {
        const std::size_t slice = std::min(overlapping ? kShiftSlice : kCipherSlice, ciphertext.size() - done);
        std::uint8_t* into = overlapping ? bounce.get() : out + done;
        int written = 0;
        if (EVP_DecryptUpdate(ctx->get(), into, &written, ciphertext.data() + done, static_cast<int>(slice)) != 1 ||
            static_cast<std::size_t>(written) != slice) {
            return decrypt_failed();
        }
        if (overlapping) std::memcpy(out + done, into, slice);
        done += slice;
    }
    if (EVP_CIPHER_CTX_ctrl(ctx->get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kVaultTagBytes),
                            const_cast<std::uint8_t*>(tag.data())) != 1) {
        return decrypt_failed();
    }
    int final_len = 0;
    std::uint8_t final_block[16];
    if (EVP_DecryptFinal_ex(ctx->get(), final_block, &final_len) != 1) return decrypt_failed();
    return {};
}

Result<void> check_sealed_size(std::size_t size) {
    if (size < kVaultNonceBytes) {
        return std::unexpected(AppError::decryption_failed(std::string(kVaultFileTooShortMessage)));
    }
    return {};
}

}  // namespace

Result<std::vector<std::uint8_t>> decrypt_vault_bytes(VaultKeyBytes master_key,
                                                      std::span<const std::uint8_t> file_bytes) {
    if (auto ok = check_sealed_size(file_bytes.size()); !ok) return std::unexpected(ok.error());
    const auto body = file_bytes.subspan(kVaultNonceBytes);
    if (body.size() < kVaultTagBytes) {
        // Too short for a tag: authentication cannot succeed. The key is still derived first, so
        // a broken cipher set-up is reported as such.
        auto ctx = cipher_for(master_key, file_bytes.data(), false);
        if (!ctx) return std::unexpected(ctx.error());
        return std::unexpected(AppError::decryption_failed(std::string(kVaultDecryptFailedMessage)));
    }
    const auto ciphertext = body.first(body.size() - kVaultTagBytes);
    std::vector<std::uint8_t> plaintext(ciphertext.size());
    if (auto ok = open_sealed(master_key, file_bytes.data(), ciphertext, body.last(kVaultTagBytes), plaintext.data());
        !ok) {
        // Bytes that failed authentication never leave this function.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        return std::unexpected(ok.error());
    }
    return plaintext;
}

Result<std::vector<std::uint8_t>> decrypt_vault_bytes(VaultKeyBytes master_key, std::vector<std::uint8_t>&& file_bytes) {
    // In place: a 50 MiB document then needs one buffer, not two.
    std::vector<std::uint8_t> buffer = std::move(file_bytes);
    if (auto ok = check_sealed_size(buffer.size()); !ok) return std::unexpected(ok.error());
    if (buffer.size() < kVaultFileOverheadBytes) return decrypt_vault_bytes(master_key, std::span(buffer));
    const std::size_t n = buffer.size() - kVaultFileOverheadBytes;
    std::uint8_t* body = buffer.data() + kVaultNonceBytes;
    // The plaintext goes to the front of the buffer as it is decrypted (the nonce is read first).
    if (auto ok = open_sealed(master_key, buffer.data(), std::span<const std::uint8_t>(body, n),
                              std::span<const std::uint8_t>(body + n, kVaultTagBytes), buffer.data(), true);
        !ok) {
        OPENSSL_cleanse(buffer.data(), buffer.size());
        return std::unexpected(ok.error());
    }
    buffer.resize(n);
    return buffer;
}

Result<void> write_vault_file(const fs::path& vault_dir, VaultKeyBytes master_key, std::string_view id,
                              std::span<const std::uint8_t> plaintext, VaultFileOps& ops) {
    // The identifier is checked before anything else: a bad one touches neither the disk nor the cipher.
    auto final_path = vault_file_path(vault_dir, id);
    if (!final_path) return std::unexpected(final_path.error());
    const fs::path temp_path = with_extension(vault_dir, id, kVaultTempExtension);

    auto created = ops.create_directories(vault_dir);
    if (!created) return std::unexpected(io_error(kVaultCreateDirPrefix, created.error()));
    if (*created) {
        if (auto ec = ops.flush_directory(parent_of(vault_dir))) return std::unexpected(io_error(kVaultCreateDirPrefix, ec));
    }

    auto sealer = Sealer::start(master_key, plaintext);
    if (!sealer) return std::unexpected(sealer.error());
    // The file is encrypted piece by piece as it is written. Should the cipher fail midway, what was
    // written stays under the temporary name, as after any failed write, and start-up removes it.
    bool cipher_failed = false;
    const FileContent content(sealer->file_size(), [&](std::span<std::uint8_t> piece) {
        if (sealer->fill(piece)) return std::error_code();
        cipher_failed = true;
        return std::make_error_code(std::errc::io_error);
    });

    // Durable before visible: the new content reaches the disk under the temporary name, the rename
    // replaces the previous file atomically, and the directory entry is flushed before we answer.
    if (auto ec = ops.write_file(temp_path, content)) {
        if (cipher_failed) return Sealer::encrypt_failed();
        return std::unexpected(io_error(kVaultWritePrefix, ec));
    }
    if (auto ec = ops.flush_file(temp_path)) return std::unexpected(io_error(kVaultWritePrefix, ec));
    if (auto ec = ops.rename(temp_path, *final_path)) return std::unexpected(io_error(kVaultFinishWritePrefix, ec));
    if (auto ec = ops.flush_directory(vault_dir)) return std::unexpected(io_error(kVaultFinishWritePrefix, ec));
    return {};
}

Result<std::vector<std::uint8_t>> read_vault_file(const fs::path& path, VaultKeyBytes master_key, VaultFileOps& ops) {
    auto file_bytes = ops.read_file(path);
    if (!file_bytes) return std::unexpected(AppError::not_found(std::string(kVaultFileMissingMessage)));
    return decrypt_vault_bytes(master_key, std::move(*file_bytes));
}

Result<void> delete_vault_file(const fs::path& vault_dir, std::string_view id, VaultFileOps& ops) {
    auto path = vault_file_path(vault_dir, id);
    if (!path) return std::unexpected(path.error());
    if (auto ec = ops.remove(*path); ec && !is_missing(ec)) return std::unexpected(io_error(kVaultDeletePrefix, ec));
    return {};
}

Result<void> delete_vault_backup(const fs::path& vault_dir, std::string_view id, VaultFileOps& ops) {
    auto path = vault_backup_path(vault_dir, id);
    if (!path) return std::unexpected(path.error());
    if (auto ec = ops.remove(*path); ec && !is_missing(ec)) {
        return std::unexpected(io_error(kVaultDeleteBackupPrefix, ec));
    }
    return {};
}

Result<bool> vault_file_exists(const fs::path& vault_dir, std::string_view id, VaultFileOps& ops) {
    auto path = vault_file_path(vault_dir, id);
    if (!path) return std::unexpected(path.error());
    return ops.exists(*path);
}

Result<void> backup_vault_file(const fs::path& vault_dir, std::string_view id, VaultFileOps& ops) {
    auto bin = vault_file_path(vault_dir, id);
    if (!bin) return std::unexpected(bin.error());
    const fs::path bak = with_extension(vault_dir, id, kVaultBackupExtension);
    // The copy is the only way back if the restore fails: it is on disk before the restore goes on.
    if (auto ec = ops.copy_file(*bin, bak)) return std::unexpected(io_error(kVaultBackupPrefix, ec));
    if (auto ec = ops.flush_file(bak)) return std::unexpected(io_error(kVaultBackupPrefix, ec));
    if (auto ec = ops.flush_directory(vault_dir)) return std::unexpected(io_error(kVaultBackupPrefix, ec));
    return {};
}

Result<void> restore_vault_backup(const fs::path& vault_dir, std::string_view id, VaultFileOps& ops) {
    auto bin = vault_file_path(vault_dir, id);
    if (!bin) return std::unexpected(bin.error());
    const fs::path bak = with_extension(vault_dir, id, kVaultBackupExtension);
    if (auto ec = ops.rename(bak, *bin)) return std::unexpected(io_error(kVaultRestoreBackupPrefix, ec));
    if (auto ec = ops.flush_directory(vault_dir)) return std::unexpected(io_error(kVaultRestoreBackupPrefix, ec));
    return {};
}

}  // namespace orvalin::storage
