/*
 * Exercises the encrypted case database against real SQLCipher files in temporary folders: opening
 * and keys, the file format, schema migrations, transactions and locking. Most tests build or
 * damage a file, open it through Database, then compare rows, schema text, error kinds and exact
 * messages. A second, plain SQLite connection writes fixtures and reads results back, so that the
 * expected values do not depend on the code under test. Block scopes carry meaning here: a
 * connection or Database that goes out of scope is closed before the same file is opened again or
 * read as bytes.
 */
#include "storage/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "storage/key_store_memory.h"
#include "support/test_files.h"

namespace {

using namespace orvalin::storage;
using orvalin::testing::TempFolder;
namespace fs = std::filesystem;

// The open must return exactly this text for a wrong key as well as for a foreign or damaged file,
// because the two cannot be told apart from the file; the comparison is byte for byte.
const std::string kDecryptFailed = "פענוח מסד הנתונים נכשל - ייתכן שמפתח ההצפנה שגוי או שהקובץ פגום.";

// Gives a repeatable key for a seed, with each byte taken modulo 256: seed 1 starts 32, 39, 46 and
// seed 2 starts 63, 70, 77. Since 31 is odd, two different seeds differ in their first byte, so
// key_from(2) is certain to be wrong for a file made with key_from(1).
MasterKey key_from(std::uint8_t seed) {
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(seed * 31 + i * 7 + 1);
    return MasterKey(bytes);
}

// A connection opened the way any SQLCipher 4 client would, with the raw key written as the pragma's
// quoted literal; used to build fixtures and to look at files independently of Database.
class RawConnection {
public:
    RawConnection(const fs::path& path, const MasterKey& key) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        exec("PRAGMA key = \"x'" + key.to_hex() + "'\"");
    }
    // Closing fails while a statement on the connection is unfinalized, which is why query()
    // finalizes its own before it returns.
    ~RawConnection() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }
    int exec(const std::string& sql) const { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    std::string text(const std::string& sql) const { return query(db_, sql); }
    // Turns a result into one comparable string: columns joined by "|", rows by a line break, SQL
    // NULL written as NULL, so two rows can read "1|NULL" and "2|x". A statement that does not
    // compile gives "<error>", which keeps it apart from a result without rows, the empty string.
    // Only the first statement of the SQL is run.
    static std::string query(sqlite3* db, const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return "<error>";
        std::string out;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (!out.empty()) out += "\n";
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (c > 0) out += "|";
                // The engine converts numbers to text here, so counts are compared as strings such
                // as "2". The pointer is valid only until the next step or the finalize, hence the
                // copy into the result at once.
                const auto* t = sqlite3_column_text(stmt, c);
                out += t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
            }
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Maps each file name in the folder to its full content. Comparing two snapshots catches a changed
// byte and also a file that appeared or vanished, such as a journal or WAL file beside the
// database. It does not descend into subfolders.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        files[entry.path().filename().string()] = content.str();
    }
    return files;
}

// Lists objects by kind and name and leaves out their SQL text, since a table extended by ALTER
// TABLE and one created whole can have different text for the same columns. Sorting makes the
// order of creation irrelevant. Column differences do not show here; columns_of() is for those.
std::string schema_of(sqlite3* db) {
    return RawConnection::query(db, "SELECT type, name, tbl_name FROM sqlite_master ORDER BY type, name");
}

// Gives one line per column as name, type, not-null flag, default and position in the primary key,
// in table order. The default is the source text of the expression, so its quotes stay: the tags
// column reads "tags|TEXT|1|'[]'|0". The word notnull is an SQL keyword and has to be quoted to be
// read as a column.
std::string columns_of(sqlite3* db, const std::string& table) {
    return RawConnection::query(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table +
                                        "') ORDER BY cid");
}

// Version 1 and 2 as an earlier build of the program left them, written here on their own so that a
// change to the migrations in the code shows up against them.
const char* kFixtureV1 =
    "CREATE TABLE cases (id TEXT PRIMARY KEY NOT NULL, created_at TEXT NOT NULL, data TEXT NOT NULL);"
    "CREATE INDEX idx_cases_created_at ON cases(created_at);"
    "CREATE TABLE events (id TEXT PRIMARY KEY NOT NULL, case_id TEXT NOT NULL, recorded_at TEXT NOT NULL, "
    "data TEXT NOT NULL);"
    "CREATE INDEX idx_events_case_id ON events(case_id);"
    "CREATE INDEX idx_events_recorded_at ON events(recorded_at);"
    "INSERT INTO cases VALUES ('c1', '2026-01-01T00:00:00.000Z', '{\"id\":\"c1\",\"title\":\"עתירה\"}');"
    "INSERT INTO events VALUES ('e1', 'c1', '2026-01-02T00:00:00.000Z', '{\"id\":\"e1\"}');"
    "PRAGMA user_version = 1;";
