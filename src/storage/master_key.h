// The 32-byte master key. It keys the database and the document vault; its bytes are wiped when a
// holder lets go of them and it has no printed form at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

namespace orvalin::storage {

// Overwrites memory in a way the compiler may not drop.
void secure_wipe(void* data, std::size_t size) noexcept;
void secure_wipe(std::string& text) noexcept;

// Fills the buffer from the system's random source; false if that source failed.
bool fill_random(std::span<std::uint8_t> out) noexcept;

class MasterKey {
public:
    static constexpr std::size_t kSize = 32;

    MasterKey() noexcept { bytes_.fill(0); }
    explicit MasterKey(std::span<const std::uint8_t, kSize> bytes) noexcept;
    MasterKey(const MasterKey& other) noexcept = default;
    MasterKey& operator=(const MasterKey& other) noexcept = default;
    ~MasterKey() { secure_wipe(bytes_.data(), bytes_.size()); }

    std::span<const std::uint8_t, kSize> bytes() const noexcept { return bytes_; }

    // 64 lowercase hexadecimal digits, high nibble first. The caller owns the text and must wipe it.
    std::string to_hex() const;

    friend bool operator==(const MasterKey& a, const MasterKey& b) noexcept;
    // Test frameworks print values they compare; a key shows as a placeholder, never as bytes.
    friend void PrintTo(const MasterKey& key, std::ostream* out);

private:
    std::array<std::uint8_t, kSize> bytes_;
};

}  // namespace orvalin::storage
