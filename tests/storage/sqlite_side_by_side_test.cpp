// WebKitGTK loads the system's own libsqlite3 into our process. Our SQLCipher must stay invisible to
// it, and both must work at the same time. This program is linked with --export-dynamic, as the
// desktop program is through GTK's flags.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "storage/database.h"
#include "support/test_files.h"

// A symbol of the program itself: it must show up in the dynamic table when the program is linked
// with --export-dynamic, which is what makes the check below meaningful.
extern "C" int orvalin_side_by_side_exported_probe() { return 1; }

namespace {

using namespace orvalin::storage;
namespace fs = std::filesystem;

// The few entry points of the system's library that the test uses, looked up in that library only.
struct SystemSqlite {
    void* handle = nullptr;
    const char* (*libversion)() = nullptr;
    int (*open)(const char*, sqlite3**) = nullptr;
    int (*close)(sqlite3*) = nullptr;
    int (*exec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**) = nullptr;
    int (*prepare_v2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**) = nullptr;
    int (*step)(sqlite3_stmt*) = nullptr;
    const unsigned char* (*column_text)(sqlite3_stmt*, int) = nullptr;
    int (*finalize)(sqlite3_stmt*) = nullptr;
    const char* (*errmsg)(sqlite3*) = nullptr;

    SystemSqlite() {
        handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return;
        load(libversion, "sqlite3_libversion");
        load(open, "sqlite3_open");
        load(close, "sqlite3_close");
        load(exec, "sqlite3_exec");
        load(prepare_v2, "sqlite3_prepare_v2");
        load(step, "sqlite3_step");
        load(column_text, "sqlite3_column_text");
        load(finalize, "sqlite3_finalize");
        load(errmsg, "sqlite3_errmsg");
    }
    ~SystemSqlite() {
        if (handle != nullptr) dlclose(handle);
    }
    template <class F>
    void load(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle, name));
    }
    std::string query(sqlite3* db, const char* sql) const {
        sqlite3_stmt* stmt = nullptr;
        if (prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return std::string("<error: ") + errmsg(db) + ">";
        std::string out;
        const int rc = step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* t = column_text(stmt, 0);
            out = t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
        } else if (rc != SQLITE_DONE) {
            out = std::string("<error: ") + errmsg(db) + ">";
        }
        finalize(stmt);
        return out;
    }
};

std::string our_query(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return std::string("<error>");
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* t = sqlite3_column_text(stmt, 0);
        out = t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
    }
    sqlite3_finalize(stmt);
    return out;
}

MasterKey test_key() {
    std::array<std::uint8_t, MasterKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 ^ i);
    return MasterKey(bytes);
}

TEST(SqliteSideBySide, OurCopyExportsNoSqliteSymbol) {
    // Nothing of ours can be found by a library that looks sqlite3_* up in the global scope.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "sqlite3_open_v2"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "sqlite3_key_v2"), nullptr);

    // And the program's dynamic symbol table lists none (checked on this very binary).
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    FILE* nm = popen(("nm -D --defined-only '" + self + "' 2>&1").c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::string listing;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), nm) != nullptr) listing += buffer.data();
    EXPECT_EQ(pclose(nm), 0) << listing;
    EXPECT_FALSE(listing.empty());
    EXPECT_EQ(listing.find("sqlite3_"), std::string::npos) << listing.substr(0, 2000);
    EXPECT_EQ(listing.find("sqlcipher"), std::string::npos);
    // The check is meaningful only if the binary does export its own symbols, as the program does.
    EXPECT_NE(listing.find("orvalin_side_by_side_exported_probe"), std::string::npos) << "test program not linked with --export-dynamic";
}

TEST(SqliteSideBySide, SystemLibraryAndOurSqlcipherWorkTogether) {
    SystemSqlite system;
    ASSERT_NE(system.handle, nullptr) << dlerror();
    ASSERT_NE(system.open, nullptr);
    EXPECT_STRNE(system.libversion(), sqlite3_libversion());

    const orvalin::testing::TempFolder folder("orvalin-side-by-side");
    const fs::path dir = folder.path();

    // The system library keeps a plain database, as WebKit does for its own storage...
    sqlite3* plain = nullptr;
    ASSERT_EQ(system.open((dir / "webkit.db").c_str(), &plain), SQLITE_OK);
    ASSERT_EQ(system.exec(plain, "CREATE TABLE items(v TEXT); INSERT INTO items VALUES ('from-webkit');", nullptr,
                          nullptr, nullptr),
              SQLITE_OK);

    // ...while our encrypted database is open in the same process.
    auto db = Database::open_with_key(dir / "orvalin.db", test_key());
    ASSERT_TRUE(db.has_value()) << db.error().message();
    {
        auto conn = db->lock();
        ASSERT_EQ(execute(conn.get(), "INSERT INTO cases VALUES ('c1', 't', '{\"id\":\"c1\"}')"), Result<void>());
        EXPECT_TRUE(our_query(conn.get(), "PRAGMA cipher_version").starts_with("4."));
    }
    // Interleaved use: each call lands in its own copy.
    ASSERT_EQ(system.exec(plain, "INSERT INTO items VALUES ('second');", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(system.query(plain, "SELECT group_concat(v) FROM items"), "from-webkit,second");
    EXPECT_EQ(system.query(plain, "PRAGMA cipher_version"), "");  // the system library has no cipher
    EXPECT_EQ(db->with_connection([](sqlite3* c) { return our_query(c, "SELECT data FROM cases"); }),
              "{\"id\":\"c1\"}");

    // The system library sees only noise in our file.
    sqlite3* peek = nullptr;
    ASSERT_EQ(system.open((dir / "orvalin.db").c_str(), &peek), SQLITE_OK);
    EXPECT_EQ(system.query(peek, "SELECT count(*) FROM sqlite_master"), "<error: file is not a database>");
    system.close(peek);
    system.close(plain);
}

}  // namespace