// Runs on top of kFixtureV1 and moves the version from 1 to 2 itself. The inserted document names
// no tags, so its row holds the column default '[]', which the migration test reads back later.
const char* kFixtureV2 =
    "CREATE TABLE documents (id TEXT PRIMARY KEY NOT NULL, case_id TEXT NOT NULL, original_filename TEXT NOT NULL, "
    "title TEXT NOT NULL, doc_type TEXT NOT NULL, document_date TEXT, description TEXT, "
    "tags TEXT NOT NULL DEFAULT '[]', mime_type TEXT NOT NULL, size_bytes INTEGER NOT NULL, "
    "checksum_sha256 TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
    "CREATE INDEX idx_documents_case_id ON documents(case_id);"
    "CREATE INDEX idx_documents_checksum ON documents(checksum_sha256);"
    "CREATE TABLE document_associations (id TEXT PRIMARY KEY NOT NULL, "
    "document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE, kind TEXT NOT NULL, "
    "target_id TEXT NOT NULL);"
    "CREATE INDEX idx_doc_assoc_document_id ON document_associations(document_id);"
    "CREATE INDEX idx_doc_assoc_target ON document_associations(kind, target_id);"
    "INSERT INTO documents (id, case_id, original_filename, title, doc_type, mime_type, size_bytes, checksum_sha256, "
    "created_at, updated_at) VALUES ('d1', 'c1', 'a.pdf', 'כתב עתירה', 'petition', 'application/pdf', 10, 'ab', "
    "'2026-01-03T00:00:00.000Z', '2026-01-03T00:00:00.000Z');"
    "PRAGMA user_version = 2;";
// Runs after the other two fixtures. The document already present gets NULL in the added column,
// and the second case makes the expected cache count at this version 2, where versions 1 and 2
// have 1.
const char* kFixtureV3 =
    "ALTER TABLE documents ADD COLUMN search_text TEXT;"
    "INSERT INTO cases VALUES ('c2', '2026-01-05T00:00:00.000Z', '{\"id\":\"c2\"}');"
    "PRAGMA user_version = 3;";

int user_version(sqlite3* db) { return std::stoi(RawConnection::query(db, "PRAGMA user_version")); }

// The search_text column stands last because ALTER TABLE appends. A new file and a migrated one
// are both held to this same order.
const std::string kDocumentColumns =
    "id|TEXT|1|NULL|1\ncase_id|TEXT|1|NULL|0\noriginal_filename|TEXT|1|NULL|0\ntitle|TEXT|1|NULL|0\n"
    "doc_type|TEXT|1|NULL|0\ndocument_date|TEXT|0|NULL|0\ndescription|TEXT|0|NULL|0\ntags|TEXT|1|'[]'|0\n"
    "mime_type|TEXT|1|NULL|0\nsize_bytes|INTEGER|1|NULL|0\nchecksum_sha256|TEXT|1|NULL|0\n"
    "created_at|TEXT|1|NULL|0\nupdated_at|TEXT|1|NULL|0\nsearch_text|TEXT|0|NULL|0";

