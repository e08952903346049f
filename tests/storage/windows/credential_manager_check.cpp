// Checks the Credential Manager key store on Windows (or under Wine): the entry's fields, the
// decision order against the real store, and malformed blobs. A plain program without a test
// framework, so it builds with nothing but mingw-w64. Exit code 0 when every check passes.
#include <windows.h>
#include <wincred.h>

#include <cstdio>
#include <string>
#include <vector>

#include "storage/key_store.h"

using namespace orvalin::storage;

namespace {

// Counts failed checks without stopping the run, so later checks still execute after an earlier
// failure and must test that a result exists before using it. main turns any nonzero count into
// exit code 1.
int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// Widens char by char with no UTF-8 decoding, so the result is right only for ASCII text.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Writes through the Win32 call rather than the key store, so a test can place a blob of any
// shape. CredWriteW replaces an entry of the same name and type. The two wide strings are locals
// because the structure only points at them, and they must live until the call returns.
void plant(const std::string& target, const std::vector<std::uint8_t>& blob) {
    std::wstring name = wide(target);
    std::wstring user = wide(std::string(kKeyAccount));
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = name.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = const_cast<LPBYTE>(blob.data());
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    credential.UserName = user.data();
    check(CredWriteW(&credential, 0) == TRUE, "planting " + target);
}

// The result is ignored because the entry may well not exist, as on the first call in main.
void remove(const std::string& target) { CredDeleteW(wide(target).c_str(), CRED_TYPE_GENERIC, 0); }

}  // namespace

int main() {
    KeyStore& store = platform_key_store();
    // The process id keeps runs that overlap from sharing an entry.
    const std::string service = "check.orvalin." + std::to_string(GetCurrentProcessId());
    const std::string target = std::string(kKeyAccount) + "." + service;
    // Process ids get reused, so an entry left by an interrupted run could carry this name and be
    // read in place of a newly created key.
    remove(target);

    // No entry, no database: a key is created and stored as the agreed credential.
    auto created = get_or_create_master_key(store, service, kKeyAccount, false);
    check(created.has_value(), "first start creates a key");
    PCREDENTIALW credential = nullptr;
    const bool found = CredReadW(wide(target).c_str(), CRED_TYPE_GENERIC, 0, &credential) == TRUE;
    check(found, "the entry is found by its target name");
    if (found) {
        // The key's 64 hex digits are stored as UTF-16, two bytes each: 64 * 2 = 128.
        check(credential->CredentialBlobSize == 128, "the blob is 128 bytes");
        check(credential->Type == CRED_TYPE_GENERIC, "a generic credential");
        check(credential->TargetAlias == nullptr || credential->TargetAlias[0] == L'\0', "an empty target alias");
        check(credential->Comment != nullptr && credential->Comment[0] != L'\0', "a comment naming the writer");
        check(credential->Persist == CRED_PERSIST_ENTERPRISE, "enterprise persistence");
        check(credential->Flags == 0, "no flags");
        check(credential->AttributeCount == 0, "no attributes");
        check(credential->UserName != nullptr && std::wstring(credential->UserName) == wide(std::string(kKeyAccount)),
              "the user name is the account");
        if (created) {
            const auto text = credential_blob_to_text(
                std::span<const std::uint8_t>(credential->CredentialBlob, credential->CredentialBlobSize));
            check(text.has_value() && *text == created->to_hex(), "the blob holds the key's lowercase hex");
        }
        CredFree(credential);
    }
    // Passing true says the database exists, so this call cannot pass by creating a key; it has to
    // find the stored one.
    auto again = get_or_create_master_key(store, service, kKeyAccount, true);
    check(again.has_value() && created.has_value() && *again == *created, "a later call reads the same key");

    // No entry while the database exists: refused, nothing written.
    const std::string other = "check.orvalin.missing." + std::to_string(GetCurrentProcessId());
    auto missing = get_or_create_master_key(store, other, kKeyAccount, true);
    check(!missing && missing.error().kind() == ErrorKind::KeyMissingButDatabaseExists, "missing key is refused");
    PCREDENTIALW none = nullptr;
    check(CredReadW(wide(std::string(kKeyAccount) + "." + other).c_str(), CRED_TYPE_GENERIC, 0, &none) == FALSE &&
              GetLastError() == ERROR_NOT_FOUND,
          "nothing was written for the refused key");

    // A blob of odd length cannot be read; the entry is left as it is.
    auto odd = text_to_credential_blob("00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210");
    // Cuts the 128 bytes to 127, leaving the last UTF-16 unit with only half its bytes.
    odd.pop_back();
    plant(target, odd);
    // The false flag would permit creating a key if the entry were absent, so the expected error
    // shows that an unreadable entry is not treated as a missing one.
    auto broken = get_or_create_master_key(store, service, kKeyAccount, false);
    check(!broken && broken.error().kind() == ErrorKind::KeyStoreError &&
              broken.error().message().find("Data is not UTF-8 encoded") != std::string::npos,
          "a 127-byte blob is a read failure");

    // Uppercase hex is accepted.
    plant(target, text_to_credential_blob("00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210"));
    // The planted digits replace the odd blob. Since to_hex gives lowercase, the comparison below
    // is of the key's value, not of its original spelling.
    auto upper = get_or_create_master_key(store, service, kKeyAccount, true);
    check(upper.has_value() &&
              upper->to_hex() == "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210",
          "uppercase hex is accepted");

    // Credentials with enterprise persistence outlive the process, so the planted entry has to be
    // deleted explicitly.
    remove(target);
    std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
