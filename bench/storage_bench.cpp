// The storage's own workload on SQLCipher and on plain SQLite built from the same amalgamation, in
// one run: insert 100,000 events as JSON rows in one transaction, then read them all back. Both
// connections use the same schema and settings (WAL, synchronous FULL); the SQLCipher one is
// opened exactly as the program opens it. The cost of encryption is printed as a ratio at the end.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/database.h"
#include "support/plain_sqlite.h"

namespace {

using orvalin::storage::Database;
using orvalin::storage::MasterKey;
namespace fs = std::filesystem;

constexpr int kEvents = 100'000;

const char* kEventsTable =
    "CREATE TABLE IF NOT EXISTS events (id TEXT PRIMARY KEY NOT NULL, case_id TEXT NOT NULL, "
    "recorded_at TEXT NOT NULL, data TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS idx_events_case_id ON events(case_id);"
    "CREATE INDEX IF NOT EXISTS idx_events_recorded_at ON events(recorded_at);";

struct EventRow {
    std::string id, case_id, recorded_at, data;
};

const std::vector<EventRow>& events() {
    static const std::vector<EventRow> rows = [] {
        std::vector<EventRow> out;
        out.reserve(kEvents);
        for (int i = 0; i < kEvents; ++i) {
            EventRow row;
            row.id = "evt_" + std::to_string(1'700'000'000 + i) + "_" + std::to_string(i) + "_a1b2c3";
            row.case_id = "case_" + std::to_string(i % 500);
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2026-%02d-%02dT%02d:%02d:%02d.000Z", 1 + i % 12, 1 + i % 28, i % 24,
                          i % 60, (i / 60) % 60);
            row.recorded_at = stamp;
            nlohmann::json event = {
                {"id", row.id},
                {"caseId", row.case_id},
                {"recordedAt", row.recorded_at},
                {"type", "COURT_DIRECTIVE"},
                {"status", "active"},
                {"payload",
                 {{"text", "בית המשפט הורה למשיבים להגיש תגובה מקדמית לעתירה"},
                  {"dueDate", "2026-03-15"},
                  {"parties", nlohmann::json::array({"respondent-1", "respondent-2"})},
                  {"days", i % 60}}},
            };
            row.data = event.dump();
            out.push_back(std::move(row));
        }
        return out;
    }();
    return rows;
}

// The two engines behind one small interface: the same calls, made on one or the other copy.
struct Engine {
    int (*exec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    int (*prepare_v2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
    int (*bind_text)(sqlite3_stmt*, int, const char*, int, void (*)(void*));
    int (*step)(sqlite3_stmt*);
    int (*reset)(sqlite3_stmt*);
    int (*finalize)(sqlite3_stmt*);
    const unsigned char* (*column_text)(sqlite3_stmt*, int);
    int (*column_bytes)(sqlite3_stmt*, int);
};

const Engine kSqlcipher = {sqlite3_exec, sqlite3_prepare_v2, sqlite3_bind_text, sqlite3_step,
                           sqlite3_reset, sqlite3_finalize, sqlite3_column_text, sqlite3_column_bytes};

Engine plain_engine() {
    const plain_sqlite_api* p = plain_sqlite();
    return {p->exec, p->prepare_v2, p->bind_text, p->step, p->reset, p->finalize, p->column_text, p->column_bytes};
}

void insert_all(const Engine& e, sqlite3* db) {
    e.exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    e.prepare_v2(db, "INSERT INTO events (id, case_id, recorded_at, data) VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr);
    for (const auto& row : events()) {
        e.bind_text(st, 1, row.id.data(), static_cast<int>(row.id.size()), SQLITE_STATIC);
        e.bind_text(st, 2, row.case_id.data(), static_cast<int>(row.case_id.size()), SQLITE_STATIC);
        e.bind_text(st, 3, row.recorded_at.data(), static_cast<int>(row.recorded_at.size()), SQLITE_STATIC);
        e.bind_text(st, 4, row.data.data(), static_cast<int>(row.data.size()), SQLITE_STATIC);
        if (e.step(st) != SQLITE_DONE) throw std::runtime_error("insert failed");
        e.reset(st);
    }
    e.finalize(st);
    if (e.exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error("commit failed");
}

std::size_t read_all(const Engine& e, sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    e.prepare_v2(db, "SELECT data FROM events ORDER BY recorded_at", -1, &st, nullptr);
    std::size_t bytes = 0;
    while (e.step(st) == SQLITE_ROW) {
        const auto* text = e.column_text(st, 0);
        const int size = e.column_bytes(st, 0);
        auto event = nlohmann::json::parse(text, text + size);
        bytes += static_cast<std::size_t>(size) + event.size();
    }
    e.finalize(st);
    return bytes;
}

fs::path fresh_dir(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("orvalin-bench-" + std::string(name));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

MasterKey bench_key() {
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return MasterKey(bytes);
}

// A connection of either engine, set like the program's: SQLCipher through Database itself.
struct Opened {
    std::optional<Database> database;  // SQLCipher
    sqlite3* plain = nullptr;          // plain SQLite
    ~Opened() {
        if (plain != nullptr) plain_sqlite()->close_v2(plain);
    }
};

void open_engine(bool encrypted, const fs::path& path, Opened& out) {
    if (encrypted) {
        auto db = Database::open_with_key(path, bench_key());
        if (!db) throw std::runtime_error(db.error().message());
        out.database.emplace(std::move(*db));
    } else {
        const plain_sqlite_api* p = plain_sqlite();
        p->open_v2(path.c_str(), &out.plain, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                   nullptr);
        p->exec(out.plain, "PRAGMA journal_mode='WAL'; PRAGMA synchronous='FULL'; PRAGMA foreign_keys='ON';",
                nullptr, nullptr, nullptr);
        p->exec(out.plain, kEventsTable, nullptr, nullptr, nullptr);
    }
}

template <class F>
void with_db(Opened& o, F&& body) {
    if (o.database) {
        auto conn = o.database->lock();
        body(kSqlcipher, conn.get());
    } else {
        body(plain_engine(), o.plain);
    }
}

void BM_InsertEvents(benchmark::State& state, bool encrypted) {
    (void)events();
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = fresh_dir(encrypted ? "insert-sqlcipher" : "insert-plain");
        state.ResumeTiming();
        Opened o;
        open_engine(encrypted, dir / "orvalin.db", o);
        with_db(o, [](const Engine& e, sqlite3* db) { insert_all(e, db); });
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_ReadBackEvents(benchmark::State& state, bool encrypted) {
    const fs::path dir = fresh_dir(encrypted ? "read-sqlcipher" : "read-plain");
    {
        Opened o;
        open_engine(encrypted, dir / "orvalin.db", o);
        with_db(o, [](const Engine& e, sqlite3* db) { insert_all(e, db); });
    }
    for (auto _ : state) {
        Opened o;  // a cold connection each time, as at a start
        open_engine(encrypted, dir / "orvalin.db", o);
        with_db(o, [](const Engine& e, sqlite3* db) { benchmark::DoNotOptimize(read_all(e, db)); });
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

BENCHMARK_CAPTURE(BM_InsertEvents, sqlcipher, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_InsertEvents, plain_sqlite, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadBackEvents, sqlcipher, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ReadBackEvents, plain_sqlite, false)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints, after the usual table, how much slower each workload is on SQLCipher.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* workload : {"BM_InsertEvents", "BM_ReadBackEvents"}) {
            const auto cipher = times_.find(std::string(workload) + "/sqlcipher/iterations:3");
            const auto plain = times_.find(std::string(workload) + "/plain_sqlite/iterations:3");
            if (cipher == times_.end() || plain == times_.end() || plain->second <= 0) continue;
            std::cout << workload << ": SQLCipher / plain SQLite = " << cipher->second / plain->second << "\n";
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::cout << "plain SQLite " << plain_sqlite()->libversion() << ", SQLCipher on SQLite " << sqlite3_libversion()
              << "\n";
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"insert-sqlcipher", "insert-plain", "read-sqlcipher", "read-plain"}) {
        fs::remove_all(fs::temp_directory_path() / ("orvalin-bench-" + std::string(name)));
    }
    return 0;
}
