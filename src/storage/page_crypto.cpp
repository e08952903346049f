#include "storage/page_crypto.h"

#include <sqlite3.h>

#include <array>
#include <mutex>
#include <new>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

// The engine's table of crypto functions. The engine's copy of it is what its sqlcipher_get_provider
// returns, and changing its entries is how an application changes the crypto of connections opened
// afterwards (each connection copies the table when it is keyed). The layout is that of the pinned
// amalgamation (deps/package-lock.json); the version test in page_crypto_test.cpp stops a new one.
extern "C" {
struct sqlcipher_provider_table {
    int (*activate)(void* ctx);
    int (*deactivate)(void* ctx);
    const char* (*get_provider_name)(void* ctx);
    int (*add_random)(void* ctx, void* buffer, int length);
    int (*random)(void* ctx, void* buffer, int length);
    int (*hmac)(void* ctx, int algorithm, unsigned char* hmac_key, int key_sz, unsigned char* in, int in_sz,
                unsigned char* in2, int in2_sz, unsigned char* out);
    int (*kdf)(void* ctx, int algorithm, const unsigned char* pass, int pass_sz, unsigned char* salt, int salt_sz,
               int workfactor, int key_sz, unsigned char* key);
    int (*cipher)(void* ctx, int mode, unsigned char* key, int key_sz, unsigned char* iv, unsigned char* in, int in_sz,
                  unsigned char* out);
    const char* (*get_cipher)(void* ctx);
    int (*get_key_sz)(void* ctx);
    int (*get_iv_sz)(void* ctx);
    int (*get_block_sz)(void* ctx);
    int (*get_hmac_sz)(void* ctx, int algorithm);
    int (*ctx_init)(void** ctx);
    int (*ctx_free)(void** ctx);
    int (*fips_status)(void* ctx);
    const char* (*get_provider_version)(void* ctx);
};
void sqlcipher_activate(void);
sqlcipher_provider_table* sqlcipher_get_provider(void);
}

namespace orvalin::storage {
namespace {

// The engine's HMAC algorithm numbers.
constexpr int kHmacSha1 = 0;
constexpr int kHmacSha256 = 1;
constexpr int kHmacSha512 = 2;

// What one connection keeps: an HMAC context keyed with the key it last used, and a cipher context.
struct ConnectionCrypto {
    EVP_MAC_CTX* mac = nullptr;
    int mac_algorithm = -1;  // -1: not keyed
    int mac_key_size = 0;
    std::array<unsigned char, 64> mac_key{};
    EVP_CIPHER_CTX* cipher = nullptr;