// Neither folder level exists beforehand, so the open has to create both, then make one key, store
// it once and build the whole schema from nothing.
TEST(Database, FirstStartCreatesDirectoryKeyAndVersion4File) {
    TempFolder dir;
    const fs::path data = dir.path() / "Roaming" / "local.orvalin.desktop";
    MemoryKeyStore store;
    auto db = Database::open(data, store);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    EXPECT_EQ(store.writes, 1);
    ASSERT_TRUE(fs::exists(data / "orvalin.db"));

    auto conn = db->lock();
    EXPECT_EQ(user_version(conn.get()), 4);
    // Compared with the same constant as the migrated files, so that a new installation and an
    // upgraded one cannot drift apart.
    EXPECT_EQ(columns_of(conn.get(), "documents"), kDocumentColumns);
    EXPECT_EQ(columns_of(conn.get(), "case_list_cache"),
              "case_id|TEXT|1|NULL|1\nrevision|INTEGER|1|NULL|0\nstamp|TEXT|0|NULL|0\nsummary|TEXT|0|NULL|0");
    EXPECT_EQ(columns_of(conn.get(), "cases"), "id|TEXT|1|NULL|1\ncreated_at|TEXT|1|NULL|0\ndata|TEXT|1|NULL|0");
    EXPECT_EQ(columns_of(conn.get(), "events"),
              "id|TEXT|1|NULL|1\ncase_id|TEXT|1|NULL|0\nrecorded_at|TEXT|1|NULL|0\ndata|TEXT|1|NULL|0");
    EXPECT_EQ(columns_of(conn.get(), "document_associations"),
              "id|TEXT|1|NULL|1\ndocument_id|TEXT|1|NULL|0\nkind|TEXT|1|NULL|0\ntarget_id|TEXT|1|NULL|0");
    // The column names table, from and to are SQL keywords, hence the quotes. The result states
    // that document_associations.document_id points at documents.id with cascading delete.
    EXPECT_EQ(RawConnection::query(conn.get(), "SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                               "pragma_foreign_key_list('document_associations')"),
              "documents|document_id|id|CASCADE");
    // Indexes that SQLite makes by itself for the text primary keys have no SQL text; the
    // condition drops them and leaves the seven declared ones.
    EXPECT_EQ(RawConnection::query(conn.get(), "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                                               "NULL ORDER BY name"),
              "idx_cases_created_at\nidx_doc_assoc_document_id\nidx_doc_assoc_target\nidx_documents_case_id\n"
              "idx_documents_checksum\nidx_events_case_id\nidx_events_recorded_at");
    // The connection settings of every open.
    EXPECT_EQ(RawConnection::query(conn.get(), "PRAGMA journal_mode"), "wal");
    // The value 2 is FULL: the WAL is synced at each commit, so that a committed transaction
    // outlasts a power loss.
    EXPECT_EQ(RawConnection::query(conn.get(), "PRAGMA synchronous"), "2");
    // SQLite keeps this setting per connection and not in the file. Each open has to turn it on
    // again, or the cascade from documents to their associations would silently not happen.
    EXPECT_EQ(RawConnection::query(conn.get(), "PRAGMA foreign_keys"), "1");
    // A page cache that holds a practice's file: a page read again is not decrypted again.
    EXPECT_EQ(RawConnection::query(conn.get(), "PRAGMA cache_size"), "-65536");
}

// Both opens share one key store. The write count staying at 1 shows that the second open used the
// stored key and made no new one, which could not have read the first one's file.
TEST(Database, LaterStartReadsTheSameKeyAndData) {
    TempFolder dir;
    MemoryKeyStore store;
    {
        // The lock guard is declared after the Database and so is destroyed before it; the block
        // ends with the database closed, and the second open starts from the file alone.
        auto db = Database::open(dir.path(), store);
        ASSERT_TRUE(db.has_value()) << db.error().message();
        auto conn = db->lock();
        ASSERT_EQ(execute(conn.get(), "INSERT INTO cases VALUES ('c1', 't', '{}')"), Result<void>());
    }
    auto db = Database::open(dir.path(), store);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(db->with_connection([](sqlite3* c) { return RawConnection::query(c, "SELECT id FROM cases"); }), "c1");
}

// A database whose key is gone must not be given a new one: that key could not decrypt the file
// and would only hide the loss. The test demands the specific error kind, no write to the key
// store and a folder that is unchanged byte for byte.
TEST(Database, FileWithoutKeyIsRefusedAndLeftAlone) {
    TempFolder dir;
    {
        MemoryKeyStore store;
        ASSERT_TRUE(Database::open(dir.path(), store).has_value());
    }
    // Taken once the temporary Database of the block above is gone, so that its closing does not
    // count as a change.
    const auto before = snapshot(dir.path());
    MemoryKeyStore empty;
    auto db = Database::open(dir.path(), empty);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().kind(), ErrorKind::KeyMissingButDatabaseExists);
    EXPECT_EQ(empty.writes, 0);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// A store that fails to answer is a different case from a store without a key. The open must stop
// with the store's kind of error and must not create a database file.
TEST(Database, KeyStoreErrorsPassUnchanged) {
    TempFolder dir;
    MemoryKeyStore store;
    store.read_failure = "Couldn't access platform secure storage: locked";
    auto db = Database::open(dir.path(), store);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().kind(), ErrorKind::KeyStoreError);
    EXPECT_FALSE(fs::exists(dir.path() / "orvalin.db"));
}

TEST(Database, DataDirectoryThatCannotBeCreatedIsAnIoError) {
    TempFolder dir;
    std::ofstream(dir.path() / "plain-file") << "x";
    MemoryKeyStore store;
    // A regular file stands in the middle of the path, so creating the folder below it fails with
    // ENOTDIR, which is error 20 on Linux and the number expected at the end of the message.
    auto db = Database::open(dir.path() / "plain-file" / "data", store);
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().kind(), ErrorKind::Io);
    EXPECT_TRUE(db.error().message().starts_with("יצירת תיקיית נתונים נכשלה: ")) << db.error().message();
    EXPECT_TRUE(db.error().message().ends_with("(os error 20)")) << db.error().message();
    // The folder is dealt with first: when that fails, the key store has not been asked at all.
    EXPECT_EQ(store.reads, 0);
}

