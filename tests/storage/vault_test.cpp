/*
 * Checks how documents are stored as encrypted files, by writing, reading, backing up and deleting
 * real files in a fresh temporary folder. A stored file is a 12-byte nonce, the ciphertext and a
 * 16-byte tag; a write goes to a ".tmp" name and is renamed to ".bin", and a backup is kept beside
 * it as ".bak". Some tests build or open that format with plain OpenSSL calls, so that a mistake
 * shared by the writer and the reader still shows. Others pass in a FailingVaultFileOps, which
 * records the file operations by name and can fail or crash at a chosen one, so those tests depend
 * on the exact order of the calls. The last tests need no disk and compare the hash and the key
 * derivation with fixed vectors.
 */
#include "storage/vault.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "storage/failing_vault_file_ops.h"
#include "support/test_files.h"

namespace orvalin::storage {
namespace {

namespace fs = std::filesystem;
using testing::FailingVaultFileOps;
using orvalin::testing::read_file_bytes;
using orvalin::testing::write_file_bytes;

// Takes two digits at a time, so "0b0c" gives the bytes 0x0b and 0x0c. Testing i + 1 < size,
// rather than subtracting from the size, keeps empty text from wrapping round; it gives an empty
// vector, which the HKDF vector without salt and info relies on. An odd last digit is dropped, and
// std::stoi throws on a pair that does not start with a hex digit.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// Writes the high half of a byte first and in lower case, so 0xA3 becomes "a3". The expected
// strings in this file must be lower case to match.
std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) {
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
    }
    return s;
}

// Gives a view of the text's own memory, without a copy or a terminating zero. The text must
// outlive the span; the callers here pass literals or constants.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The same size and seed give the same bytes on every run, so a failure can be repeated. The size
// only decides where the sequence stops: 100 and 300 bytes from seed 1 begin alike. Contents that
// a test must tell apart therefore take different seeds.
std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

class VaultTest : public ::testing::Test {
protected:
    // Sets only the path of the vault. The directory itself does not exist yet, so the first write
    // in a test has to create it, and some tests rely on its absence.
    void SetUp() override {
        vault_ = root_ / "vault";
        // The bytes 0, 1, ... 31 are the key 0001..1f given to the openssl command quoted below.
        // Changing them would invalidate the file key written out in that test.
        for (std::size_t i = 0; i < key_.size(); ++i) key_[i] = static_cast<std::uint8_t>(i);
        other_key_ = key_;
        // Only the lowest bit of the last byte differs (0x1f becomes 0x1e), so a key that is wrong
        // by a single bit must already be refused.
        other_key_[31] ^= 1;
    }

    VaultKeyBytes key() const { return VaultKeyBytes(key_); }
    fs::path bin(std::string_view id) const { return vault_ / (std::string(id) + ".bin"); }
    fs::path bak(std::string_view id) const { return vault_ / (std::string(id) + ".bak"); }
    fs::path tmp(std::string_view id) const { return vault_ / (std::string(id) + ".tmp"); }

    // Must stay above root_, whose initializer calls folder_.path(): members are initialized in
    // the order of their declaration.
    orvalin::testing::TempFolder folder_{"vault-test"};
    fs::path root_ = folder_.path();
    fs::path vault_;
    std::array<std::uint8_t, 32> key_{};
    std::array<std::uint8_t, 32> other_key_{};
};

// A file is encrypted into pieces on its way to the disk and decrypted in slices of the same size;
// these documents put the ends of the nonce, the ciphertext and the tag on either side of a piece's end.
constexpr std::size_t kPiece = FileContent::kPieceBytes;

TEST_F(VaultTest, RoundTripsDocumentsOfEverySize) {
    // Up to the largest document.
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // With the 28 extra bytes, kPiece - 28 fills one piece exactly and kPiece - 29 leaves one byte
    // free. At kPiece - 20 the nonce and ciphertext end 8 bytes before the piece does, so the tag
    // is split 8 and 8. At kPiece - 12 they fill the piece and the whole tag falls into the next
    // one. Size 0 stores just a nonce and a tag, and 52,428,800 is 50 MiB.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16},
                                   std::size_t{4096}, kPiece - 29, kPiece - 28, kPiece - 20, kPiece - 12,
                                   kPiece, kPiece + 1, 3 * kPiece + 7, kMiB, std::size_t{52'428'800}}) {
        const auto plaintext = random_bytes(size, static_cast<unsigned>(size));
        ASSERT_TRUE(write_vault_file(vault_, key(), "doc_1", plaintext).has_value()) << size;
        EXPECT_EQ(fs::file_size(bin("doc_1")), size + 28) << size;
        // The rename must have used up the temporary file; a leftover would mean that the content
        // was copied instead or written twice.
        EXPECT_FALSE(fs::exists(tmp("doc_1")));
        auto back = read_vault_file(bin("doc_1"), key());
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, plaintext) << size;
    }
}

