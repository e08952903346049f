// Vault throughput against raw AES-256-GCM on the same bytes, side by side in one run.
//
//   vault/write+read : write_vault_file (encrypt, write .tmp, flush, rename, flush directory)
//                      followed by read_vault_file (read, decrypt, authenticate)
//   vault/in-memory  : the same file format without the disk (encrypt_vault_bytes + decrypt_vault_bytes)
//   raw-aes-gcm      : OpenSSL AES-256-GCM encrypt + decrypt with a fixed key, buffers reused
//   raw, fresh bufs  : the same with new output buffers on every iteration, as each command has
//                      (on virtual machines the first touch of fresh pages is a large share)
//
// Files go to $VAULT_BENCH_DIR, or a folder under the system's temporary directory.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "storage/vault.h"

namespace {

namespace fs = std::filesystem;
using namespace orvalin::storage;

constexpr std::int64_t kMiB = 1024 * 1024;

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
    if (const char* dir = std::getenv("VAULT_BENCH_DIR")) return dir;
    return fs::temp_directory_path() / ("orvalin-vault-bench-" + std::to_string(::getpid()));
}

void BM_VaultWriteRead(benchmark::State& state) {
    const auto plaintext = document_bytes(static_cast<std::size_t>(state.range(0)));
    const fs::path vault = bench_dir() / "vault";
    const VaultKeyBytes key(master_key());
    for (auto _ : state) {
        auto written = write_vault_file(vault, key, "bench_doc", plaintext);
        if (!written) {
            state.SkipWithError(written.error().message().c_str());
            break;
        }
        auto read = read_vault_file(vault / "bench_doc.bin", key);
        if (!read || read->size() != plaintext.size()) {
            state.SkipWithError("read back failed");
            break;
        }
        benchmark::DoNotOptimize(read->data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    fs::remove_all(bench_dir());
}

void BM_VaultInMemory(benchmark::State& state) {
    const auto plaintext = document_bytes(static_cast<std::size_t>(state.range(0)));
    const VaultKeyBytes key(master_key());
    for (auto _ : state) {
        auto file = encrypt_vault_bytes(key, plaintext);
        auto back = decrypt_vault_bytes(key, *file);
        if (!back) {
            state.SkipWithError("decrypt failed");
            break;
        }
        benchmark::DoNotOptimize(back->data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void raw_aes_gcm(benchmark::State& state, bool fresh_buffers) {
    const auto plaintext = document_bytes(static_cast<std::size_t>(state.range(0)));
    const auto& key = master_key();
    std::vector<std::uint8_t> ciphertext(plaintext.size());
    std::vector<std::uint8_t> decrypted(plaintext.size());
    std::uint8_t nonce[12];
    std::uint8_t tag[16];
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        if (fresh_buffers) {
            std::vector<std::uint8_t>().swap(ciphertext);
            std::vector<std::uint8_t>().swap(decrypted);
            ciphertext.resize(plaintext.size());
            decrypted.resize(plaintext.size());
        }
        RAND_bytes(nonce, sizeof nonce);
        int len = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce);
        EVP_EncryptUpdate(ctx, ciphertext.data(), &len, plaintext.data(), static_cast<int>(plaintext.size()));
        EVP_EncryptFinal_ex(ctx, ciphertext.data() + len, &len);
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce);
        EVP_DecryptUpdate(ctx, decrypted.data(), &len, ciphertext.data(), static_cast<int>(ciphertext.size()));
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag);
        if (EVP_DecryptFinal_ex(ctx, decrypted.data() + len, &len) != 1) {
            state.SkipWithError("raw decrypt failed");
            break;
        }
        benchmark::DoNotOptimize(decrypted.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_RawAesGcm(benchmark::State& state) { raw_aes_gcm(state, false); }
void BM_RawAesGcmFreshBuffers(benchmark::State& state) { raw_aes_gcm(state, true); }

BENCHMARK(BM_VaultWriteRead)->Arg(kMiB)->Arg(50 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VaultInMemory)->Arg(kMiB)->Arg(50 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawAesGcm)->Arg(kMiB)->Arg(50 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawAesGcmFreshBuffers)->Arg(kMiB)->Arg(50 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the usual table, then MB/s of each and the ratios to raw AES-GCM per document size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const std::string kind = name.substr(0, slash);
            const std::string arg = name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
            mb_per_s_[std::stoll(arg)][kind] = it->second.value / 1e6;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %18s %18s %18s %18s %9s %9s %9s\n", "document", "vault write+read", "vault in memory",
                    "raw AES-256-GCM", "raw, fresh bufs", "disk/raw", "mem/raw", "mem/rawf");
        for (const auto& [size, by_kind] : mb_per_s_) {
            const auto get = [&](const char* k) {
                auto it = by_kind.find(k);
                return it == by_kind.end() ? 0.0 : it->second;
            };
            const double disk = get("BM_VaultWriteRead");
            const double memory = get("BM_VaultInMemory");
            const double raw = get("BM_RawAesGcm");
            const double raw_fresh = get("BM_RawAesGcmFreshBuffers");
            const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
            std::printf("%6lld MiB %13.1f MB/s %13.1f MB/s %13.1f MB/s %13.1f MB/s %9.3f %9.3f %9.3f\n",
                        static_cast<long long>(size / kMiB), disk, memory, raw, raw_fresh, ratio(disk, raw),
                        ratio(memory, raw), ratio(memory, raw_fresh));
        }
    }

private:
    std::map<long long, std::map<std::string, double>> mb_per_s_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