TEST(DatabaseFile, IsSqlcipher4WithRawKey) {
    TempFolder dir;
    const fs::path path = dir.path() / "orvalin.db";
    const MasterKey key = key_from(1);
    {
        auto db = Database::open_with_key(path, key);
        ASSERT_TRUE(db.has_value()) << db.error().message();
        auto conn = db->lock();
        ASSERT_EQ(execute(conn.get(), "INSERT INTO cases VALUES ('c1', 't', 'secret-marker-text')"), Result<void>());
    }
    // Read after the block has ended. In WAL mode a committed row can stay in the separate WAL
    // file until a checkpoint, which closing the last connection performs, so searching the main
    // file earlier could miss the row.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 4096u);
    // The explicit length 16 keeps the terminating zero in the comparison, since the plain SQLite
    // header is 15 characters and a zero byte. SQLCipher has its random salt in those bytes
    // instead.
    EXPECT_NE(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(bytes.find("secret-marker-text"), std::string::npos);
    // The schema is stored in the file as SQL text, so this checks that table definitions are
    // encrypted along with the rows.
    EXPECT_EQ(bytes.find("CREATE TABLE"), std::string::npos);

    // Any SQLCipher 4 client opens it with the raw key in its quoted-literal form and the defaults.
    RawConnection raw(path, key);
    EXPECT_EQ(raw.text("SELECT data FROM cases"), "secret-marker-text");
    EXPECT_TRUE(raw.text("PRAGMA cipher_version").starts_with("4."));
    EXPECT_EQ(raw.text("PRAGMA cipher_page_size"), "4096");
    EXPECT_EQ(raw.text("PRAGMA cipher_hmac_algorithm"), "HMAC_SHA512");
    EXPECT_EQ(raw.text("PRAGMA cipher_kdf_algorithm"), "PBKDF2_HMAC_SHA512");
    // A separate connection is needed because the compatibility setting has to follow the key and
    // come before the first page is read; the connection above has already read pages.
    RawConnection compat(path, key);
    EXPECT_EQ(compat.exec("PRAGMA cipher_compatibility = 4"), SQLITE_OK);
    EXPECT_EQ(compat.text("SELECT count(*) FROM cases"), "1");
}

// A file written by an earlier build (December 2026: schema 3, three cases of four events, one voided,
// a document with an association and extracted text), committed as it was left. Every later build
// must read it as it is and keep writing to it.
TEST(DatabaseFile, FileWrittenByAnEarlierBuildOpensReadsAndTakesWrites) {
    // The test needs the source folder from the environment to find the fixture, and fails,
    // instead of being skipped, when the variable is unset.
    const char* source = std::getenv("ORVALIN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    TempFolder dir;
    const fs::path path = dir.path() / "orvalin.db";
    // Works on a copy, because opening migrates the file and the test adds an event; the committed
    // fixture has to stay as it is for the next run.
    fs::copy_file(fs::path(source) / "tests/storage/fixtures/schema3-written-2026-12.db", path);
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    // These are the bytes the fixture was encrypted with: 160, 163, 166 and so on, modulo 256.
    // Changing the formula makes the file unreadable.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i * 3);
    const MasterKey key(bytes);

    // The first pass migrates the file, reads it and adds one event. The second opens the result
    // again, so case_fixture_2 has 4 events in the first pass and 5 in the second, while all other
    // expectations stay the same.
    for (int open = 0; open < 2; ++open) {
        auto db = Database::open_with_key(path, key);
        ASSERT_TRUE(db.has_value()) << db.error().message();
        auto cases = db->list_cases();
        ASSERT_TRUE(cases.has_value()) << cases.error().message();
        ASSERT_EQ(cases->size(), 3u);
        EXPECT_EQ((*cases)[0].at("id"), "case_fixture_3");
        EXPECT_EQ((*cases)[2].at("title"), "עתירה מנהלית 1");
        auto events = db->get_events_for_case("case_fixture_2");
        ASSERT_TRUE(events.has_value()) << events.error().message();
        ASSERT_EQ(events->size(), open == 0 ? 4u : 5u);
        // Keyed by event id, so the check does not depend on the order of events. A missing id
        // yields an empty string and fails the comparison.
        std::map<std::string, std::string> status;
        for (const auto& e : *events) status[e.at("id")] = e.at("status");
        EXPECT_EQ(status["case_fixture_2_e3"], "voided");
        EXPECT_EQ(status["case_fixture_2_e4"], "active");
        auto document = db->get_document("doc_fixture_1");
        // Two layers are checked: the outer value says that the query worked, the inner one that a
        // document with this id was found.
        ASSERT_TRUE(document.has_value() && document->has_value());
        EXPECT_EQ((*document)->search_text, std::optional<std::string>("טקסט מחולץ מהמסמך"));
        auto associations = db->get_associations_for_document("doc_fixture_1");
        ASSERT_TRUE(associations.has_value());
        ASSERT_EQ(associations->size(), 1u);
        EXPECT_EQ((*associations)[0].target_id, "case_fixture_1_e2");
        if (open == 0) {
            const nlohmann::json added = {{"id", "case_fixture_2_e5"}, {"caseId", "case_fixture_2"},
                                          {"recordedAt", "2026-12-17T10:00:00.000Z"}, {"status", "active"}};
            ASSERT_TRUE(db->add_event(added).has_value());
        }
    }
    // What this build wrote is still a file of the same format for any SQLCipher 4 client.
    RawConnection compat(path, key);
    EXPECT_EQ(compat.exec("PRAGMA cipher_compatibility = 4"), SQLITE_OK);
    // Three cases of four events make 12, and the one event added in the first pass makes 13.
    EXPECT_EQ(compat.text("SELECT count(*) FROM events"), "13");
    EXPECT_EQ(compat.text("PRAGMA cipher_integrity_check"), "");
    EXPECT_EQ(compat.text("PRAGMA integrity_check"), "ok");
}

// Three kinds of unreadable file must give the same error kind and text, and must be left exactly
// as they were. The cases run in order on one path, each replacing what the one before left; the
// first uses the file just made with key 1.
TEST(DatabaseFile, WrongKeyOrForeignFileIsDecryptionFailedAndUnchanged) {
    TempFolder dir;
    const fs::path path = dir.path() / "orvalin.db";
    ASSERT_TRUE(Database::open_with_key(path, key_from(1)).has_value());

    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"wrong key", [] {}},
        {"plain SQLite file",
         [&] {
             // The encrypted file has to go first: SQLite would open it and then fail to create
             // the table in it.
             fs::remove(path);
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"random bytes",
         [&] {
             std::ofstream out(path, std::ios::binary | std::ios::trunc);
             // The fixed seed gives the same bytes on each run, so a failure can be repeated. The
             // 8192 bytes are two pages of 4096, which rules out a refusal merely for being too
             // short.
             std::mt19937 rng(7);
             for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(rng()));
         }},
    };
    for (const auto& c : cases) {
        c.prepare();
        // Taken after the preparation and before the open, so only what the failed open does to
        // the folder can make the two snapshots differ.
        const auto before = snapshot(dir.path());
        auto db = Database::open_with_key(path, key_from(2));
        ASSERT_FALSE(db.has_value()) << c.name;
        EXPECT_EQ(db.error().kind(), ErrorKind::DecryptionFailed) << c.name;
        EXPECT_EQ(db.error().message(), kDecryptFailed) << c.name;
        EXPECT_EQ(snapshot(dir.path()), before) << c.name;
    }
}