// The same document is written twice under the same key, so only the nonce can make the files
// differ. AES-GCM needs this: two messages under one key and nonce reveal how their plaintexts
// differ and undermine the tag.
TEST_F(VaultTest, EveryWriteTakesAFreshNonce) {
    const auto plaintext = random_bytes(100, 1);
    ASSERT_TRUE(write_vault_file(vault_, key(), "a", plaintext).has_value());
    ASSERT_TRUE(write_vault_file(vault_, key(), "b", plaintext).has_value());
    const auto a = read_file_bytes(bin("a"));
    const auto b = read_file_bytes(bin("b"));
    EXPECT_NE(std::vector<std::uint8_t>(a.begin(), a.begin() + 12), std::vector<std::uint8_t>(b.begin(), b.begin() + 12));
    EXPECT_NE(a, b);
    EXPECT_EQ(*read_vault_file(bin("a"), key()), *read_vault_file(bin("b"), key()));
}

TEST_F(VaultTest, ReadsAFileBuiltIndependentlyFromTheFormatNote) {
    // File key of this master key under our label, computed with the openssl command-line tool:
    // openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexkey:0001..1f
    //             -kdfopt "info:orvalin vault aes-256-gcm v1" HKDF
    const auto file_key = from_hex("0324154d2241efec70b8557f0b7dd3b608b8d26afd0c986555435aa97aa53777");
    // Comparing the derived key first separates the two possible causes of a failure: if this
    // passes and the read below does not, the file layout is at fault and not the key.
    FileKey derived;
    ASSERT_TRUE(derive_file_key(key(), derived));
    EXPECT_EQ(to_hex(derived.bytes()), to_hex(file_key));

    const std::string_view plaintext = "%PDF-1.7 a small document";
    // 12 bytes of nonce, 25 of text and 16 of tag make a file of 53 bytes. The OpenSSL calls below
    // fill the parts in place.
    std::vector<std::uint8_t> file(12 + plaintext.size() + 16);
    // A fixed nonce, A0 to AB, is enough here, because the reader must take whatever nonce the
    // file carries.
    for (int i = 0; i < 12; ++i) file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The start of the file buffer is passed as the nonce. OpenSSL reads 12 bytes of it, its
    // default nonce length for GCM, so the nonce has to be filled in before this call.
    ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, file_key.data(), file.data()), 1);
    int len = 0;
    ASSERT_EQ(EVP_EncryptUpdate(ctx, file.data() + 12, &len, as_bytes(plaintext).data(),
                                static_cast<int>(plaintext.size())),
              1);
    // In GCM the final call adds no ciphertext, but it completes the tag, which can be fetched
    // only afterwards.
    ASSERT_EQ(EVP_EncryptFinal_ex(ctx, file.data() + 12 + len, &len), 1);
    ASSERT_EQ(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, file.data() + 12 + plaintext.size()), 1);
    EVP_CIPHER_CTX_free(ctx);

    // No vault write has run in this test, so the directory for the hand-made file has to be
    // created first.
    fs::create_directories(vault_);
    write_file_bytes(bin("golden"), file);
    auto back = read_vault_file(bin("golden"), key());
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(std::string(back->begin(), back->end()), plaintext);
}

