// The vault against plain code writing the same bytes as durably, side by side in one run, for
// documents of 1 and 50 MiB:
//
//   vault        write_vault_file (encrypt, write "<id>.tmp", fsync it, rename over "<id>.bin",
//                fsync the folder), then read_vault_file (read, authenticate, decrypt)
//   plain        the same number of bytes (the document and the 28 bytes of nonce and tag) written
//                by plain POSIX calls with the same steps (write the temporary file, fsync, rename,
//                fsync the folder), then read back whole into a new buffer
//   in memory    encrypt_vault_bytes + decrypt_vault_bytes alone (no disk), for the notes
//
// The two alternate, repeated; the table gives the medians and the ratio of the medians, and the
// ratios go to the benchmark table. Files go to $VAULT_BENCH_DIR, or a folder under the system's
// temporary directory (the same file system for both).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/vault.h"
#include "support/bench_rows.h"

namespace {

namespace fs = std::filesystem;
using namespace orvalin::storage;
using orvalin::bench::append_bench_row;
using orvalin::bench::format_fixed;
using orvalin::bench::median;
using orvalin::bench::time_ms;

constexpr std::size_t kMiB = 1024 * 1024;
constexpr double kGoalRatio = 1.25;

std::vector<std::uint8_t> document_bytes(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::mt19937_64 gen(42);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    return bytes;
}

const std::array<std::uint8_t, 32>& master_key() {
    static const std::array<std::uint8_t, 32> key = [] {
        std::array<std::uint8_t, 32> k{};
        for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return k;
    }();
    return key;
}

fs::path bench_dir() {
    if (const char* dir = std::getenv("VAULT_BENCH_DIR")) return fs::path(dir) / "orvalin-vault-bench";
    return fs::temp_directory_path() / ("orvalin-vault-bench-" + std::to_string(::getpid()));
}

void must(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void fsync_path(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    must(fd >= 0, "open for fsync");
    must(::fsync(fd) == 0, "fsync");
    ::close(fd);
}

// The plain durable write of `bytes` under `name` in `dir`, and the whole read back.
std::size_t plain_write_read(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path temp = dir / (name + ".tmp");
    const fs::path final_path = dir / (name + ".bin");
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    must(fd >= 0, "open");
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        must(n > 0, "write");
        done += static_cast<std::size_t>(n);
    }
    must(::fsync(fd) == 0, "fsync");
    must(::close(fd) == 0, "close");
    must(::rename(temp.c_str(), final_path.c_str()) == 0, "rename");
    fsync_path(dir, O_RDONLY | O_DIRECTORY);

    const int in = ::open(final_path.c_str(), O_RDONLY | O_CLOEXEC);
    must(in >= 0, "open for read");
    struct stat st {};
    must(::fstat(in, &st) == 0, "fstat");
    std::vector<std::uint8_t> back(static_cast<std::size_t>(st.st_size));
    for (std::size_t done = 0; done < back.size();) {
        const ssize_t n = ::read(in, back.data() + done, back.size() - done);
        must(n > 0, "read");
        done += static_cast<std::size_t>(n);
    }
    ::close(in);
    return back.size();
}

}  // namespace

int main() {
    const fs::path root = bench_dir();
    const fs::path vault = root / "vault";
    const fs::path plain = root / "plain";
    fs::create_directories(vault);
    fs::create_directories(plain);
    const VaultKeyBytes key(master_key());
    std::map<std::string, std::vector<double>> times;
    const std::pair<std::size_t, int> sizes[] = {{1 * kMiB, 21}, {50 * kMiB, 9}};
    try {
        for (const auto& [size, repetitions] : sizes) {
            const auto document = document_bytes(size);
            std::vector<std::uint8_t> file_sized = document;
            file_sized.resize(size + kVaultFileOverheadBytes, 0x5a);
            const std::string label = std::to_string(size / kMiB) + " MiB";
            for (int rep = 0; rep < repetitions; ++rep) {
                const auto vault_run = [&] {
                    times["vault/" + label].push_back(time_ms([&] {
                        auto written = write_vault_file(vault, key, "bench_doc", document);
                        must(written.has_value(), "vault write");
                        auto read = read_vault_file(vault / "bench_doc.bin", key);
                        must(read.has_value() && read->size() == size, "vault read");
                    }));
                };
                const auto plain_run = [&] {
                    times["plain/" + label].push_back(
                        time_ms([&] { must(plain_write_read(plain, "bench_doc", file_sized) == file_sized.size(), "plain"); }));
                };
                // Alternate which goes first, so a busy moment of the machine hits both alike.
                if (rep % 2 == 0) {
                    vault_run();
                    plain_run();
                } else {
                    plain_run();
                    vault_run();
                }
                times["memory/" + label].push_back(time_ms([&] {
                    auto sealed = encrypt_vault_bytes(key, document);
                    must(sealed.has_value(), "encrypt");
                    auto opened = decrypt_vault_bytes(key, std::move(*sealed));
                    must(opened.has_value() && opened->size() == size, "decrypt");
                }));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vault benchmark failed: %s\n", e.what());
        fs::remove_all(root);
        return 1;
    }
    fs::remove_all(root);

    std::printf("\n%-9s %18s %18s %9s %22s\n", "document", "vault write+read", "plain durable", "ratio",
                "vault in memory only");
    for (const char* label : {"1 MiB", "50 MiB"}) {
        const std::string l = label;
        const double v = median(times["vault/" + l]);
        const double p = median(times["plain/" + l]);
        const double m = median(times["memory/" + l]);
        const double ratio = v / p;
        std::printf("%-9s %15.1f ms %15.1f ms %8.2fx %19.1f ms\n", label, v, p, ratio, m);
        append_bench_row("vault",
                         "vault write + read / plain durable write + read of the same bytes, " + l + " (" +
                             format_fixed(v, 1, " ms") + " / " + format_fixed(p, 1, " ms") + ")",
                         format_fixed(ratio, 2, "x"), "<= 1.25x", ratio <= kGoalRatio);
    }
    return 0;
}
