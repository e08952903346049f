// The master-key store on Linux: one item of the Secret Service (GNOME Keyring, KWallet), found by
// the attributes `service` and `account`.
#pragma once

#include "storage/key_store.h"

namespace orvalin::storage {

class SecretServiceKeyStore final : public KeyStore {
public:
    SecretServiceKeyStore() : texts_(secret_service_key_store_texts()) {}

    std::expected<std::unique_ptr<KeyStoreEntry>, std::string> open_entry(std::string_view service,
                                                                          std::string_view account) override;
    const KeyStoreTexts& texts() const override { return texts_; }

private:
    KeyStoreTexts texts_;
};

}  // namespace orvalin::storage