TEST_F(VaultTest, WritesFilesThatOneIndependentDecryptionOpens) {
    // Files of several pieces, with the tag whole in the last piece or split over two, are the
    // format's nonce, ciphertext and tag, as one plain AES-256-GCM call under the file key reads them.
    FileKey file_key;
    ASSERT_TRUE(derive_file_key(key(), file_key));
    // The stored sizes are exactly two pieces, with the tag whole at the end of the second; two
    // pieces and 8 bytes, with the tag split 8 and 8; and two pieces and 128 bytes, with the tag
    // whole in a short third piece.
    for (const std::size_t size : {2 * kPiece - 28, 2 * kPiece - 20, 2 * kPiece + 100}) {
        const auto plaintext = random_bytes(size, static_cast<unsigned>(size));
        ASSERT_TRUE(write_vault_file(vault_, key(), "doc", plaintext).has_value()) << size;
        const auto file = read_file_bytes(bin("doc"));
        ASSERT_EQ(file.size(), size + 28) << size;

        std::vector<std::uint8_t> opened(size);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        int final_len = 0;
        // The calls are joined into one result so that the context is freed before the assertion
        // can leave the test. Their order matters: the expected tag must be set before the final
        // call, which returns 1 only if the tag matches. The const_cast is there because the
        // control call takes a non-const pointer, though setting a tag only reads from it.
        const bool ok =
            EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, file_key.bytes().data(), file.data()) == 1 &&
            EVP_DecryptUpdate(ctx, opened.data(), &len, file.data() + 12, static_cast<int>(size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t*>(file.data() + 12 + size)) ==
                1 &&
            EVP_DecryptFinal_ex(ctx, opened.data() + len, &final_len) == 1;
        EVP_CIPHER_CTX_free(ctx);
        ASSERT_TRUE(ok) << size;
        EXPECT_EQ(opened, plaintext) << size;
    }
}

TEST_F(VaultTest, DamagedFilesAndWrongKeysAreRefused) {
    const auto plaintext = random_bytes(64, 7);
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", plaintext).has_value());
    const auto good = read_file_bytes(bin("doc"));

    const AppError too_short(ErrorKind::DecryptionFailed, std::string(kVaultFileTooShortMessage));
    const AppError undecryptable(ErrorKind::DecryptionFailed, std::string(kVaultDecryptFailedMessage));

    // A flipped bit anywhere: nonce, ciphertext, tag.
    for (const std::size_t at : {std::size_t{0}, std::size_t{11}, std::size_t{12}, std::size_t{40},
                                 good.size() - 16, good.size() - 1}) {
        // The stored file has 64 + 28 = 92 bytes. Offsets 0 and 11 are the ends of the nonce, 12
        // and 40 lie in the ciphertext, and 76 and 91 are the ends of the tag. Starting from the
        // good bytes each round keeps the damage to one bit.
        auto damaged = good;
        damaged[at] ^= 0x01;
        write_file_bytes(bin("doc"), damaged);
        auto read = read_vault_file(bin("doc"), key());
        ASSERT_FALSE(read.has_value()) << at;
        EXPECT_EQ(read.error(), undecryptable) << at;
    }

    write_file_bytes(bin("doc"), good);
    auto wrong_key = read_vault_file(bin("doc"), VaultKeyBytes(other_key_));
    ASSERT_FALSE(wrong_key.has_value());
    EXPECT_EQ(wrong_key.error(), undecryptable);

    struct Short {
        std::size_t size;
        AppError expected;
    };
    // The line between the two errors is the nonce: under 12 bytes the file is too short, while
    // from 12 on it counts as undecryptable, even if there is no room for a whole tag (12 to 27).
    // With 28 bytes the layout is complete around an empty ciphertext, and the random tag fails to
    // match.
    for (const auto& c : {Short{0, too_short}, Short{11, too_short}, Short{12, undecryptable},
                          Short{27, undecryptable}, Short{28, undecryptable}}) {
        write_file_bytes(bin("short"), random_bytes(c.size, 3));
        auto read = read_vault_file(bin("short"), key());
        ASSERT_FALSE(read.has_value()) << c.size;
        EXPECT_EQ(read.error(), c.expected) << c.size;
    }

    // A flipped bit in a later slice of a document of several slices.
    ASSERT_TRUE(write_vault_file(vault_, key(), "large", random_bytes(3 * kPiece, 9)).has_value());
    auto large = read_file_bytes(bin("large"));
    // The damage lies beyond two pieces' worth of the file, so slices before it decrypt normally.
    // GCM settles the matter only at the tag, and the read must then fail as a whole, with the
    // same error as for a small file.
    large[2 * kPiece + 5] ^= 0x80;
    write_file_bytes(bin("large"), large);
    EXPECT_EQ(read_vault_file(bin("large"), key()).error(), undecryptable);

    // A truncated copy of a real file is refused too.
    write_file_bytes(bin("short"), std::span(good).first(good.size() - 1));
    EXPECT_EQ(read_vault_file(bin("short"), key()).error(), undecryptable);
}

