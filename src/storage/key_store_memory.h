// A credential store held in memory, for tests. It keeps each entry the way the Credential Manager
// does (UTF-16 blob), so malformed blobs can be planted, and it can be told to fail.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "storage/key_store.h"

namespace orvalin::storage {

class MemoryKeyStore final : public KeyStore {
public:
    MemoryKeyStore() : texts_(windows_key_store_texts()) {}
    explicit MemoryKeyStore(KeyStoreTexts texts) : texts_(std::move(texts)) {}

    std::expected<std::unique_ptr<KeyStoreEntry>, std::string> open_entry(std::string_view service,
                                                                          std::string_view account) override;
    const KeyStoreTexts& texts() const override { return texts_; }

    // Entries by (service, account).
    std::map<std::pair<std::string, std::string>, std::vector<std::uint8_t>> blobs;
    // When set, the matching operation fails with this description.
    std::optional<std::string> open_failure;
    std::optional<std::string> read_failure;
    std::optional<std::string> write_failure;
    int reads = 0;
    int writes = 0;

    void put_text(std::string_view service, std::string_view account, std::string_view text) {
        blobs[{std::string(service), std::string(account)}] = text_to_credential_blob(text);
    }

private:
    KeyStoreTexts texts_;
};

}  // namespace orvalin::storage
