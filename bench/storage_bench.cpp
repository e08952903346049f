// The store's cost of encryption: SQLCipher against plain SQLite built from the same amalgamation
// with the same flags (no key), side by side in one run, on a practice's size: 2,000 cases of 50
// events each (100,000 events as the front end's JSON).
//
//   insert       a new file; every case and event inserted in one transaction (as a restore does)
//   point read   a cold connection; 10,000 events looked up by id
//   list query   a cold connection; every case newest first, then every event grouped by case
//                (what the home list reads in its one round trip)
//
// "Cold" is a new connection (its page cache empty, as when the program starts) on a file whose
// bytes are in the system's file cache (the file was just written; as at every start but the first
// after the machine's): each page read is a system call that copies 4 KiB, then, for SQLCipher, a
// page HMAC check and a page decryption. So a cold read shows the whole cost of the page format
// against the engine's own work. Beside it the benchmark counts the pages a cold read decrypts and
// times their HMAC-SHA512 and AES-256-CBC alone on the same number of pages of the file, with the
// same OpenSSL calls, to show what share of the cold read the fixed page format takes.
//   list query again   the same on a connection that has read it once (the program keeps its one
//                connection open; the list is read again after every change)
//
// Both sides run the same statements on connections set alike: the SQLCipher one is opened by the
// program's own Database::open_with_key, the plain one gets the same pragmas (WAL, synchronous FULL,
// foreign keys, the page cache) and the same schema (the program's, triggers included). The measures
// alternate between the engines, repeated (the cold reads of every engine in turn, several rounds on
// the same files); the table gives medians and the ratio of the medians, and, for the cold reads,
// the ratio of the processor times too, which a loaded machine disturbs far less than the clock.
// Beside them, for the notes: SQLCipher with the engine's own per-page OpenSSL calls instead of the
// program's kept contexts (storage/page_crypto.h), and SQLCipher with its page HMAC turned off (a
// different file format, never used by the program) to show what the fixed page format costs; and
// the program's own bulk path (Database::replace_all_data) and the list read of the per-case
// commands (list_cases, then get_events_for_case per case).
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "storage/database.h"
#include "storage/page_crypto.h"
#include "support/bench_rows.h"
#include "support/plain_sqlite.h"

