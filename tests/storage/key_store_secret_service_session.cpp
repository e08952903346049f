// The Secret Service backend against a real gnome-keyring-daemon. This program is run by
// run_in_keyring_session.sh, which gives it a private D-Bus session and a fresh unlocked keyring
// (see the CMake registration); it is not meant to run against a user's own session.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "storage/key_store.h"
#include "storage/key_store_secret_service.h"

namespace {

using namespace orvalin::storage;

const SecretSchema kSchema = {
    "local.orvalin.desktop.MasterKey",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

std::string lookup(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(&kSchema, nullptr, &error, "service", service.c_str(), "account",
                                              account.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    std::string out = text != nullptr ? text : "<none>";
    secret_password_free(text);
    return out;
}

void plant(const std::string& service, const std::string& account, const std::string& text) {
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, "planted", text.c_str(), nullptr,
                                           &error, "service", service.c_str(), "account", account.c_str(), nullptr))
        << (error != nullptr ? error->message : "");
}

TEST(SecretServiceKeyStore, FirstStartWritesAndLaterStartsReadTheSameKey) {
    SecretServiceKeyStore store;
    const auto created = get_or_create_master_key(store, "test.first-start", kKeyAccount, false);
    ASSERT_TRUE(created.has_value()) << created.error().message();

    const std::string stored = lookup("test.first-start", std::string(kKeyAccount));
    EXPECT_EQ(stored, created->to_hex());
    EXPECT_EQ(stored.size(), 64u);
    for (char c : stored) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));

    // The second call of a start, and every later start, reads the same 32 bytes; an open keyring
    // makes nobody wait.
    SecretServiceKeyStore later;
    std::vector<bool> waits;
    later.observe_user_waits([&waits](bool waiting, UserWaitFor) { waits.push_back(waiting); });
    const auto read = get_or_create_master_key(later, "test.first-start", kKeyAccount, true);
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, *created);
    EXPECT_EQ(waits, std::vector<bool>{});
}

TEST(SecretServiceKeyStore, NoEntryWithDatabaseCreatesNothing) {
    SecretServiceKeyStore store;
    const auto result = get_or_create_master_key(store, "test.db-without-key", kKeyAccount, true);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::KeyMissingButDatabaseExists);
    EXPECT_NE(result.error().message().find("Secret Service"), std::string::npos);
    EXPECT_EQ(lookup("test.db-without-key", std::string(kKeyAccount)), "<none>");
}

TEST(SecretServiceKeyStore, CorruptEntryIsReportedAndKept) {
    plant("test.corrupt", std::string(kKeyAccount), "not-a-key");
    SecretServiceKeyStore store;
    const auto result = get_or_create_master_key(store, "test.corrupt", kKeyAccount, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::KeyStoreError);
    EXPECT_EQ(result.error().message(), "מפתח ההצפנה השמור פגום (לא בפורמט תקין): Odd number of digits");
    EXPECT_EQ(lookup("test.corrupt", std::string(kKeyAccount)), "not-a-key");
}

TEST(SecretServiceKeyStore, UppercaseEntryIsAccepted) {
    const std::string hex = "00112233445566778899AABBCCDDEEFF0123456789ABCDEFFEDCBA9876543210";
    plant("test.upper", std::string(kKeyAccount), hex);
    SecretServiceKeyStore store;
    const auto result = get_or_create_master_key(store, "test.upper", kKeyAccount, true);
    ASSERT_TRUE(result.has_value()) << result.error().message();
    std::string lower = hex;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(result->to_hex(), lower);
}

// Run in a session of its own: it locks the keyring for good.
TEST(SecretServiceKeyStoreLocked, LockedKeyringIsAReadFailureNotAMissingKey) {
    SecretServiceKeyStore store;
    const auto created = get_or_create_master_key(store, "test.locked", kKeyAccount, false);
    ASSERT_TRUE(created.has_value()) << created.error().message();

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_NE(service, nullptr);
    GList* collections = secret_service_get_collections(service);
    GList* locked = nullptr;
    ASSERT_GT(secret_service_lock_sync(service, collections, nullptr, &locked, &error), 0);
    g_list_free_full(locked, g_object_unref);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);

    // The unlock prompt cannot be answered here, which is the same as a user dismissing it. Neither
    // "no entry" nor a new key may come out of it, with or without a database file. Each time the store
    // says that it waits for the user, and then that the wait is over.
    for (bool db_exists : {false, true}) {
        std::vector<std::pair<bool, UserWaitFor>> waits;
        store.observe_user_waits([&waits](bool waiting, UserWaitFor what) { waits.emplace_back(waiting, what); });
        const auto result = get_or_create_master_key(store, "test.locked", kKeyAccount, db_exists);
        store.observe_user_waits({});
        EXPECT_EQ(waits, (std::vector<std::pair<bool, UserWaitFor>>{{true, UserWaitFor::Unlock}, {false, UserWaitFor::Unlock}}));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind(), ErrorKind::KeyStoreError);
        EXPECT_TRUE(result.error().message().starts_with(
            "שגיאה בקריאת מפתח ההצפנה ממאגר הסודות של המערכת (Secret Service): "))
            << result.error().message();
    }
    // A key that was never stored is not created in a locked keyring either.
    const auto fresh = get_or_create_master_key(store, "test.locked-new", kKeyAccount, false);
    ASSERT_FALSE(fresh.has_value());
    EXPECT_EQ(fresh.error().kind(), ErrorKind::KeyStoreError);
}

// Run in a session whose keyring daemon has no keyring at all, as on a first use: storing the new key makes
// the store ask the user to choose the password of a new keyring, and the wait says so (an unlock is
// another wait). With no display the prompt cannot be shown, which is a user dismissing it: no key.
TEST(SecretServiceKeyStoreFirstUse, ANewKeyringIsAWaitOfItsOwn) {
    SecretServiceKeyStore store;
    std::vector<std::pair<bool, UserWaitFor>> waits;
    store.observe_user_waits([&waits](bool waiting, UserWaitFor what) { waits.emplace_back(waiting, what); });
    const auto result = get_or_create_master_key(store, "test.first-use", kKeyAccount, false);
    store.observe_user_waits({});
    EXPECT_EQ(waits, (std::vector<std::pair<bool, UserWaitFor>>{{true, UserWaitFor::NewKeyring}, {false, UserWaitFor::NewKeyring}}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::KeyStoreError);
}

// Run with a session bus address that leads nowhere: no daemon is not "no entry".
TEST(SecretServiceKeyStoreNoDaemon, MissingServiceIsAReadFailure) {
    SecretServiceKeyStore store;
    const auto result = get_or_create_master_key(store, "test.no-daemon", kKeyAccount, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), ErrorKind::KeyStoreError);
    EXPECT_NE(result.error().message().find("Couldn't access platform secure storage"), std::string::npos)
        << result.error().message();
}

}  // namespace
