/*
 * Keeps key store entries in a map owned by the store; an entry is only an address plus a
 * reference back to that store. Two entries opened for the same service and account therefore see
 * each other's writes, and the store must outlive both.
 */
#include "storage/key_store_memory.h"

namespace orvalin::storage {
namespace {

class MemoryEntry final : public KeyStoreEntry {
public:
    MemoryEntry(MemoryKeyStore& store, std::string service, std::string account)
        : store_(store), address_(std::move(service), std::move(account)) {}

    KeyStoreRead read() override {
        // Counted before the failure check, so a read told to fail still counts.
        ++store_.reads;
        if (store_.read_failure) return KeyStoreRead::failed(*store_.read_failure);
        auto it = store_.blobs.find(address_);
        if (it == store_.blobs.end()) return KeyStoreRead::no_entry();
        // A planted blob that does not convert ends as a failed read, not as a missing entry.
        auto text = credential_blob_to_text(it->second);
        if (!text) return KeyStoreRead::failed(text.error());
        return KeyStoreRead::found(std::move(*text));
    }

    std::expected<void, std::string> write(std::string_view text) override {
        ++store_.writes;
        if (store_.write_failure) return std::unexpected(*store_.write_failure);
        store_.blobs[address_] = text_to_credential_blob(text);
        return {};
    }

private:
    MemoryKeyStore& store_;
    std::pair<std::string, std::string> address_;
};

}  // namespace

std::expected<std::unique_ptr<KeyStoreEntry>, std::string> MemoryKeyStore::open_entry(std::string_view service,
                                                                                     std::string_view account) {
    if (open_failure) return std::unexpected(*open_failure);
    return std::make_unique<MemoryEntry>(*this, std::string(service), std::string(account));
}

}  // namespace orvalin::storage
