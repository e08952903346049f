// The master-key store: one routine that returns the master key from the platform's credential
// store, creates it when that is safe, and refuses to create it when a database already exists
// without one. The credential store itself sits behind a small interface with one backend per
// platform (Secret Service on Linux, Credential Manager on Windows) and one in memory for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>
#include <string>
#include <string_view>

#include "storage/app_error.h"
#include "storage/master_key.h"

namespace orvalin::storage {

inline constexpr std::string_view kKeyService = "local.orvalin.desktop";
inline constexpr std::string_view kKeyAccount = "sqlcipher-master-key";

// What a read of the entry found. A read that cannot tell whether an entry exists (store locked,
// unlock refused, no store running) is Failed, never NoEntry.
struct KeyStoreRead {
    enum class Status { Found, NoEntry, Failed };
    Status status = Status::Failed;
    std::string text;     // Found: the stored text. Wiped on destruction.
    std::string failure;  // Failed: the client's description of the failure.

    KeyStoreRead() = default;
    KeyStoreRead(Status s, std::string t, std::string f) : status(s), text(std::move(t)), failure(std::move(f)) {}
    KeyStoreRead(KeyStoreRead&&) noexcept = default;
    KeyStoreRead& operator=(KeyStoreRead&&) noexcept = default;
    ~KeyStoreRead() { secure_wipe(text); }

    static KeyStoreRead found(std::string text) { return {Status::Found, std::move(text), {}}; }
    static KeyStoreRead no_entry() { return {Status::NoEntry, {}, {}}; }
    static KeyStoreRead failed(std::string failure) { return {Status::Failed, {}, std::move(failure)}; }
};

// One entry, addressed by service and account.
class KeyStoreEntry {
public:
    virtual ~KeyStoreEntry() = default;
    virtual KeyStoreRead read() = 0;
    // Creates the entry or replaces one with the same address. A failure carries the client's
    // description of it.
    virtual std::expected<void, std::string> write(std::string_view text) = 0;
};

// The user-facing texts name the store the user knows on this platform.
struct KeyStoreTexts {
    std::string access_failed;     // "{}" is followed by the client's description
    std::string read_failed;       // likewise
    std::string write_failed;      // likewise
    std::string key_missing;       // complete message, nothing inserted
    std::string advice;            // what the user can do, on a line of its own after a failure's description
};

KeyStoreTexts windows_key_store_texts();
KeyStoreTexts secret_service_key_store_texts();

// What the store asked the user for in a window of its own: to unlock a keyring with its password, or,
// when there is no keyring to keep the key in (a first use), to choose the password of a new one.
enum class UserWaitFor { Unlock, NewKeyring };

class KeyStore {
public:
    // Told, on the thread that reads or writes an entry, when the store starts waiting for the user and
    // for what, and when that wait is over.
    using UserWaitObserver = std::function<void(bool waiting, UserWaitFor what)>;

    virtual ~KeyStore() = default;
    // Opening reads nothing; it fails only when the client rejects the names.
    virtual std::expected<std::unique_ptr<KeyStoreEntry>, std::string> open_entry(std::string_view service,
                                                                                  std::string_view account) = 0;
    virtual const KeyStoreTexts& texts() const = 0;

    // One observer at a time; an empty one stops the reports. Not to be changed while an entry is in use.
    void observe_user_waits(UserWaitObserver observer) { user_wait_observer_ = std::move(observer); }

    // Reports a wait for the user for as long as it lives. Backends hold one around each call that may
    // prompt.
    class UserWait {
    public:
        UserWait(const KeyStore& store, UserWaitFor what) : observer_(store.user_wait_observer_), what_(what) {
            if (observer_) observer_(true, what_);
        }
        ~UserWait() {
            if (observer_) observer_(false, what_);
        }
        UserWait(const UserWait&) = delete;
        UserWait& operator=(const UserWait&) = delete;

    private:
        const UserWaitObserver& observer_;
        UserWaitFor what_;
    };

private:
    UserWaitObserver user_wait_observer_;
};

// The platform's own store: the Secret Service on Linux, the Credential Manager on Windows.
KeyStore& platform_key_store();

// Returns the 32 key bytes, creating and storing a new key only when the store reports that there
// is no entry and no database file exists.
Result<MasterKey> get_or_create_master_key(KeyStore& store, std::string_view service, std::string_view account,
                                           bool db_exists);
Result<MasterKey> get_or_create_master_key(std::string_view service, std::string_view account, bool db_exists);

// Decodes the stored text. Exposed for tests.
Result<MasterKey> decode_stored_key(std::string_view text);

// The Credential Manager keeps the text as UTF-16 little-endian code units without a terminating
// zero. Decoding fails with the client's description ("Data is not UTF-8 encoded") for a blob of odd
// length or one that is not valid UTF-16.
std::vector<std::uint8_t> text_to_credential_blob(std::string_view utf8);
std::expected<std::string, std::string> credential_blob_to_text(std::span<const std::uint8_t> blob);

// The client's description of a Windows error code, as inserted into the key-store messages.
std::string windows_failure_description(unsigned long code);

}  // namespace orvalin::storage