// The first read runs before the vault directory exists. The second finds something at the path,
// but a directory cannot be read as a file, and the caller gets the same NotFound error for both.
TEST_F(VaultTest, MissingOrUnreadableFilesAreNotFound) {
    const AppError not_found(ErrorKind::NotFound, std::string(kVaultFileMissingMessage));
    EXPECT_EQ(read_vault_file(bin("nothing"), key()).error(), not_found);
    fs::create_directories(bin("a_directory"));
    EXPECT_EQ(read_vault_file(bin("a_directory"), key()).error(), not_found);
}

// The accepted identifiers show 1 to 128 characters out of letters, digits, "_" and "-". Since an
// identifier becomes part of a file name, dots, both kinds of slash, spaces and non-ASCII letters
// are refused.
TEST_F(VaultTest, IdentifierRule) {
    EXPECT_TRUE(is_valid_document_id("a"));
    EXPECT_TRUE(is_valid_document_id(std::string(128, 'Z')));
    EXPECT_TRUE(is_valid_document_id("doc_lq2x3k_12_a9z0-B"));
    // The length 3 given with "a\0b" matters: without it the string would stop at the zero byte
    // and become "a", which is a valid identifier.
    for (const std::string& id : {std::string(), std::string(129, 'a'), std::string("../x"), std::string("a/b"),
                                 std::string("a.b"), std::string("a b"), std::string("מסמך"), std::string("a\\b"),
                                 std::string("a\0b", 3), std::string("..")}) {
        EXPECT_FALSE(is_valid_document_id(id)) << id;
    }
}

// Shares one recorder among all the calls, so a single file operation made for a bad identifier,
// by any function that takes it, shows up in the empty-list check at the end.
TEST_F(VaultTest, InvalidIdentifiersAreRefusedBeforeAnyFileIsTouched) {
    const AppError invalid(ErrorKind::Validation, std::string(kInvalidDocumentIdMessage));
    FailingVaultFileOps ops;
    const auto plaintext = random_bytes(10, 1);
    for (const std::string& id : {std::string(), std::string("../x"), std::string("a/b"), std::string("a.b"),
                                 std::string(129, 'a')}) {
        EXPECT_EQ(write_vault_file(vault_, key(), id, plaintext, ops).error(), invalid) << id;
        EXPECT_EQ(delete_vault_file(vault_, id, ops).error(), invalid) << id;
        EXPECT_EQ(delete_vault_backup(vault_, id, ops).error(), invalid) << id;
        EXPECT_EQ(vault_file_exists(vault_, id, ops).error(), invalid) << id;
        EXPECT_EQ(backup_vault_file(vault_, id, ops).error(), invalid) << id;
        EXPECT_EQ(restore_vault_backup(vault_, id, ops).error(), invalid) << id;
        EXPECT_EQ(vault_file_path(vault_, id).error(), invalid) << id;
        EXPECT_EQ(vault_backup_path(vault_, id).error(), invalid) << id;
    }
    EXPECT_TRUE(ops.calls().empty());
    EXPECT_FALSE(fs::exists(vault_));
    // This is where "../x" would have landed: joined to the vault path with ".bin", it names a
    // file one level above the vault.
    EXPECT_FALSE(fs::exists(root_ / "x.bin"));
}

TEST_F(VaultTest, PathsNameTheDocumentInsideTheVault) {
    EXPECT_EQ(*vault_file_path(vault_, "doc_1"), vault_ / "doc_1.bin");
    EXPECT_EQ(*vault_backup_path(vault_, "doc_1"), vault_ / "doc_1.bak");
    // The temporary file sits in the same directory as the final one, which keeps both on one file
    // system; a rename cannot replace a file atomically across two.
    EXPECT_EQ(*vault_temp_path(vault_, "doc_1"), vault_ / "doc_1.tmp");
}

