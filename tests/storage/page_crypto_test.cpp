#include "storage/page_crypto.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include "storage/database.h"
#include "support/test_files.h"

namespace {

using namespace orvalin::storage;
using orvalin::testing::TempFolder;
namespace fs = std::filesystem;

const std::string kKeyA = "x'" + std::string(64, 'a') + "'";
const std::string kKeyB = "x'0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef'";

// A connection keyed the way any SQLCipher 4 client keys it, with the page crypto chosen before it opens.
class Connection {
public:
    Connection(const fs::path& path, const std::string& key, PageCrypto crypto) {
        use_page_crypto(crypto);
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        exec("PRAGMA key = \"" + key + "\"");
    }
    ~Connection() {
        sqlite3_close(db_);
        use_page_crypto(PageCrypto::kept_contexts);
    }
    int exec(const std::string& sql) const { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    std::string text(const std::string& sql) const {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) return "<error " + std::to_string(rc) + ">";
        std::string out;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!out.empty()) out += "\n";
            const auto* t = sqlite3_column_text(stmt, 0);
            out += t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
        }
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? out : "<error " + std::to_string(rc) + ">";
    }

private:
    sqlite3* db_ = nullptr;
};

// Enough rows for a few hundred pages, written in two transactions (inserts, then changes), so pages
// are written, read back, changed and written again.
void write_rows(const Connection& c) {
    ASSERT_EQ(c.exec("PRAGMA journal_mode = WAL; CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                     "CREATE INDEX t_body ON t(body);"),
              SQLITE_OK);
    ASSERT_EQ(c.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                     "INSERT INTO t SELECT i, printf('שורה %d %s', i, hex(randomblob(100))) FROM n"),
              SQLITE_OK);
    ASSERT_EQ(c.exec("UPDATE t SET body = body || ' נערך' WHERE id % 3 = 0"), SQLITE_OK);
}

const std::string kExpected = "3000|1000";
const std::string kCount = "SELECT count(*) || '|' || sum(body LIKE '% נערך') FROM t";

// The engine this build links is the one whose table of crypto functions page_crypto.cpp replaces
// entries of: a newer engine must be looked at (and this test changed) before it is used.
TEST(PageCrypto, TheEngineIsTheOneItsTableWasWrittenFor) {
    TempFolder dir;
    Connection c(dir.path() / "a.db", kKeyA, PageCrypto::kept_contexts);
    EXPECT_EQ(c.text("PRAGMA cipher_version"), "4.5.5 community");
    EXPECT_EQ(c.text("PRAGMA cipher_provider"), "openssl");
}

// A file written with either implementation opens, passes every page's HMAC and reads the same with
// the other; the change of key (a rekey rewrites every page) included.
TEST(PageCrypto, FilesWrittenEitherWayOpenTheOtherWay) {
    struct Case {
        PageCrypto writer;
        PageCrypto reader;
        bool rekey;
    };
    const Case cases[] = {
        {PageCrypto::kept_contexts, PageCrypto::engine_default, false},
        {PageCrypto::engine_default, PageCrypto::kept_contexts, false},
        {PageCrypto::kept_contexts, PageCrypto::kept_contexts, false},
        {PageCrypto::kept_contexts, PageCrypto::engine_default, true},
        {PageCrypto::engine_default, PageCrypto::kept_contexts, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.writer == PageCrypto::kept_contexts ? "kept" : "default") + " -> " +
                     (test.reader == PageCrypto::kept_contexts ? "kept" : "default") + (test.rekey ? ", rekeyed" : ""));
        TempFolder dir;
        const fs::path path = dir.path() / "a.db";
        {
            Connection writer(path, kKeyA, test.writer);
            write_rows(writer);
            if (test.rekey) {
                ASSERT_EQ(writer.exec("PRAGMA journal_mode = DELETE"), SQLITE_OK);
                ASSERT_EQ(writer.exec("PRAGMA rekey = \"" + kKeyB + "\""), SQLITE_OK);
                // The same connection goes on reading and writing under the new key.
                ASSERT_EQ(writer.exec("INSERT INTO t VALUES (3001, 'אחרי החלפת המפתח')"), SQLITE_OK);
                ASSERT_EQ(writer.exec("DELETE FROM t WHERE id = 3001"), SQLITE_OK);
            }
            EXPECT_EQ(writer.text(kCount), kExpected);
        }
        Connection reader(path, test.rekey ? kKeyB : kKeyA, test.reader);
        EXPECT_EQ(reader.text("PRAGMA cipher_integrity_check"), "");
        EXPECT_EQ(reader.text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(reader.text(kCount), kExpected);
        Connection wrong(path, test.rekey ? kKeyA : kKeyB, test.reader);
        EXPECT_EQ(wrong.text("SELECT count(*) FROM t"), "<error 26>");  // SQLITE_NOTADB
    }
}

// A changed byte anywhere in a page is found by the page HMAC of our implementation.
TEST(PageCrypto, AChangedByteIsFound) {
    TempFolder dir;
    const fs::path path = dir.path() / "a.db";
    {
        Connection writer(path, kKeyA, PageCrypto::kept_contexts);
        write_rows(writer);
        ASSERT_EQ(writer.exec("PRAGMA journal_mode = DELETE"), SQLITE_OK);
    }
    for (const std::streamoff offset : {4096 * 3 + 100, 4096 * 7 + 4096 - 70, 4096 * 9 + 4096 - 1}) {
        SCOPED_TRACE(offset);
        const fs::path copy = dir.path() / ("changed-" + std::to_string(offset) + ".db");
        fs::copy_file(path, copy);
        {
            std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(offset);
            char byte = 0;
            file.get(byte);
            file.seekp(offset);
            file.put(static_cast<char>(byte ^ 0x01));
        }
        Connection reader(copy, kKeyA, PageCrypto::kept_contexts);
        EXPECT_NE(reader.text("PRAGMA cipher_integrity_check"), "");
    }
}

// The program's own connections use it, and what they write any SQLCipher 4 client reads.
TEST(PageCrypto, DatabaseWritesFilesTheEngineDefaultReads) {
    TempFolder dir;
    const fs::path path = dir.path() / "orvalin.db";
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    bytes.fill(0xaa);
    {
        auto db = Database::open_with_key(path, MasterKey(bytes));
        ASSERT_TRUE(db.has_value()) << db.error().message();
        for (int i = 0; i < 500; ++i) {
            const std::string id = "case_" + std::to_string(i);
            ASSERT_TRUE(db->create_case({{"id", id}, {"createdAt", "2026-12-17T10:00:00.000Z"}, {"title", "עתירה"}},
                                        {{"id", id + "_e1"}, {"caseId", id}, {"recordedAt", "2026-12-17T10:00:00.000Z"}})
                            .has_value());
        }
    }
    Connection reader(path, kKeyA, PageCrypto::engine_default);
    EXPECT_EQ(reader.text("PRAGMA cipher_integrity_check"), "");
    EXPECT_EQ(reader.text("SELECT count(*) FROM events"), "500");
}

}  // namespace