TEST(DatabaseFile, WithoutWalTheOpenGoesOnAndSaysSo) {
    std::ostringstream captured;
    auto* old = std::clog.rdbuf(captured.rdbuf());
    // An in-memory database cannot use WAL; the engine keeps the journal mode "memory" and reports
    // it, which gives a simple way to reach this path.
    auto db = Database::open_with_key(":memory:", key_from(3));
    // The old buffer goes back before the first assertion. A failing ASSERT returns from the test
    // at once and would leave the log stream pointing at a destroyed buffer.
    std::clog.rdbuf(old);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    EXPECT_NE(captured.str().find("WAL"), std::string::npos) << captured.str();
    EXPECT_NE(captured.str().find("memory"), std::string::npos) << captured.str();
    // The key never reaches a log line.
    EXPECT_EQ(captured.str().find(key_from(3).to_hex()), std::string::npos);
}

// Files left at each earlier version by the program's earlier builds all end at version 3, with the
// same schema as a new file and their rows intact.
TEST(Migrations, EveryEarlierVersionReachesVersion3) {
    TempFolder dir;
    const MasterKey key = key_from(4);
    std::string fresh_schema;
    {
        // The schema of a newly created file is the yardstick, so a new migration needs no list of
        // tables here, only the same outcome by both routes.
        auto db = Database::open_with_key(dir.path() / "fresh.db", key);
        ASSERT_TRUE(db.has_value());
        fresh_schema = db->with_connection([](sqlite3* c) { return schema_of(c); });
    }
    // The fixtures add up: version 2 is the first fixture followed by the second. Version 0 has no
    // cases, versions 1 and 2 have c1, and version 3 has c1 and c2.
    for (int version : {0, 1, 2, 3}) {
        const fs::path path = dir.path() / ("v" + std::to_string(version) + ".db");
        {
            RawConnection raw(path, key);
            // SQLite writes nothing to a new file until something is stored. Creating and dropping
            // a table leaves a real encrypted file at version 0 with no tables, instead of an
            // empty one.
            ASSERT_EQ(raw.exec("CREATE TABLE IF NOT EXISTS unrelated(x); DROP TABLE unrelated;"), SQLITE_OK);
            if (version >= 1) {
                ASSERT_EQ(raw.exec(kFixtureV1), SQLITE_OK);
            }
            if (version >= 2) {
                ASSERT_EQ(raw.exec(kFixtureV2), SQLITE_OK);
            }
            if (version >= 3) {
                ASSERT_EQ(raw.exec(kFixtureV3), SQLITE_OK);
            }
            ASSERT_EQ(user_version(raw.get()), version);
        }
        auto db = Database::open_with_key(path, key);
        ASSERT_TRUE(db.has_value()) << version << ": " << db.error().message();
        auto conn = db->lock();
        EXPECT_EQ(user_version(conn.get()), 4) << version;
        EXPECT_EQ(schema_of(conn.get()), fresh_schema) << version;
        EXPECT_EQ(columns_of(conn.get(), "documents"), kDocumentColumns) << version;
        // Every case present before the cache existed has its row, each with its own revision.
        EXPECT_EQ(RawConnection::query(conn.get(), "SELECT count(*), count(DISTINCT revision) FROM case_list_cache "
                                                   "JOIN cases ON cases.id = case_list_cache.case_id"),
                  version == 0 ? "0|0" : version == 3 ? "2|2" : "1|1")
            << version;
        if (version >= 1) {
            EXPECT_EQ(RawConnection::query(conn.get(), "SELECT data FROM cases WHERE id = 'c1'"),
                      "{\"id\":\"c1\",\"title\":\"עתירה\"}");
            EXPECT_EQ(RawConnection::query(conn.get(), "SELECT id FROM events"), "e1");
        }
        // The tags value comes from the column default in the fixture, and search_text is NULL
        // because the column was added to an existing row, whether by the fixture or by the
        // migration.
        if (version >= 2) {
            EXPECT_EQ(RawConnection::query(conn.get(), "SELECT title, tags, search_text FROM documents"),
                      "כתב עתירה|[]|NULL");
        }
    }
}

