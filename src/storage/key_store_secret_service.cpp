/*
 * Reads and writes one secret through libsecret, found by its service and account attributes. A
 * read searches first, unlocks the collections and searches again only when nothing came back,
 * then picks an item, unlocks it if needed and checks its bytes as UTF-8. A write stores under the
 * same schema and attributes, which is what lets a later read find the item. Small owner structs
 * release the GLib objects they hold on early returns, and the unlock and store calls run inside a
 * UserWait scope.
 */
#include "storage/key_store_secret_service.h"

#include <libsecret/secret.h>

namespace orvalin::storage {
namespace {

// The schema name is part of what a search matches, since no flag turns that off; changing it or
// an attribute name would leave items already stored unfound. The null name ends the attribute
// list.
const SecretSchema kSchema = {
    "local.orvalin.desktop.MasterKey",
    SECRET_SCHEMA_NONE,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// GLib wants an empty error at the start of a call, so one holder can serve several calls only as
// long as a failure returns before the next one.
struct GErrorPtr {
    GError* error = nullptr;
    ~GErrorPtr() { g_clear_error(&error); }
    GError** out() { return &error; }
    std::string message() const { return error != nullptr && error->message != nullptr ? error->message : "unknown"; }
};

// Takes over one reference and drops it at the end of the scope. Copying is off because two
// holders would drop the same reference twice.
template <class T>
struct GObjectPtr {
    T* ptr = nullptr;
    explicit GObjectPtr(T* p = nullptr) : ptr(p) {}
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() {
        if (ptr != nullptr) g_object_unref(ptr);
    }
};

struct ItemList {
    GList* list = nullptr;
    ~ItemList() { g_list_free_full(list, g_object_unref); }
};

struct Attributes {
    // The table frees its keys and values with g_free, which is why set hands it copies made by
    // g_strdup.
    GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    ~Attributes() { g_hash_table_unref(table); }
    void set(const char* name, const std::string& value) { g_hash_table_insert(table, g_strdup(name), g_strdup(value.c_str())); }
};

std::string store_failure(const std::string& detail) { return "Platform secure storage failure: " + detail; }
std::string access_failure(const std::string& detail) { return "Couldn't access platform secure storage: " + detail; }

class SecretServiceEntry final : public KeyStoreEntry {
public:
    SecretServiceEntry(const KeyStore& store, std::string service, std::string account)
        : store_(store), service_(std::move(service)), account_(std::move(account)) {}

    KeyStoreRead read() override {
        GErrorPtr error;
        // Collections are loaded here because unlock_collections walks the service's list of them;
        // write does not walk it and asks only for the session.
        GObjectPtr<SecretService> secrets(secret_service_get_sync(
            static_cast<SecretServiceFlags>(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr,
            error.out()));
        if (secrets.ptr == nullptr) return KeyStoreRead::failed(access_failure(error.message()));

        Attributes attributes;
        attributes.set("service", service_);
        attributes.set("account", account_);
        ItemList items;
        items.list = secret_service_search_sync(secrets.ptr, &kSchema, attributes.table, SECRET_SEARCH_ALL, nullptr,
                                                error.out());
        // A null list means either no match or a failed search; only the error tells them apart.
        if (error.error != nullptr) return KeyStoreRead::failed(store_failure(error.message()));

        if (items.list == nullptr) {
            // Nothing found. A locked collection may hide items from some stores, so "no entry" is
            // only reported once every collection is open to us.
            if (auto locked = unlock_collections(store_, secrets.ptr); !locked.empty()) return KeyStoreRead::failed(locked);
            items.list = secret_service_search_sync(secrets.ptr, &kSchema, attributes.table, SECRET_SEARCH_ALL,
                                                    nullptr, error.out());
            if (error.error != nullptr) return KeyStoreRead::failed(store_failure(error.message()));
            if (items.list == nullptr) return KeyStoreRead::no_entry();
        }

        // Starts from the first item and moves to the first unlocked one, if there is one, to
        // avoid a prompt. With locked, locked, unlocked the third is taken; with all locked the
        // first stays and is unlocked below.
        auto* item = static_cast<SecretItem*>(items.list->data);
        for (GList* i = items.list; i != nullptr; i = i->next) {
            if (!secret_item_get_locked(static_cast<SecretItem*>(i->data))) {
                item = static_cast<SecretItem*>(i->data);
                break;
            }
        }
        if (secret_item_get_locked(item)) {
            // A one-node list on the stack; the item's reference stays with items, so neither the
            // node nor the item is freed here.
            GList one = {item, nullptr, nullptr};
            GList* unlocked = nullptr;
            {
                // The store asks the user for the keyring's password and waits for the answer.
                const KeyStore::UserWait waiting(store_, UserWaitFor::Unlock);
                secret_service_unlock_sync(secrets.ptr, &one, nullptr, &unlocked, error.out());
            }
            g_list_free_full(unlocked, g_object_unref);
            if (error.error != nullptr) return KeyStoreRead::failed(access_failure(error.message()));
            // The absence of an error does not prove that the item was unlocked, so its state is
            // asked again.
            if (secret_item_get_locked(item)) {
                return KeyStoreRead::failed(access_failure("the keyring that holds the key is locked"));
            }
        }
        if (!secret_item_load_secret_sync(item, nullptr, error.out())) {
            return KeyStoreRead::failed(store_failure(error.message()));
        }
        SecretValue* value = secret_item_get_secret(item);
        if (value == nullptr) return KeyStoreRead::failed(store_failure("the stored item holds no secret"));
        gsize length = 0;
        const gchar* data = secret_value_get(value, &length);
        std::string text(data != nullptr ? data : "", data != nullptr ? length : 0);
        secret_value_unref(value);
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
            // The error path does not hand the text on, so the bytes are wiped before it is
            // destroyed.
            secure_wipe(text);
            return KeyStoreRead::failed("Data is not UTF-8 encoded");
        }
        return KeyStoreRead::found(std::move(text));
    }

    std::expected<void, std::string> write(std::string_view text) override {
        GErrorPtr error;
        GObjectPtr<SecretService> secrets(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out()));
        if (secrets.ptr == nullptr) return std::unexpected(access_failure(error.message()));
        Attributes attributes;
        attributes.set("service", service_);
        attributes.set("account", account_);
        SecretValue* value = secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain");
        // A display name only, such as acct.svc for account acct and service svc; searches go by
        // the attributes.
        const std::string label = account_ + "." + service_;
        gboolean stored = FALSE;
        {
            // Without a default keyring to keep it in (a first use), the store asks the user to choose the
            // password of a new one; with one that is locked, for its password.
            const KeyStore::UserWait waiting(store_, has_default_collection(secrets.ptr) ? UserWaitFor::Unlock : UserWaitFor::NewKeyring);
            // An item in the default collection with the same attributes is updated, so repeated
            // writes do not pile up duplicates.
            stored = secret_service_store_sync(secrets.ptr, &kSchema, attributes.table, SECRET_COLLECTION_DEFAULT,
                                               label.c_str(), value, nullptr, error.out());
        }
        secret_value_unref(value);
        if (!stored) return std::unexpected(store_failure(error.message()));
        return {};
    }

private:
    // Whether the store has a default keyring. When it cannot tell, it is taken to have one.
    static bool has_default_collection(SecretService* secrets) {
        GErrorPtr error;
        GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
        return collection.ptr != nullptr || error.error != nullptr;
    }

    // Tries to unlock every locked collection (the store may prompt the user). Returns the failure
    // description when one stays locked, empty when all are open.
    static std::string unlock_collections(const KeyStore& store, SecretService* secrets) {
        GList* collections = secret_service_get_collections(secrets);
        GList* locked = nullptr;
        for (GList* c = collections; c != nullptr; c = c->next) {
            // This list borrows its pointers from collections, so it is freed with g_list_free
            // alone, before the collections are released.
            if (secret_collection_get_locked(static_cast<SecretCollection*>(c->data))) locked = g_list_append(locked, c->data);
        }
        std::string failure;
        if (locked != nullptr) {
            GErrorPtr error;
            GList* unlocked = nullptr;
            gint count = 0;
            {
                const KeyStore::UserWait waiting(store, UserWaitFor::Unlock);
                // The count is compared below with the number asked for: two locked and one
                // unlocked gives 1 < 2, a failure even though no error was set.
                count = secret_service_unlock_sync(secrets, locked, nullptr, &unlocked, error.out());
            }
            g_list_free_full(unlocked, g_object_unref);
            if (error.error != nullptr) {
                failure = access_failure(error.message());
            } else if (count < static_cast<gint>(g_list_length(locked))) {
                failure = access_failure("a keyring is locked and was not unlocked");
            }
            g_list_free(locked);
        }
        g_list_free_full(collections, g_object_unref);
        return failure;
    }

    const KeyStore& store_;
    std::string service_;
    std::string account_;
};

}  // namespace

std::expected<std::unique_ptr<KeyStoreEntry>, std::string> SecretServiceKeyStore::open_entry(
    std::string_view service, std::string_view account) {
    if (service.empty() || account.empty()) {
        return std::unexpected(store_failure("the service and account names must not be empty"));
    }
    return std::make_unique<SecretServiceEntry>(*this, std::string(service), std::string(account));
}

#ifndef _WIN32
// One store for the process, built on the first call; entries keep a reference to it, so it must
// outlive them.
KeyStore& platform_key_store() {
    static SecretServiceKeyStore store;
    return store;
}
#endif

}  // namespace orvalin::storage