    ~ConnectionCrypto() {
        OPENSSL_cleanse(mac_key.data(), mac_key.size());
        EVP_MAC_CTX_free(mac);
        EVP_CIPHER_CTX_free(cipher);  // wipes the key schedule
    }
};

struct Algorithms {
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_CIPHER* aes_256_cbc = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
};

const Algorithms& algorithms() {
    static const Algorithms fetched;  // fetched once, kept for the life of the process
    return fetched;
}

std::mutex g_table_mutex;
sqlcipher_provider_table g_engine_default{};  // the engine's entries, kept when ours replace them
bool g_engine_default_saved = false;

const char* digest_name(int algorithm) {
    switch (algorithm) {
        case kHmacSha1: return "SHA1";
        case kHmacSha256: return "SHA256";
        case kHmacSha512: return "SHA512";
        default: return nullptr;
    }
}

int kept_hmac(void* ctx, int algorithm, unsigned char* hmac_key, int key_sz, unsigned char* in, int in_sz,
              unsigned char* in2, int in2_sz, unsigned char* out) {
    auto* state = static_cast<ConnectionCrypto*>(ctx);
    if (state == nullptr) return g_engine_default.hmac(ctx, algorithm, hmac_key, key_sz, in, in_sz, in2, in2_sz, out);
    const char* digest = digest_name(algorithm);
    if (in == nullptr || digest == nullptr || key_sz < 0 || algorithms().hmac == nullptr) return SQLITE_ERROR;
    if (state->mac == nullptr && (state->mac = EVP_MAC_CTX_new(algorithms().hmac)) == nullptr) return SQLITE_ERROR;

    const auto key_size = static_cast<std::size_t>(key_sz);
    const bool same_key = state->mac_algorithm == algorithm && state->mac_key_size == key_sz &&
                          key_size <= state->mac_key.size() &&
                          CRYPTO_memcmp(state->mac_key.data(), hmac_key, key_size) == 0;
    int ok;
    if (same_key) {
        ok = EVP_MAC_init(state->mac, nullptr, 0, nullptr);  // same key: start over from its kept state
    } else {
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digest), 0),
            OSSL_PARAM_construct_end()};
        state->mac_algorithm = -1;
        ok = EVP_MAC_init(state->mac, hmac_key, key_size, params);
        if (ok == 1 && key_size <= state->mac_key.size()) {
            std::copy(hmac_key, hmac_key + key_size, state->mac_key.begin());
            state->mac_key_size = key_sz;
            state->mac_algorithm = algorithm;
        }
    }
    std::size_t written = 0;
    if (ok != 1 || EVP_MAC_update(state->mac, in, static_cast<std::size_t>(in_sz)) != 1 ||
        (in2 != nullptr && EVP_MAC_update(state->mac, in2, static_cast<std::size_t>(in2_sz)) != 1) ||
        EVP_MAC_final(state->mac, out, &written, EVP_MAC_CTX_get_mac_size(state->mac)) != 1) {
        state->mac_algorithm = -1;
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int kept_cipher(void* ctx, int mode, unsigned char* key, int key_sz, unsigned char* iv, unsigned char* in, int in_sz,
                unsigned char* out) {
    auto* state = static_cast<ConnectionCrypto*>(ctx);
    if (state == nullptr) return g_engine_default.cipher(ctx, mode, key, key_sz, iv, in, in_sz, out);
    if (algorithms().aes_256_cbc == nullptr || in_sz < 0) return SQLITE_ERROR;
    if (state->cipher == nullptr && (state->cipher = EVP_CIPHER_CTX_new()) == nullptr) return SQLITE_ERROR;
    int first = 0;
    int last = 0;
    if (EVP_CipherInit_ex2(state->cipher, algorithms().aes_256_cbc, key, iv, mode, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(state->cipher, 0) != 1 ||
        EVP_CipherUpdate(state->cipher, out, &first, in, in_sz) != 1 ||
        EVP_CipherFinal_ex(state->cipher, out + first, &last) != 1 || first + last != in_sz) {
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int kept_ctx_init(void** ctx) {
    const int rc = g_engine_default.ctx_init(ctx);
    if (rc != SQLITE_OK) return rc;
    // Without memory for our state the connection goes on with the engine's own calls.
    *ctx = new (std::nothrow) ConnectionCrypto();
    return SQLITE_OK;
}

int kept_ctx_free(void** ctx) {
    delete static_cast<ConnectionCrypto*>(*ctx);
    *ctx = nullptr;
    return g_engine_default.ctx_free(ctx);
}

}  // namespace

void use_page_crypto(PageCrypto kind) {
    std::lock_guard lock(g_table_mutex);
    if (!g_engine_default_saved) {
        // Keeps the engine's crypto set up for the life of the process: otherwise closing the last
        // connection would drop the table, and the next open would make a new one without our entries.
        if (sqlite3_initialize() != SQLITE_OK) return;
        sqlcipher_activate();
        sqlcipher_provider_table* table = sqlcipher_get_provider();
        if (table == nullptr) return;
        g_engine_default = *table;
        g_engine_default_saved = true;
    }
    sqlcipher_provider_table* table = sqlcipher_get_provider();
    if (table == nullptr) return;
    const bool kept = kind == PageCrypto::kept_contexts && algorithms().hmac != nullptr &&
                      algorithms().aes_256_cbc != nullptr;
    table->hmac = kept ? kept_hmac : g_engine_default.hmac;
    table->cipher = kept ? kept_cipher : g_engine_default.cipher;
    table->ctx_init = kept ? kept_ctx_init : g_engine_default.ctx_init;
    table->ctx_free = kept ? kept_ctx_free : g_engine_default.ctx_free;
}

}  // namespace orvalin::storage