namespace {

using orvalin::bench::append_bench_row;
using orvalin::bench::format_fixed;
using orvalin::bench::median;
using orvalin::bench::time_ms;
using orvalin::storage::Database;
using orvalin::storage::MasterKey;
namespace fs = std::filesystem;

constexpr int kCases = 2'000;
constexpr int kEventsPerCase = 50;
constexpr int kPointReads = 10'000;
constexpr int kRepetitions = 5;
constexpr int kColdRounds = 3;  // cold reads of each engine in turn, in every repetition
constexpr double kGoalRatio = 1.5;

struct Row {
    std::string id, key, stamp;  // id, case_id (events) or created_at (cases), recorded_at (events)
    nlohmann::json record;
    std::string data;
};

struct Workload {
    std::vector<Row> cases;
    std::vector<Row> events;
    std::vector<std::string> point_ids;
};

std::string stamp_at(int minutes) {
    char text[40];
    const int day = minutes / (24 * 60);
    std::snprintf(text, sizeof text, "20%02d-%02d-%02dT%02d:%02d:00.000Z", 18 + day / 336, 1 + (day / 28) % 12,
                  1 + day % 28, (minutes / 60) % 24, minutes % 60);
    return text;
}

// Events are recorded over the years in every case in turn, so a case's events lie spread over the
// table as they do in a practice's file.
const Workload& workload() {
    static const Workload w = [] {
        Workload out;
        std::mt19937_64 gen(19);
        const auto token = [&] {
            static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
            std::string s;
            for (int i = 0; i < 9; ++i) s += kChars[gen() % 36];
            return s;
        };
        for (int c = 0; c < kCases; ++c) {
            Row row;
            row.id = "case_" + token();
            row.key = stamp_at(c * 300);
            row.record = {{"id", row.id},
                          {"createdAt", row.key},
                          {"caseNumber", "עת\"מ " + std::to_string(10000 + c) + "-05-24"},
                          {"title", "עתירה מנהלית נגד רשות מקומית מספר " + std::to_string(c)},
                          {"court", "בית המשפט המחוזי בירושלים בשבתו כבית משפט לעניינים מנהליים"},
                          {"parties", {{{"id", "p1"}, {"name", "העותר"}, {"role", "petitioner"}},
                                       {{"id", "p2"}, {"name", "המשיבה"}, {"role", "respondent"}}}}};
            row.data = row.record.dump();
            out.cases.push_back(std::move(row));
        }
        for (int i = 0; i < kCases * kEventsPerCase; ++i) {
            const Row& owner = out.cases[static_cast<std::size_t>(i % kCases)];
            Row row;
            row.id = "evt_" + token() + "_" + token();
            row.key = owner.id;
            row.stamp = stamp_at(kCases * 300 + i * 7);
            row.record = {{"id", row.id},
                          {"caseId", row.key},
                          {"recordedAt", row.stamp},
                          {"type", "COURT_DIRECTIVE"},
                          {"status", "active"},
                          {"payload",
                           {{"text", "בית המשפט הורה למשיבים להגיש תגובה מקדמית לעתירה בתוך 30 ימים"},
                            {"dueDate", "2026-03-15"},
                            {"parties", nlohmann::json::array({"p2"})},
                            {"days", i % 60}}}};
            row.data = row.record.dump();
            out.events.push_back(std::move(row));
        }
        for (int i = 0; i < kPointReads; ++i) out.point_ids.push_back(out.events[gen() % out.events.size()].id);
        return out;
    }();
    return w;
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

const Engine& plain_engine() {
    static const Engine engine = [] {
        const plain_sqlite_api* p = plain_sqlite();
        return Engine{p->exec,     p->prepare_v2, p->bind_text,   p->step,
                      p->reset,    p->finalize,   p->column_text, p->column_bytes};
    }();
    return engine;
}

void must(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

struct Prepared {
    const Engine& e;
    sqlite3_stmt* st = nullptr;
    Prepared(const Engine& engine, sqlite3* db, const char* sql) : e(engine) {
        must(e.prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK, sql);
    }
    ~Prepared() { e.finalize(st); }
    void bind(int i, const std::string& s) const {
        e.bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
};

void insert_all(const Engine& e, sqlite3* db) {
    must(e.exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr) == SQLITE_OK, "begin");
    {
        Prepared cases(e, db, "INSERT INTO cases (id, created_at, data) VALUES (?1, ?2, ?3)");
        for (const auto& row : workload().cases) {
            cases.bind(1, row.id);
            cases.bind(2, row.key);
            cases.bind(3, row.data);
            must(e.step(cases.st) == SQLITE_DONE, "insert case");
            e.reset(cases.st);
        }
        Prepared events(e, db, "INSERT INTO events (id, case_id, recorded_at, data) VALUES (?1, ?2, ?3, ?4)");
        for (const auto& row : workload().events) {
            events.bind(1, row.id);
            events.bind(2, row.key);
            events.bind(3, row.stamp);
            events.bind(4, row.data);
            must(e.step(events.st) == SQLITE_DONE, "insert event");
            e.reset(events.st);
        }
    }
    must(e.exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
}

std::size_t point_reads(const Engine& e, sqlite3* db) {
    Prepared read(e, db, "SELECT data FROM events WHERE id = ?1");
    std::size_t bytes = 0;
    for (const auto& id : workload().point_ids) {
        read.bind(1, id);
        must(e.step(read.st) == SQLITE_ROW, "point read");
        bytes += static_cast<std::size_t>(e.column_bytes(read.st, 0));
        e.reset(read.st);
    }
    return bytes;
}

std::size_t list_query(const Engine& e, sqlite3* db) {
    std::size_t bytes = 0;
    std::size_t rows = 0;
    for (const char* sql : {"SELECT data FROM cases ORDER BY created_at DESC",
                            "SELECT data FROM events ORDER BY case_id"}) {
        Prepared read(e, db, sql);
        while (e.step(read.st) == SQLITE_ROW) {
            bytes += static_cast<std::size_t>(e.column_bytes(read.st, 0));
            e.column_text(read.st, 0);
            ++rows;
        }
    }
    must(rows == workload().cases.size() + workload().events.size(), "list query row count");
    return bytes;
}

fs::path bench_root() {
    static const fs::path root = fs::temp_directory_path() / ("orvalin-storage-bench-" + std::to_string(::getpid()));
    return root;
}

fs::path fresh_dir(const std::string& name) {
    const fs::path dir = bench_root() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

MasterKey bench_key() {
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
    return MasterKey(bytes);
}

enum class Kind { sqlcipher, plain, sqlcipher_without_hmac, sqlcipher_engine_crypto };

// A connection set like the program's. SQLCipher: Database itself. Plain: the same pragmas by hand.
// SQLCipher without the page HMAC: keyed like the program, then `cipher_use_hmac` off (comparison only).
class Connection {
public:
    Connection(Kind kind, const fs::path& path, bool fresh = false) : kind_(kind) {
        if (kind == Kind::sqlcipher) {
            auto db = Database::open_with_key(path, bench_key());
            if (!db) throw std::runtime_error(db.error().message());
            database_.emplace(std::move(*db));
            return;
        }
        const std::string settings = std::string("PRAGMA journal_mode='WAL'; PRAGMA synchronous='FULL'; ") +
                                     "PRAGMA foreign_keys='ON'; " + orvalin::storage::kConnectionTuning + ";";
        if (kind == Kind::plain) {
            const plain_sqlite_api* p = plain_sqlite();
            must(p->open_v2(path.c_str(), &raw_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK,
                 "open plain");
        } else {
            must(sqlite3_open_v2(path.c_str(), &raw_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr) == SQLITE_OK,
                 "open sqlcipher");
            const bool without_hmac = kind == Kind::sqlcipher_without_hmac;
            orvalin::storage::use_page_crypto(without_hmac ? orvalin::storage::PageCrypto::kept_contexts
                                                           : orvalin::storage::PageCrypto::engine_default);
            std::string key = "PRAGMA key = \"x'" + bench_key().to_hex() + "'\";";
            if (without_hmac) key += " PRAGMA cipher_use_hmac = OFF;";
            must(sqlite3_exec(raw_, key.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, "key");
            orvalin::storage::use_page_crypto(orvalin::storage::PageCrypto::kept_contexts);
        }
        must(engine().exec(raw_, settings.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, "settings");
        // A new file gets the program's schema, every version in turn, triggers included.
        for (int version = 1; fresh && version <= orvalin::storage::kSchemaVersion; ++version) {
            must(engine().exec(raw_, orvalin::storage::schema_batch(version), nullptr, nullptr, nullptr) == SQLITE_OK,
                 "schema");
        }
    }
    ~Connection() {
        if (raw_ == nullptr) return;
        if (kind_ == Kind::plain) {
            plain_sqlite()->close_v2(raw_);
        } else {
            sqlite3_close_v2(raw_);
        }
    }
    const Engine& engine() const { return kind_ == Kind::plain ? plain_engine() : kSqlcipher; }

    template <class F>
    auto with(F&& body) {
        if (database_) {
            auto conn = database_->lock();
            return body(engine(), conn.get());
        }
        return body(engine(), raw_);
    }

private:
    Kind kind_;
    std::optional<Database> database_;
    sqlite3* raw_ = nullptr;
};

const char* name_of(Kind kind) {
    switch (kind) {
        case Kind::sqlcipher: return "sqlcipher";
        case Kind::plain: return "plain";
        case Kind::sqlcipher_without_hmac: return "sqlcipher-no-hmac";
        case Kind::sqlcipher_engine_crypto: return "sqlcipher-engine-crypto";
    }
    return "?";
}

using Times = std::map<std::string, std::vector<double>>;

// Times body() into times[key] (wall clock) and times[key + " cpu"] (this thread's processor time).
// A cold read with the file in the system's cache waits for nothing but the processor, so on an
// idle machine the two agree; on a loaded one the processor time still shows the work alone.
template <class F>
void timed(Times& times, const std::string& key, F&& body) {
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    times[key].push_back(time_ms(body));
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    times[key + " cpu"].push_back(static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
                                  static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6);
}

// Pages the connection has read from the file and, for SQLCipher, checked and decrypted.
int pages_read(sqlite3* db) {
    int current = 0;
    int highwater = 0;
    must(sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &current, &highwater, 0) == SQLITE_OK, "db_status");
    return current;
}

// What the page format costs alone: HMAC-SHA512 over the ciphertext, IV and page number, then
// AES-256-CBC decryption, of `pages` pages of the file (4,096 bytes each, 80 of them reserved for
// the IV and the HMAC), with one kept context of each as the program's connections keep them.
double page_crypto_alone_ms(const fs::path& file, int pages) {
    constexpr int kPage = 4096;
    constexpr int kReserve = 80;
    constexpr int kIv = 16;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(pages) * kPage);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    must(fd >= 0, "open the file");
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    must(got == static_cast<ssize_t>(bytes.size()), "read the file's pages");
    const std::array<unsigned char, 64> key{};  // the bytes' values do not change the cost
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* mac = EVP_MAC_CTX_new(hmac);
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA512"), 0),
                           OSSL_PARAM_construct_end()};
    must(hmac != nullptr && mac != nullptr && aes != nullptr && cipher != nullptr &&
             EVP_MAC_init(mac, key.data(), key.size(), params) == 1,
         "page crypto set-up");
    std::array<unsigned char, kPage> plain{};
    std::array<unsigned char, 64> tag{};
    const double ms = time_ms([&] {
        for (int p = 0; p < pages; ++p) {
            unsigned char* page = bytes.data() + static_cast<std::size_t>(p) * kPage;
            const std::uint32_t number = static_cast<std::uint32_t>(p + 1);
            std::size_t written = 0;
            int first = 0;
            int last = 0;
            must(EVP_MAC_init(mac, nullptr, 0, nullptr) == 1 &&
                     EVP_MAC_update(mac, page, kPage - kReserve + kIv) == 1 &&
                     EVP_MAC_update(mac, reinterpret_cast<const unsigned char*>(&number), sizeof number) == 1 &&
                     EVP_MAC_final(mac, tag.data(), &written, tag.size()) == 1 &&
                     EVP_CipherInit_ex2(cipher, aes, key.data(), page + kPage - kReserve, 0, nullptr) == 1 &&
                     EVP_CIPHER_CTX_set_padding(cipher, 0) == 1 &&
                     EVP_CipherUpdate(cipher, plain.data(), &first, page, kPage - kReserve) == 1 &&
                     EVP_CipherFinal_ex(cipher, plain.data() + first, &last) == 1,
                 "page crypto");
        }
    });
    EVP_CIPHER_CTX_free(cipher);
    EVP_CIPHER_free(aes);
    EVP_MAC_CTX_free(mac);
    EVP_MAC_free(hmac);
    return ms;
}

// The program's own paths, SQLCipher only: the bulk replace and today's per-case list read.
void program_paths(Times& times) {
    std::vector<nlohmann::json> cases, events;
    for (const auto& row : workload().cases) cases.push_back(row.record);
    for (const auto& row : workload().events) events.push_back(row.record);
    const fs::path dir = fresh_dir("program");
    auto db = Database::open_with_key(dir / "orvalin.db", bench_key());
    if (!db) throw std::runtime_error(db.error().message());
    times["program replace_all_data"].push_back(time_ms([&] { must(db->replace_all_data(cases, events).has_value(), "replace"); }));
    times["program list_cases + get_events_for_case x 2,000"].push_back(time_ms([&] {
        auto listed = db->list_cases();
        must(listed.has_value(), "list_cases");
        std::size_t n = 0;
        for (const auto& record : *listed) {
            auto case_events = db->get_events_for_case(record.at("id").get<std::string>());
            must(case_events.has_value(), "get_events_for_case");
            n += case_events->size();
        }
        must(n == events.size(), "every event listed");
    }));
}

}  // namespace

int main() {
    std::printf("plain SQLite %s, SQLCipher on SQLite %s; %d cases x %d events, %d repetitions\n",
                plain_sqlite()->libversion(), sqlite3_libversion(), kCases, kEventsPerCase, kRepetitions);
    std::printf("connection tuning: %s\n", orvalin::storage::kConnectionTuning);
    (void)workload();
    Times times;
    std::map<std::string, int> pages_of;  // pages a cold read of SQLCipher reads, by measure
    const Kind kinds[] = {Kind::sqlcipher, Kind::plain, Kind::sqlcipher_without_hmac, Kind::sqlcipher_engine_crypto};
    try {
        for (int rep = 0; rep < kRepetitions; ++rep) {
            std::map<Kind, fs::path> files;
            for (int k = 0; k < 4; ++k) {
                // Alternate which engine goes first, so a busy moment of the machine hits both alike.
                const Kind kind = kinds[(k + rep) % 4];
                const std::string name = name_of(kind);
                files[kind] = fresh_dir(name) / "orvalin.db";
                times["insert/" + name].push_back(time_ms([&] {
                    Connection c(kind, files[kind], true);
                    c.with(insert_all);
                }));
            }
            // The cold reads of the engines follow one another closely, in turn, so that the load of
            // the moment weighs on each alike.
            for (int round = 0; round < kColdRounds; ++round) {
                for (int k = 0; k < 4; ++k) {
                    const Kind kind = kinds[(k + round + rep) % 4];
                    const std::string name = name_of(kind);
                    const fs::path& file = files[kind];
                    timed(times, "connection set-up/" + name, [&] { Connection c(kind, file); });
                    for (const auto& [measure, read] :
                         {std::pair{"point read", &point_reads}, std::pair{"list query", &list_query}}) {
                        int pages = 0;
                        timed(times, std::string(measure) + "/" + name, [&] {
                            Connection c(kind, file);
                            c.with([&](const Engine& e, sqlite3* db) {
                                read(e, db);
                                if (kind == Kind::sqlcipher) pages = pages_read(db);
                                return 0;
                            });
                        });
                        if (kind == Kind::sqlcipher && round == 0) {
                            pages_of[measure] = pages;
                            times[std::string(measure) + "/page crypto alone"].push_back(
                                page_crypto_alone_ms(file, pages));
                        }
                    }
                }
            }
            for (const auto& [kind, file] : files) {
                // The program keeps its one connection for its whole run: the list read again.
                Connection c(kind, file);
                c.with(list_query);
                times["list query again/" + std::string(name_of(kind))].push_back(time_ms([&] { c.with(list_query); }));
            }
            for (const auto& [kind, file] : files) fs::remove_all(file.parent_path());
            program_paths(times);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "storage benchmark failed: %s\n", e.what());
        fs::remove_all(bench_root());
        return 1;
    }
    fs::remove_all(bench_root());

    std::printf("\n%-16s %14s %14s %10s | %16s %10s | %20s %10s\n", "measure", "SQLCipher", "plain SQLite", "ratio",
                "engine's crypto", "ratio", "SQLCipher, no HMAC", "ratio");
    for (const char* measure : {"insert", "point read", "list query", "list query again"}) {
        const std::string m = measure;
        const double cipher = median(times[m + "/sqlcipher"]);
        const double plain = median(times[m + "/plain"]);
        const double no_hmac = median(times[m + "/sqlcipher-no-hmac"]);
        const double engine_crypto = median(times[m + "/sqlcipher-engine-crypto"]);
        const double ratio = cipher / plain;
        std::printf("%-16s %11.1f ms %11.1f ms %9.2fx | %13.1f ms %9.2fx | %17.1f ms %9.2fx\n", measure, cipher, plain,
                    ratio, engine_crypto, engine_crypto / plain, no_hmac, no_hmac / plain);
        const std::string label = m == "insert"             ? m
                                  : m == "list query again" ? "list query again (warm connection)"
                                                            : "cold " + m;
        append_bench_row("storage", "SQLCipher / plain SQLite, " + label + " (" + std::to_string(kCases) + " cases x " +
                                        std::to_string(kEventsPerCase) + " events; " + format_fixed(cipher, 0, " ms") +
                                        " / " + format_fixed(plain, 0, " ms") + ")",
                         format_fixed(ratio, 2, "x"), "<= 1.5x", ratio <= kGoalRatio);
    }
    for (const char* measure : {"point read", "list query"}) {
        const std::string m = measure;
        const double cipher = median(times[m + "/sqlcipher cpu"]);
        const double plain = median(times[m + "/plain cpu"]);
        std::printf("cold %s, processor time: SQLCipher %.1f ms, plain %.1f ms, %.2fx\n", measure, cipher, plain,
                    cipher / plain);
        append_bench_row("storage", "SQLCipher / plain SQLite, cold " + m + ", processor time (" +
                                        format_fixed(cipher, 0, " ms") + " / " + format_fixed(plain, 0, " ms") + ")",
                         format_fixed(cipher / plain, 2, "x"), "report", std::nullopt);
    }
    std::printf("connection set-up (open, key, key derivation, settings, schema check): SQLCipher %.2f ms, plain "
                "%.2f ms (processor time)\n",
                median(times["connection set-up/sqlcipher cpu"]), median(times["connection set-up/plain cpu"]));
    for (const char* measure : {"point read", "list query"}) {
        const std::string m = measure;
        const double alone = median(times[m + "/page crypto alone"]);
        const double plain = median(times[m + "/plain"]);
        const double cipher = median(times[m + "/sqlcipher"]);
        std::printf("cold %s: %d pages read, checked and decrypted; their HMAC-SHA512 + AES-256-CBC alone %.1f ms "
                    "(%.1f us a page) = %.2fx of the plain read, of the %.2fx SQLCipher takes over it\n",
                    measure, pages_of[m], alone, 1000 * alone / std::max(1, pages_of[m]), alone / plain,
                    (cipher - plain) / plain);
        append_bench_row("storage",
                         "SQLCipher cold " + m + ": page HMAC + decryption alone of the " +
                             std::to_string(pages_of[m]) + " pages it reads, over the plain read (" +
                             format_fixed(alone, 0, " ms") + " / " + format_fixed(plain, 0, " ms") + ")",
                         format_fixed(alone / plain, 2, "x"), "report", std::nullopt);
    }
    for (const char* measure : {"program replace_all_data", "program list_cases + get_events_for_case x 2,000"}) {
        std::printf("%-52s %10.1f ms (SQLCipher, median)\n", measure, median(times[measure]));
    }
    return 0;
}