// The version number alone decides which steps run. The file has the tables of version 2 but is
// marked 4 or 7, and the open must succeed without adding the missing column or lowering the
// number.
TEST(Migrations, VersionFourOrHigherIsLeftAsItIs) {
    TempFolder dir;
    const MasterKey key = key_from(5);
    for (int version : {4, 7}) {
        const fs::path path = dir.path() / ("v" + std::to_string(version) + ".db");
        std::string schema_before;
        {
            RawConnection raw(path, key);
            ASSERT_EQ(raw.exec(std::string(kFixtureV1) + kFixtureV2 + "PRAGMA journal_mode=WAL;"), SQLITE_OK);
            // Overwrites the version 2 that the fixture has just set. The extra table stands for
            // something this build knows nothing about and must survive the open.
            ASSERT_EQ(raw.exec("CREATE TABLE later_feature(x); PRAGMA user_version = " + std::to_string(version)),
                      SQLITE_OK);
            schema_before = schema_of(raw.get());
        }
        auto db = Database::open_with_key(path, key);
        ASSERT_TRUE(db.has_value()) << db.error().message();
        auto conn = db->lock();
        EXPECT_EQ(user_version(conn.get()), version);
        EXPECT_EQ(schema_of(conn.get()), schema_before);
        // No search_text was added to the version-2 style table of this file.
        EXPECT_EQ(columns_of(conn.get(), "documents").find("search_text"), std::string::npos);
    }
}

TEST(Migrations, FailingStepRollsBackAndIsRetriedAtNextOpen) {
    TempFolder dir;
    const fs::path path = dir.path() / "orvalin.db";
    const MasterKey key = key_from(6);
    {
        // A version-1 file in which step 2 cannot complete: `documents` is taken by a view, which
        // cannot be indexed.
        RawConnection raw(path, key);
        ASSERT_EQ(raw.exec(kFixtureV1), SQLITE_OK);
        ASSERT_EQ(raw.exec("CREATE VIEW documents AS SELECT id, case_id, '' AS checksum_sha256 FROM cases"), SQLITE_OK);
    }
    auto failed = Database::open_with_key(path, key);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), ErrorKind::DatabaseError);
    // The engine's own text for an index on a view, passed on without any wording around it.
    EXPECT_EQ(failed.error().message(), "views may not be indexed");
    {
        RawConnection raw(path, key);
        // The version is raised in the same transaction as the step's tables, so it is still 1
        // after the rollback, and that number is what makes the next open try step 2 again.
        EXPECT_EQ(user_version(raw.get()), 1);
        // Nothing of step 2 stayed behind.
        EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_master WHERE name = 'document_associations'"), "0");
        EXPECT_EQ(raw.text("SELECT count(*) FROM cases"), "1");
        ASSERT_EQ(raw.exec("DROP VIEW documents"), SQLITE_OK);
    }
    auto db = Database::open_with_key(path, key);
    ASSERT_TRUE(db.has_value()) << db.error().message();
    EXPECT_EQ(db->with_connection([](sqlite3* c) { return user_version(c); }), 4);
}

TEST(Migrations, StepsAreSeparateTransactions) {
    // A failure in step 3 keeps steps 1 and 2: the file stays at version 2 and the next open retries 3.
    TempFolder dir;
    const fs::path path = dir.path() / "orvalin.db";
    const MasterKey key = key_from(7);
    {
        RawConnection raw(path, key);
        // The table already has search_text, so step 3 fails on adding it. It also has the columns
        // that step 2 indexes, so that step still completes and is committed first.
        ASSERT_EQ(raw.exec("CREATE TABLE documents (id TEXT PRIMARY KEY NOT NULL, case_id TEXT, checksum_sha256 TEXT, "
                           "search_text TEXT)"),
                  SQLITE_OK);
    }
    auto failed = Database::open_with_key(path, key);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "duplicate column name: search_text");
    RawConnection raw(path, key);
    EXPECT_EQ(user_version(raw.get()), 2);
    // One table from step 1 and one from step 2: both are present, so the failure in step 3 did
    // not undo the earlier commits.
    EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_master WHERE name IN ('cases', 'document_associations')"), "2");
}

// What a step returns and undoes depends on which of its statements fails: a refused BEGIN or a
// failed COMMIT is returned as it is, without a rollback; a failing batch or version statement is
// rolled back, and a rollback that fails itself replaces the first error. The statements are made
// to fail through the engine's authorizer and commit hook, on a connection that migrate() is given.
struct MigrationFault {
    const char* name;
    bool view_blocks_step2;        // `documents` is a view, so step 2's batch fails on its index
    const char* refused = nullptr;  // "BEGIN", "ROLLBACK" or "user_version=2": refused when prepared
    // Makes the commit hook refuse the second commit. Starting from version 0 with one transaction
    // per step, that is the commit of step 2.
    bool fail_second_commit = false;
    std::string error;
    int rollbacks;       // ROLLBACK statements that migrate() tried to run
    int version_after;   // user_version once the failed step is gone
};

// Shared state of the two engine callbacks for one run of migrate(). It does not own the fault it
// points to, and it must stay alive as long as it is registered on the connection.
struct FaultHooks {
    const MigrationFault* fault;
    int rollbacks = 0;
    int commits = 0;

