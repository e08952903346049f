// The page cipher and page HMAC of the database engine, done with OpenSSL objects that each
// connection keeps, instead of the engine's own OpenSSL calls that look the algorithm up, build a
// context, key it and free it again for every page of every read and write.
//
// The algorithms, keys, IVs and bytes are exactly the engine's (AES-256-CBC without padding,
// HMAC-SHA512 over the page, its IV and its number), so the file format does not change: files
// written either way open the other way (tests/storage/page_crypto_test.cpp).
#pragma once

namespace orvalin::storage {

enum class PageCrypto {
    engine_default,   // the engine's own calls, one lookup and context per page
    kept_contexts,    // ours: the same algorithms on contexts kept per connection
};

// Makes connections opened from now on use `kind`. Database::open_with_key asks for
// kept_contexts before every open; connections already open keep what they had.
void use_page_crypto(PageCrypto kind);

}  // namespace orvalin::storage
