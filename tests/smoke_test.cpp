#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string_view>

// The linked engine must be our SQLCipher build, never the system's plain SQLite.
TEST(NativeBuild, LinksSqlcipherAmalgamation) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA cipher_version", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    std::string_view version(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    EXPECT_TRUE(version.starts_with("4.")) << version;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