    static int authorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
        auto& hooks = *static_cast<FaultHooks*>(self);
        const std::string refused = hooks.fault->refused != nullptr ? hooks.fault->refused : "";
        if (action == SQLITE_TRANSACTION && a != nullptr) {
            // Counted before the refusal below, so a ROLLBACK that is denied still counts as
            // tried.
            if (std::string_view(a) == "ROLLBACK") ++hooks.rollbacks;
            if (refused == a) return SQLITE_DENY;
        }
        // Joins name and argument for the comparison: setting the version to 2 arrives as
        // "user_version" and "2" and matches "user_version=2". Setting it to 1 does not match, so
        // step 1 passes.
        if (action == SQLITE_PRAGMA && a != nullptr && b != nullptr && refused == std::string(a) + "=" + b) {
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }
    static int commit(void* self) {
        auto& hooks = *static_cast<FaultHooks*>(self);
        // A non-zero result makes the engine turn the COMMIT into a rollback of its own and report
        // a constraint error. Commits are counted only when the fault asks for it: the first
        // returns 0, the second 1.
        return hooks.fault->fail_second_commit && ++hooks.commits == 2 ? 1 : 0;
    }
};

TEST(Migrations, EachStatementOfAStepFailsAsAgreed) {
    // Reading one row: with the version statement of step 2 refused, step 1 is already committed,
    // step 2 is rolled back once, and the file stays at version 1. A refused BEGIN stops step 1
    // before anything is open, hence no rollback and version 0.
    const MigrationFault faults[] = {
        {"refused BEGIN", false, "BEGIN", false, "not authorized", 0, 0},
        {"refused version statement", false, "user_version=2", false, "not authorized", 1, 1},
        {"failing batch", true, nullptr, false, "views may not be indexed", 1, 1},
        {"failing batch and failing rollback", true, "ROLLBACK", false, "not authorized", 1, 1},
        {"failing COMMIT", false, nullptr, true, "constraint failed", 0, 1},
    };
    for (const auto& fault : faults) {
        TempFolder dir;
        RawConnection raw(dir.path() / "orvalin.db", key_from(13));
        if (fault.view_blocks_step2) {
            ASSERT_EQ(raw.exec("CREATE VIEW documents AS SELECT 1 AS id, 1 AS case_id, 1 AS checksum_sha256"),
                      SQLITE_OK);
        }
        FaultHooks hooks{&fault};
        // Installed only after the fixture view exists, so that the hooks see nothing but the
        // statements of migrate().
        sqlite3_set_authorizer(raw.get(), &FaultHooks::authorize, &hooks);
        sqlite3_commit_hook(raw.get(), &FaultHooks::commit, &hooks);

        const auto migrated = migrate(raw.get());

        // Both hooks come off before anything else runs on the connection. Otherwise the clean-up
        // ROLLBACK below would be denied again, and the connection would keep a pointer to hooks
        // that are destroyed before it is closed.
        sqlite3_set_authorizer(raw.get(), nullptr, nullptr);
        sqlite3_commit_hook(raw.get(), nullptr, nullptr);
        ASSERT_FALSE(migrated.has_value()) << fault.name;
        EXPECT_EQ(migrated.error().kind(), ErrorKind::DatabaseError) << fault.name;
        EXPECT_EQ(migrated.error().message(), fault.error) << fault.name;
        EXPECT_EQ(hooks.rollbacks, fault.rollbacks) << fault.name;
        // Autocommit is 0 while a transaction is open. That is the state after the refused
        // ROLLBACK, and it has to be ended here, or the version read next would still be inside
        // the failed step.
        if (sqlite3_get_autocommit(raw.get()) == 0) raw.exec("ROLLBACK");
        EXPECT_EQ(user_version(raw.get()), fault.version_after) << fault.name;

        // The next attempt continues from the last completed step.
        raw.exec("DROP VIEW IF EXISTS documents");
        ASSERT_TRUE(migrate(raw.get()).has_value()) << fault.name;
        EXPECT_EQ(user_version(raw.get()), 4) << fault.name;
        EXPECT_EQ(columns_of(raw.get(), "documents"), kDocumentColumns) << fault.name;
    }
}

TEST(DatabaseFile, FileThatCannotBeOpenedIsADatabaseErrorWithTheEngineText) {
    TempFolder dir;
    // A directory stands where the file should be.
    fs::create_directories(dir.path() / "orvalin.db");
    // The engine cannot open a directory as a file. This must come out as a database error and not
    // as a failed decryption, which would send the user looking for a wrong key.
    auto db = Database::open_with_key(dir.path() / "orvalin.db", key_from(14));
    ASSERT_FALSE(db.has_value());
    EXPECT_EQ(db.error().kind(), ErrorKind::DatabaseError);
    EXPECT_EQ(db.error().message(), "unable to open database file");
}

TEST(DatabaseConnection, DeletingADocumentDeletesItsAssociations) {
    TempFolder dir;
    auto db = Database::open_with_key(dir.path() / "orvalin.db", key_from(8));
    ASSERT_TRUE(db.has_value());
    auto conn = db->lock();
    // The document can name case c1 without such a case existing, because documents.case_id is not
    // a foreign key. Both associations do refer to the document, so deleting it must take them
    // along, leaving 0.
    ASSERT_EQ(execute(conn.get(),
                      "INSERT INTO documents (id, case_id, original_filename, title, doc_type, mime_type, size_bytes, "
                      "checksum_sha256, created_at, updated_at) VALUES ('d1','c1','a.pdf','t','x','application/pdf',"
                      "1,'ab','t','t');"
                      "INSERT INTO document_associations VALUES ('a1','d1','event','e1'), ('a2','d1','party','p1');"
                      "DELETE FROM documents WHERE id = 'd1';"),
              Result<void>());
    EXPECT_EQ(RawConnection::query(conn.get(), "SELECT count(*) FROM document_associations"), "0");
}