TEST_F(VaultTest, WriteIsDurableBeforeItIsVisible) {
    FailingVaultFileOps ops;
    // The file is flushed before the rename, so the final name cannot come to point at content
    // that a power loss would still take away. The directory is flushed after it, so that the new
    // name itself lasts.
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", random_bytes(10, 1), ops).has_value());
    // First write: the vault directory is new, so its parent's entry is flushed too.
    EXPECT_EQ(ops.calls(), (std::vector<std::string>{"create_directories", "flush_directory", "write_file",
                                                     "flush_file", "rename", "flush_directory"}));
    ops.reset();
    // The vault directory exists by now, so the flush of its parent drops out and the list has
    // five calls. The two failure tests below count their steps by this shorter list.
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", random_bytes(10, 2), ops).has_value());
    EXPECT_EQ(ops.calls(),
              (std::vector<std::string>{"create_directories", "write_file", "flush_file", "rename", "flush_directory"}));
}

// Each round stores the old content with the real operations, then fails one of the five calls of
// an overwrite: 1 creates the directory, 2 writes, 3 flushes the file, 4 renames, 5 flushes the
// directory. A failure at 5 comes after the rename, so the caller gets an error although the new
// content is in place. An error from a write therefore does not prove that the old file is still
// there.
TEST_F(VaultTest, AFailedWriteNeverLeavesATornFile) {
    const auto old_content = random_bytes(5000, 1);
    const auto new_content = random_bytes(7000, 2);
    struct Step {
        std::size_t call;
        std::string prefix;
        bool replaced;  // whether the new content is already in place when the failure is reported
    };
    const std::string eio = ": Input/output error (os error 5)";
    const std::vector<Step> steps = {
        {1, std::string(kVaultCreateDirPrefix), false}, {2, std::string(kVaultWritePrefix), false},
        {3, std::string(kVaultWritePrefix), false},     {4, std::string(kVaultFinishWritePrefix), false},
        {5, std::string(kVaultFinishWritePrefix), true},
    };
    for (const auto& step : steps) {
        fs::remove_all(vault_);
        ASSERT_TRUE(write_vault_file(vault_, key(), "doc", old_content).has_value());
        FailingVaultFileOps ops;
        ops.fail_call(step.call);
        auto result = write_vault_file(vault_, key(), "doc", new_content, ops);
        ASSERT_FALSE(result.has_value()) << step.call;
        EXPECT_EQ(result.error(), AppError(ErrorKind::Io, step.prefix + eio)) << step.call;
        auto stored = read_vault_file(bin("doc"), key());
        ASSERT_TRUE(stored.has_value()) << step.call << ": " << stored.error();
        EXPECT_EQ(*stored, step.replaced ? new_content : old_content) << step.call;
    }
}

// Unlike a reported failure, a crash gives the writer no chance to clean up. Steps 1 to 5 stop the
// child before the matching call of an overwrite; step 6 lies past the last call, so there the
// write finishes and the child exits with 0.
TEST_F(VaultTest, ACrashAtAnyStepLeavesTheOldOrTheNewFileWhole) {
    const auto old_content = random_bytes(5000, 1);
    const auto new_content = random_bytes(7000, 2);
    for (std::size_t step = 1; step <= 6; ++step) {
        fs::remove_all(vault_);
        ASSERT_TRUE(write_vault_file(vault_, key(), "doc", old_content).has_value());
        // The write runs in a child process so that the test survives the crash and can inspect
        // the files. The child leaves through _exit, which runs no destructors, so it does not
        // tear down the fixture whose folder the parent still uses.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FailingVaultFileOps ops;
            ops.crash_before_call(step, 3);
            (void)write_vault_file(vault_, key(), "doc", new_content, ops);
            ::_exit(0);  // the write completed before reaching the step
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Exit code 3 is the one handed to crash_before_call, and 0 means that the write ran to
        // its end. Only the process dies, not the system, so a rename already made is visible to
        // the parent: a crash before step 5 shows the new content.
        const bool crashed = WEXITSTATUS(status) == 3;
        auto stored = read_vault_file(bin("doc"), key());
        ASSERT_TRUE(stored.has_value()) << step << ": " << stored.error();
        // Until the rename (call 4) the previous file is what a reader finds; from then on the new one.
        EXPECT_EQ(*stored, crashed && step <= 4 ? old_content : new_content) << step;
    }
}

