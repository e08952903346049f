// Document intake, the full restore and the start-up repair against the bare vault writes they are
// built on, side by side in one run:
//
//   intake/from-path       : create_document_from_path of a PDF file (one open, read, PDF checks,
//                            SHA-256, vault write with its flushes, row insert)
//   vault/write            : write_vault_file of the same bytes alone
//   restore/full           : replace_all_with_files of 5 documents over 5 stored ones (checks,
//                            SHA-256 of each, .bak copies, writes, one transaction, clean-up)
//   vault/write x5         : write_vault_file of the same 5 documents alone
//   repair/one-bak         : reconcile_backups settling one .bak whose .bin is stale (two reads,
//                            two decryptions, two SHA-256, one rename)
//
// Files go to $INTAKE_BENCH_DIR, or a folder under the system's temporary directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/intake.h"
#include "storage/reconcile.h"
#include "storage/restore.h"
#include "storage/vault.h"

namespace {

namespace fs = std::filesystem;
using namespace orvalin::storage;

constexpr std::int64_t kMiB = 1024 * 1024;

// Builds n bytes of seeded pseudo-random data, so the same n and seed give the same content again
// and another seed gives different content. The 9-byte head and 7-byte tail overwrite the ends
// instead of being added, so the size stays exactly n; n must be at least 16 for them to fit
// without overlapping.
std::vector<std::uint8_t> pdf(std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> bytes(n);
    std::mt19937_64 gen(seed);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    const std::string head = "%PDF-1.7\n", tail = "\n%%EOF\n";
    std::copy(head.begin(), head.end(), bytes.begin());
    std::copy(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
    return bytes;
}

// A fixed key: byte i is i * 5 + 3, from 3 at i = 0 to 158 at i = 31, so no value wraps.
MasterKey bench_key() {
    std::array<std::uint8_t, 32> k{};
    for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<std::uint8_t>(i * 5 + 3);
    return MasterKey(std::span<const std::uint8_t, 32>(k));
}

// The environment variable wins when it is set; otherwise the process id in the name keeps
// parallel runs apart.
fs::path bench_dir() {
    if (const char* dir = std::getenv("INTAKE_BENCH_DIR")) return dir;
    return fs::temp_directory_path() / ("orvalin-intake-bench-" + std::to_string(::getpid()));
}

// A fresh database and vault for one benchmark.
struct Workspace {
    fs::path dir = bench_dir() / "ws";
    MasterKey key = bench_key();
    // Optional because the database can be opened only in the constructor's body, once the emptied
    // directory exists again.
    std::optional<Database> db;
    Workspace() {
        // Leftovers of an earlier benchmark would change what is measured; a missing directory is
        // no error here.
        fs::remove_all(dir);
        fs::create_directories(dir);
        db.emplace(std::move(*Database::open_with_key(dir / "orvalin.db", key)));
    }
    ~Workspace() {
        // Members are destroyed only after this body, so without the reset the database would
        // still be open while its files are removed.
        db.reset();
        fs::remove_all(bench_dir());
    }
    // The constructor does not create this folder; the first vault write comes before anything
    // here reads from it.
    fs::path vault() const { return dir / "vault"; }
};

// Size and checksum are computed from the content passed in, so the row describes exactly those
// bytes and no other version stored under the same id.
DocumentRecord record_of(const std::string& id, const std::vector<std::uint8_t>& content) {
    DocumentRecord r;
    r.id = id;
    r.case_id = "case_1";
    r.original_filename = id + ".pdf";
    r.title = id;
    r.doc_type = "other";
    r.mime_type = "application/pdf";
    r.size_bytes = static_cast<std::int64_t>(content.size());
    r.checksum_sha256 = sha256_hex(content);
    r.created_at = r.updated_at = "2026-01-01T00:00:00.000Z";
    return r;
}

// Measures intake as a new document each time: the row and the vault file are removed again
// between iterations.
void BM_IntakeFromPath(benchmark::State& state) {
    Workspace ws;
    const auto content = pdf(static_cast<std::size_t>(state.range(0)), 1);
    const fs::path file = ws.dir / "picked.pdf";
    {
        // The inner scope closes the stream, which flushes it, before the file is read by path.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    }
    NewDocumentInput input;
    input.id = "bench_doc";
    input.case_id = "case_1";
    input.original_filename = input.title = input.doc_type = "x";
    input.created_at = "2026-01-01T00:00:00.000Z";
    for (auto _ : state) {
        auto stored = create_document_from_path(*ws.db, ws.vault(), ws.key.bytes(), input, file);
        if (!stored) {
            state.SkipWithError(stored.error().message().c_str());
            break;
        }
        // Clean-up stays off the clock, and it must happen because the next iteration uses the
        // same id.
        state.PauseTiming();
        (void)ws.db->delete_document(input.id);
        (void)delete_vault_file(ws.vault(), input.id);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Uses the same seed and sizes as the intake benchmark. The id never changes and nothing is
// deleted, so from the second iteration on each write goes over an existing file.
void BM_VaultWrite(benchmark::State& state) {
    Workspace ws;
    const auto content = pdf(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        if (!write_vault_file(ws.vault(), ws.key.bytes(), "bench_doc", content)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr int kRestoreDocuments = 5;

// The first iteration replaces the older versions stored during set-up; later ones replace what
// the previous iteration restored, so there are five stored documents to replace each time.
void BM_FullRestore(benchmark::State& state) {
    Workspace ws;
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<DocumentRecord> documents;
    FileBytesByDocumentId files;
    for (int i = 0; i < kRestoreDocuments; ++i) {
        const std::string id = "doc_" + std::to_string(i);
        // Seeds 100 to 104 make the restored contents and 200 to 204 the stored ones, so the two
        // versions of a document differ at equal size.
        files[id] = pdf(size, static_cast<unsigned>(100 + i));
        documents.push_back(record_of(id, files[id]));
        // The stored version that the restore replaces.
        const auto old = pdf(size, static_cast<unsigned>(200 + i));
        (void)write_vault_file(ws.vault(), ws.key.bytes(), id, old);
        (void)ws.db->insert_document(record_of(id, old), {});
    }
    // The one case that the case_id of each restored document refers to.
    const std::vector<nlohmann::json> cases = {{{"id", "case_1"}, {"createdAt", "2026-01-01T00:00:00.000Z"}}};
    for (auto _ : state) {
        auto restored = replace_all_with_files(*ws.db, ws.vault(), ws.key.bytes(), cases, {}, documents, {}, files);
        if (!restored) {
            state.SkipWithError(restored.error().message().c_str());
            break;
        }
    }
    // With the registered 10 MiB argument, one iteration counts as 5 x 10 = 50 MiB.
    state.SetBytesProcessed(state.iterations() * state.range(0) * kRestoreDocuments);
}

void BM_VaultWriteMany(benchmark::State& state) {
    Workspace ws;
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::vector<std::uint8_t>> contents;
    // The same seeds as the restored files in BM_FullRestore, so both benchmarks write identical
    // bytes.
    for (int i = 0; i < kRestoreDocuments; ++i) contents.push_back(pdf(size, static_cast<unsigned>(100 + i)));
    for (auto _ : state) {
        for (int i = 0; i < kRestoreDocuments; ++i) {
            (void)write_vault_file(ws.vault(), ws.key.bytes(), "doc_" + std::to_string(i), contents[i]);
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * kRestoreDocuments);
}

void BM_RepairOneBackup(benchmark::State& state) {
    Workspace ws;
    const auto content = pdf(static_cast<std::size_t>(state.range(0)), 7);
    // Same length as content, so the size alone cannot tell the two versions apart.
    const auto stale = pdf(static_cast<std::size_t>(state.range(0)), 8);
    (void)ws.db->insert_document(record_of("doc", content), {});
    (void)write_vault_file(ws.vault(), ws.key.bytes(), "doc", content);
    // Must be copied before the next vault write replaces doc.bin with the stale version.
    fs::copy_file(ws.vault() / "doc.bin", ws.dir / "good.sealed");
    (void)write_vault_file(ws.vault(), ws.key.bytes(), "doc", stale);
    fs::copy_file(ws.vault() / "doc.bin", ws.dir / "stale.sealed");
    for (auto _ : state) {
        state.PauseTiming();
        // The repair turns the .bak into the .bin, so both files are put back, untimed, before the
        // next run.
        fs::copy_file(ws.dir / "good.sealed", ws.vault() / "doc.bak", fs::copy_options::overwrite_existing);
        fs::copy_file(ws.dir / "stale.sealed", ws.vault() / "doc.bin", fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        auto verdicts = reconcile_backups(*ws.db, ws.vault(), ws.key.bytes());
        // Any other outcome would mean that a different path was timed, so the run is reported as
        // an error instead of a figure.
        if (!verdicts || verdicts->size() != 1 || verdicts->front().second != ReconcileOutcome::Restored) {
            state.SkipWithError("the backup was not restored");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The registered argument arrives as state.range(0), the document size in bytes; each Arg is a
// separate result, and vault/write takes the same two so that the figures pair up.
BENCHMARK(BM_IntakeFromPath)->Name("intake/from-path")->Arg(MAX_DOCUMENT_BYTES)->Arg(kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VaultWrite)->Name("vault/write")->Arg(MAX_DOCUMENT_BYTES)->Arg(kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRestore)->Name("restore/full")->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VaultWriteMany)->Name("vault/write x5")->Arg(10 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairOneBackup)->Name("repair/one-bak")->Arg(MAX_DOCUMENT_BYTES)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