TEST(DatabaseTransaction, CommitsOnSuccessAndRollsBackOnError) {
    TempFolder dir;
    auto db = Database::open_with_key(dir.path() / "orvalin.db", key_from(9));
    ASSERT_TRUE(db.has_value());

    // The result of the callback decides the outcome: a value is committed and handed to the
    // caller, an error rolls back and is returned in its place.
    auto ok = db->with_transaction([](sqlite3* c) -> Result<int> {
        for (const char* id : {"a", "b"}) {
            auto st = Statement::prepare(c, "INSERT INTO cases (id, created_at, data) VALUES (?1, ?2, ?3)");
            if (!st) return std::unexpected(st.error());
            if (auto r = st->bind_text(1, id); !r) return std::unexpected(r.error());
            if (auto r = st->bind_text(2, "2026-01-01"); !r) return std::unexpected(r.error());
            if (auto r = st->bind_text(3, "{}"); !r) return std::unexpected(r.error());
            if (auto r = st->run(); !r) return std::unexpected(r.error());
        }
        return 2;
    });
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, 2);

    // The second insert violates the primary key: the first one of the same transaction is undone.
    auto failed = db->with_transaction([](sqlite3* c) -> Result<void> {
        // This insert succeeds and the next one fails on the id 'a' committed above, so finding
        // only a and b afterwards proves that 'c' was undone.
        if (auto r = execute(c, "INSERT INTO cases VALUES ('c', 't', '{}')"); !r) return r;
        return execute(c, "INSERT INTO cases VALUES ('a', 't', '{}')");
    });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind(), ErrorKind::DatabaseError);
    EXPECT_EQ(failed.error().message(), "UNIQUE constraint failed: cases.id");

    auto conn = db->lock();
    // The inner query sorts first, so the joined ids come out as "a,b" whatever the order of
    // storage.
    EXPECT_EQ(RawConnection::query(conn.get(), "SELECT group_concat(id) FROM (SELECT id FROM cases ORDER BY id)"),
              "a,b");
    // Non-zero means that no transaction was left open by the failed attempt.
    EXPECT_NE(sqlite3_get_autocommit(conn.get()), 0);
}

TEST(DatabaseTransaction, FailedCommitRollsBack) {
    TempFolder dir;
    auto db = Database::open_with_key(dir.path() / "orvalin.db", key_from(10));
    ASSERT_TRUE(db.has_value());
    auto conn = db->lock();
    // A deferred foreign-key violation is only detected at COMMIT.
    ASSERT_EQ(execute(conn.get(), "CREATE TABLE parent(id TEXT PRIMARY KEY);"
                                  "CREATE TABLE child(p TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"),
              Result<void>());
    {
        // SQLite leaves the transaction open when COMMIT fails on a deferred foreign key, so
        // somebody has to roll back explicitly. The check comes after the block, when the
        // Transaction object is gone as well.
        auto tx = Transaction::begin(conn.get());
        ASSERT_TRUE(tx.has_value());
        ASSERT_EQ(execute(conn.get(), "INSERT INTO child VALUES ('missing')"), Result<void>());
        auto committed = tx->commit();
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error().message(), "FOREIGN KEY constraint failed");
    }
    EXPECT_NE(sqlite3_get_autocommit(conn.get()), 0);
    EXPECT_EQ(RawConnection::query(conn.get(), "SELECT count(*) FROM child"), "0");
}

// Four threads of 100 transactions share one connection. Without the lock, a BEGIN from one thread
// could fall inside the transaction of another and fail.
TEST(DatabaseLock, SerialisesOperationsFromSeveralThreads) {
    TempFolder dir;
    auto db = Database::open_with_key(dir.path() / "orvalin.db", key_from(11));
    ASSERT_TRUE(db.has_value());
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The
        // database and the counter are captured by reference and outlive the threads, which are
        // joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                auto r = db->with_transaction([&](sqlite3* c) -> Result<void> {
                    // Ids run from "0-0" to "3-99" and do not repeat, so a failure cannot come
                    // from a duplicate key and the final count must be 4 times 100.
                    const std::string id = std::to_string(t) + "-" + std::to_string(i);
                    return execute(c, ("INSERT INTO cases VALUES ('" + id + "', 't', '{}')").c_str());
                });
                if (!r) ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(db->with_connection([](sqlite3* c) { return RawConnection::query(c, "SELECT count(*) FROM cases"); }),
              "400");
}

// An exception that escapes from an operation leaves the connection in an unknown state, perhaps
// within a transaction. Later use must end the process instead of going on with it, even if the
// caller caught the exception, as this test does.
TEST(DatabaseLockDeathTest, AnOperationThatEndsAbnormallyBreaksTheLock) {
    TempFolder dir;
    auto db = Database::open_with_key(dir.path() / "orvalin.db", key_from(12));
    ASSERT_TRUE(db.has_value());
    try {
        db->with_connection([](sqlite3*) -> int { throw std::runtime_error("unexpected"); });
    } catch (const std::runtime_error&) {
    }
    // The expression runs in a child process, which has to die and print this text to standard
    // error; the test process itself goes on.
    EXPECT_DEATH((void)db->lock(), "database lock is broken");
}

}  // namespace