// A delete can be repeated: a missing file, backup or vault directory is success, so a caller that
// was interrupted can simply delete again.
TEST_F(VaultTest, DeletingWhatIsAlreadyGoneSucceeds) {
    EXPECT_TRUE(delete_vault_file(vault_, "doc").has_value());  // no vault directory at all
    EXPECT_TRUE(delete_vault_backup(vault_, "doc").has_value());
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", random_bytes(3, 1)).has_value());
    EXPECT_TRUE(*vault_file_exists(vault_, "doc"));
    EXPECT_TRUE(delete_vault_file(vault_, "doc").has_value());
    EXPECT_FALSE(*vault_file_exists(vault_, "doc"));
    EXPECT_FALSE(fs::exists(bin("doc")));
    EXPECT_TRUE(delete_vault_file(vault_, "doc").has_value());
    EXPECT_TRUE(delete_vault_backup(vault_, "doc").has_value());

    // Deleting under a path whose "directory" is a plain file also counts as gone.
    write_file_bytes(root_ / "plain", random_bytes(1, 1));
    EXPECT_TRUE(delete_vault_file(root_ / "plain", "doc").has_value());
}

TEST_F(VaultTest, OtherDeleteFailuresAreIo) {
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", random_bytes(3, 1)).has_value());
    FailingVaultFileOps ops;
    // The failure is tied to the operation's name and not to a call number, so it holds for both
    // deletes below. The file is still there afterwards, which shows that the error was not
    // reported after a removal.
    ops.fail_operation("remove");
    EXPECT_EQ(delete_vault_file(vault_, "doc", ops).error(),
              AppError(ErrorKind::Io, std::string(kVaultDeletePrefix) + ": Input/output error (os error 5)"));
    EXPECT_EQ(delete_vault_backup(vault_, "doc", ops).error(),
              AppError(ErrorKind::Io, std::string(kVaultDeleteBackupPrefix) + ": Input/output error (os error 5)"));
    EXPECT_TRUE(fs::exists(bin("doc")));

    // A real failure from the system: the ".bin" is a non-empty directory.
    fs::create_directories(bin("dir") / "inside");
    auto result = delete_vault_file(vault_, "dir");
    ASSERT_FALSE(result.has_value());
    // The system's own wording and error number are not fixed here. Only the shape is checked: the
    // prefix, a colon, and an ending with "(os error " and a number in brackets.
    EXPECT_EQ(result.error().kind(), ErrorKind::Io);
    EXPECT_TRUE(result.error().message().starts_with(std::string(kVaultDeletePrefix) + ": ")) << result.error();
    EXPECT_TRUE(result.error().message().ends_with(")")) << result.error();
    EXPECT_NE(result.error().message().find("(os error "), std::string::npos) << result.error();
}

// A backup is a copy that leaves the current file readable, while a restore uses the backup up:
// the ".bak" is gone once the previous content is back. That is why a new backup is taken before
// the next part.
TEST_F(VaultTest, BackupAndRestoreBringBackThePreviousFile) {
    const auto previous = random_bytes(300, 1);
    const auto incoming = random_bytes(400, 2);
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", previous).has_value());
    ASSERT_TRUE(backup_vault_file(vault_, "doc").has_value());
    EXPECT_EQ(*read_vault_file(bak("doc"), key()), previous);
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", incoming).has_value());
    EXPECT_EQ(*read_vault_file(bin("doc"), key()), incoming);

    ASSERT_TRUE(restore_vault_backup(vault_, "doc").has_value());
    EXPECT_EQ(*read_vault_file(bin("doc"), key()), previous);
    EXPECT_FALSE(fs::exists(bak("doc")));

    // A backup replaces an older backup.
    ASSERT_TRUE(backup_vault_file(vault_, "doc").has_value());
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", incoming).has_value());
    ASSERT_TRUE(backup_vault_file(vault_, "doc").has_value());
    // The older backup held the previous content, so finding the incoming one proves that the
    // second backup overwrote it.
    EXPECT_EQ(*read_vault_file(bak("doc"), key()), incoming);
    ASSERT_TRUE(delete_vault_backup(vault_, "doc").has_value());
    EXPECT_FALSE(fs::exists(bak("doc")));
}

