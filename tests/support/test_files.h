// Files for tests: a fresh temporary folder of a test's own, whole-file reads and writes, a file of the
// source tree, and documents that pass the PDF checks.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvalin::testing {

// A new, empty folder under the system's temporary folder, its name beginning with `prefix` and
// taken by no other; it is removed with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "orvalin-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), pattern);
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or truncates the file.
inline void write_file_bytes(const std::filesystem::path& p, std::span<const std::uint8_t> bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The text of a file of the source tree, by its path from the tree's root (ORVALIN_SOURCE_DIR, else the
// working folder); empty when it cannot be read.
inline std::string read_source_file(const std::string& relative) {
    const char* root = std::getenv("ORVALIN_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : ".") + "/" + relative);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A document that passes the PDF checks: signature, `size` bytes in all, "%%EOF" at the end,
// filler from the seed in between.
inline std::vector<std::uint8_t> pdf_bytes(std::size_t size, unsigned seed) {
    std::vector<std::uint8_t> out(size, ' ');
    std::mt19937 gen(seed);
    for (auto& b : out) b = static_cast<std::uint8_t>('a' + gen() % 26);
    const std::string head = "%PDF-1.7\n";
    const std::string tail = "\n%%EOF";
    std::copy(head.begin(), head.end(), out.begin());
    std::copy(tail.begin(), tail.end(), out.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return out;
}

}  // namespace orvalin::testing
