// The master-key store on Windows: one generic credential of the Credential Manager whose target
// name is "<account>.<service>" and whose blob is the key's hexadecimal text in UTF-16LE.
#include <windows.h>
#include <wincred.h>

#include <string>
#include <vector>

#include "storage/key_store.h"

namespace orvalin::storage {
namespace {

constexpr wchar_t kComment[] = L"Orvalin desktop storage 0.1 (master key)";

// Converts in two passes, the first only measuring. Invalid UTF-8 is refused rather than replaced,
// and gives the same empty result as empty input; open_entry rejects empty names first, so it can
// read an empty result as bad encoding.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                           nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

class CredentialEntry final : public KeyStoreEntry {
public:
    CredentialEntry(std::wstring target, std::wstring user) : target_(std::move(target)), user_(std::move(user)) {}

    KeyStoreRead read() override {
        PCREDENTIALW credential = nullptr;
        if (!CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
            const DWORD code = GetLastError();
            // A missing credential is an answer of its own, kept apart from a store that could not
            // be read.
            if (code == ERROR_NOT_FOUND) return KeyStoreRead::no_entry();
            return KeyStoreRead::failed(windows_failure_description(code));
        }
        std::span<const std::uint8_t> blob(credential->CredentialBlob, credential->CredentialBlobSize);
        auto text = credential_blob_to_text(blob);
        // The blob span points into the credential's own memory, so the text is taken first, then
        // the key is wiped, and only then is the memory released. The wipe runs even when the
        // conversion failed.
        SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
        CredFree(credential);
        if (!text) return KeyStoreRead::failed(text.error());
        return KeyStoreRead::found(std::move(*text));
    }

    std::expected<void, std::string> write(std::string_view text) override {
        std::vector<std::uint8_t> blob = text_to_credential_blob(text);
        // CREDENTIALW holds plain writable pointers, so the comment, alias and blob are locals
        // that stay alive until CredWriteW returns.
        std::wstring comment(kComment);
        std::wstring alias;
        CREDENTIALW credential{};
        credential.Flags = 0;
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target_.data();
        credential.Comment = comment.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = blob.data();
        credential.Persist = CRED_PERSIST_ENTERPRISE;
        credential.AttributeCount = 0;
        credential.Attributes = nullptr;
        credential.TargetAlias = alias.data();
        credential.UserName = user_.data();
        const BOOL ok = CredWriteW(&credential, 0);
        // Read straight after the call, before the wipe or anything else can change the thread's
        // last error.
        const DWORD code = ok ? 0 : GetLastError();
        // Wiped whether or not the write succeeded, since the blob is a second copy of the key.
        secure_wipe(blob.data(), blob.size());
        if (!ok) return std::unexpected(windows_failure_description(code));
        return {};
    }

private:
    std::wstring target_;
    std::wstring user_;
};

class CredentialManagerKeyStore final : public KeyStore {
public:
    CredentialManagerKeyStore() : texts_(windows_key_store_texts()) {}

    std::expected<std::unique_ptr<KeyStoreEntry>, std::string> open_entry(std::string_view service,
                                                                          std::string_view account) override {
        if (service.empty() || account.empty()) return std::unexpected(windows_failure_description(ERROR_INVALID_PARAMETER));
        std::wstring user = widen(account);
        // Account "a" and service "b" give the target "a.b". The target alone finds the credential
        // on reading; the user name is only stored with it on writing.
        std::wstring target = widen(std::string(account) + "." + std::string(service));
        if (user.empty() || target.empty()) return std::unexpected(std::string("Data is not UTF-8 encoded"));
        // Both limits are compared with lengths in UTF-16 units, after widening, not with the
        // UTF-8 byte counts of the arguments.
        if (user.size() > CRED_MAX_USERNAME_LENGTH) return std::unexpected(windows_failure_description(ERROR_BAD_USERNAME));
        if (target.size() > CRED_MAX_GENERIC_TARGET_NAME_LENGTH) {
            return std::unexpected(windows_failure_description(ERROR_INVALID_PARAMETER));
        }
        return std::make_unique<CredentialEntry>(std::move(target), std::move(user));
    }
    const KeyStoreTexts& texts() const override { return texts_; }

private:
    KeyStoreTexts texts_;
};

}  // namespace

KeyStore& platform_key_store() {
    // Built on the first call and shared by all later ones, so the reference returned by texts()
    // stays valid until the program's static objects are destroyed.
    static CredentialManagerKeyStore store;
    return store;
}

}  // namespace orvalin::storage