TEST_F(VaultTest, BackupAndRestoreFailuresAreReported) {
    const std::string eio = ": Input/output error (os error 5)";
    EXPECT_EQ(backup_vault_file(vault_, "missing").error().kind(), ErrorKind::Io);
    EXPECT_TRUE(backup_vault_file(vault_, "missing").error().message().starts_with(std::string(kVaultBackupPrefix)));
    EXPECT_TRUE(
        restore_vault_backup(vault_, "missing").error().message().starts_with(std::string(kVaultRestoreBackupPrefix)));

    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", random_bytes(30, 1)).has_value());
    // The backup copy is flushed to disk, with its directory entry, before it counts as taken.
    FailingVaultFileOps ops;
    ASSERT_TRUE(backup_vault_file(vault_, "doc", ops).has_value());
    EXPECT_EQ(ops.calls(), (std::vector<std::string>{"copy_file", "flush_file", "flush_directory"}));
    // Whichever of the three calls fails, copy or either flush, the caller sees the same backup
    // prefix, so it cannot take a copy that was never flushed for a finished backup.
    for (std::size_t call = 1; call <= 3; ++call) {
        FailingVaultFileOps failing;
        failing.fail_call(call);
        EXPECT_EQ(backup_vault_file(vault_, "doc", failing).error(),
                  AppError(ErrorKind::Io, std::string(kVaultBackupPrefix) + eio))
            << call;
    }
    for (std::size_t call = 1; call <= 2; ++call) {
        // The backup is taken anew in each round, because a restore that fails at a later call may
        // already have used up the ".bak".
        ASSERT_TRUE(backup_vault_file(vault_, "doc").has_value());
        FailingVaultFileOps failing;
        failing.fail_call(call);
        EXPECT_EQ(restore_vault_backup(vault_, "doc", failing).error(),
                  AppError(ErrorKind::Io, std::string(kVaultRestoreBackupPrefix) + eio))
            << call;
    }
}

// A vault directory that disappears between two writes is made again by the second one, so nothing
// may assume that it was created once at start-up.
TEST_F(VaultTest, VaultDirectoryIsRecreatedByAWrite) {
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", random_bytes(3, 1)).has_value());
    fs::remove_all(vault_);
    ASSERT_TRUE(write_vault_file(vault_, key(), "doc", random_bytes(3, 1)).has_value());
    EXPECT_TRUE(fs::exists(bin("doc")));

    // A plain file where the vault directory should be: the directory cannot be created.
    fs::remove_all(vault_);
    write_file_bytes(vault_, random_bytes(1, 1));
    auto result = write_vault_file(vault_, key(), "doc", random_bytes(3, 1));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::Io);
    EXPECT_TRUE(result.error().message().starts_with(std::string(kVaultCreateDirPrefix) + ": ")) << result.error();
}

TEST(VaultCrypto, Sha256Hex) {
    EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex(as_bytes("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The inputs and the expected output are hex text, while the length counts bytes: 42 bytes are 84
// digits in okm.
struct HkdfVector {
    std::string name, ikm, salt, info;
    std::size_t length;
    std::string okm;
};

TEST(VaultCrypto, HkdfMatchesTheRfc5869TestVectors) {
    const std::vector<HkdfVector> vectors = {
        {"basic", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
         42, "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"long inputs",
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f"
         "303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
         "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8e8f"
         "909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
         "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
         "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
         82,
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09"
         "da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"no salt, no info", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    // The lengths reach past one SHA-256 block of 32 bytes: 42 takes two blocks and keeps 10 bytes
    // of the second, 82 takes three and keeps 18 of the third. The last vector covers an empty
    // salt and info.
    for (const auto& v : vectors) {
        const auto ikm = from_hex(v.ikm);
        const auto salt = from_hex(v.salt);
        const auto info = from_hex(v.info);
        EXPECT_EQ(to_hex(hkdf_sha256(ikm, salt, info, v.length)), v.okm) << v.name;
    }
}

TEST(VaultCrypto, FileKeyIsHkdfOfTheMasterKeyWithTheFixedLabel) {
    const std::array<std::uint8_t, 32> zero{};
    FileKey derived;
    ASSERT_TRUE(derive_file_key(VaultKeyBytes(zero), derived));
    // From the openssl command-line tool, as in ReadsAFileBuiltIndependentlyFromTheFormatNote.
    EXPECT_EQ(to_hex(derived.bytes()), "b6a5af880f624e3b99cd5988e1bf86d6c6e5f4a3adfc0175c69a91fba06fc13d");
    // Both sides use the label constant, so this line alone would still pass if the label changed.
    // The fixed value above catches that, and it matters because another label gives another file
    // key, with which files already stored could not be opened.
    EXPECT_EQ(to_hex(derived.bytes()), to_hex(hkdf_sha256(zero, {}, as_bytes(kVaultFileKeyInfo), 32)));
}

}  // namespace
}  // namespace orvalin::storage
