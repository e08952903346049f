/*
 * Wipes memory, draws random bytes and gives the master key its copy, hex text and comparison.
 * Wiping and randomness go to the Windows API on Windows and to OpenSSL elsewhere, behind the same
 * functions.
 */
#include "storage/master_key.h"

#include <cstring>
#include <ostream>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/crypto.h>
#include <openssl/rand.h>
#endif

namespace orvalin::storage {

void secure_wipe(void* data, std::size_t size) noexcept {
    if (data == nullptr || size == 0) return;
#ifdef _WIN32
    SecureZeroMemory(data, size);
#else
    OPENSSL_cleanse(data, size);
#endif
}

void secure_wipe(std::string& text) noexcept {
    // Wipe the whole buffer, not only the characters in use.
    text.resize(text.capacity());
    // The resize stays within the capacity, so the buffer is not reallocated and the old
    // characters lie inside the range wiped here.
    secure_wipe(text.data(), text.size());
    text.clear();
}

bool fill_random(std::span<std::uint8_t> out) noexcept {
    if (out.empty()) return true;
#ifdef _WIN32
    return BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
           0;
#else
    return RAND_bytes(out.data(), static_cast<int>(out.size())) == 1;
#endif
}

MasterKey::MasterKey(std::span<const std::uint8_t, kSize> bytes) noexcept {
    std::memcpy(bytes_.data(), bytes.data(), kSize);
}

std::string MasterKey::to_hex() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(kSize * 2);
    for (std::uint8_t byte : bytes_) {
        // The byte 0xa7 gives index 10 and then 7, appended as a7; 0x05 gives 05, zero included,
        // so the length is always 64.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0f]);
    }
    return hex;
}

bool operator==(const MasterKey& a, const MasterKey& b) noexcept {
    // Constant-time: the comparison must not tell how many leading bytes matched.
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < MasterKey::kSize; ++i) diff |= static_cast<std::uint8_t>(a.bytes_[i] ^ b.bytes_[i]);
    return diff == 0;
}

void PrintTo(const MasterKey&, std::ostream* out) { *out << "MasterKey(<hidden>)"; }

}  // namespace orvalin::storage
