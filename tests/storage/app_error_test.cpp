/*
 * Checks how failures reported by SQLite, the JSON library and the operating system become
 * AppError values, and how those are written out. An AppError pairs a kind with a message:
 * streaming it gives the message alone, while the wire form is a JSON object with both. The
 * converters pick the kind and either keep the source's words or replace them.
 * required_string_field returns the string or a Validation error instead of throwing.
 */
#include "storage/app_error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/test_files.h"

namespace {

using orvalin::storage::AppError;
using orvalin::storage::ErrorKind;
using orvalin::storage::from_json_error;
using orvalin::storage::from_sqlite_error;
using orvalin::storage::kind_name;
using orvalin::storage::required_string_field;
using nlohmann::json;
using orvalin::testing::TempFolder;

// Says that decrypting the database failed and that the key may be wrong or the file damaged. It
// replaces the engine's own text, so the comparison is with the whole sentence.
constexpr const char* kDecryptFailed = "פענוח מסד הנתונים נכשל - ייתכן שמפתח ההצפנה שגוי או שהקובץ פגום.";

TEST(AppError, KindsKeepTheirIndexAndWireNames) {
    // The order of the rows matters: each kind's numeric value is compared with its position, from
    // 0 for KeyMissingButDatabaseExists to 7 for ProfileInUse. Moving or inserting a kind in the
    // enum fails here.
    const std::pair<ErrorKind, const char*> kinds[] = {
        {ErrorKind::KeyMissingButDatabaseExists, "KeyMissingButDatabaseExists"},
        {ErrorKind::DecryptionFailed, "DecryptionFailed"},
        {ErrorKind::KeyStoreError, "KeyStoreError"},
        {ErrorKind::DatabaseError, "DatabaseError"},
        {ErrorKind::NotFound, "NotFound"},
        {ErrorKind::Validation, "Validation"},
        {ErrorKind::Io, "Io"},
        {ErrorKind::ProfileInUse, "ProfileInUse"},
    };
    int index = 0;
    for (const auto& [kind, name] : kinds) {
        EXPECT_EQ(static_cast<int>(kind), index++);
        EXPECT_EQ(kind_name(kind), name);
        AppError error(kind, "הודעה");
        // Text form is the message alone, whatever the kind.
        std::ostringstream line;
        line << "פתיחת מסד הנתונים נכשלה: " << error;
        EXPECT_EQ(line.str(), "פתיחת מסד הנתונים נכשלה: הודעה");
        // Compared as raw text, so kind must come before message, with no spaces, and the Hebrew
        // must stay unescaped.
        EXPECT_EQ(error.to_wire_text(), std::string(R"({"kind":")") + name + R"(","message":"הודעה"})");
    }
}

TEST(AppError, WireObjectHasExactlyKindAndMessage) {
    const json wire = AppError::not_found("המסמך לא נמצא.").to_wire();
    // Compares parsed values, so the order of the keys plays no part here.
    EXPECT_EQ(wire, json({{"kind", "NotFound"}, {"message", "המסמך לא נמצא."}}));
    EXPECT_EQ(wire.size(), 2u);
}

TEST(AppError, WireTextNeverThrowsOnBadBytes) {
    // An engine or system text may carry bytes that are not UTF-8 (a file name, say): the answer
    // must still be written.
    const AppError error = AppError::io(std::string("כתיבה נכשלה: \xff\xfe"));
    std::string text;
    ASSERT_NO_THROW(text = error.to_wire_text());
    // Asks only that the text parses; what stands in place of the bad bytes is left open.
    EXPECT_TRUE(json::accept(text));
}

TEST(AppError, CopiesAreEqualValues) {
    const AppError original = AppError::database("disk I/O error");
    const AppError copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy, original);
}

TEST(FromSqliteError, MapsNotADatabaseAnywhereToDecryptionFailed) {
    // The phrase is tried alone, at the end of a longer text and in the middle of one, so matching
    // the whole text or only its start would fail.
    for (const char* text : {"file is not a database", "not a database", "error: not a database (26)"}) {
        const AppError error = from_sqlite_error(text);
        EXPECT_EQ(error.kind(), ErrorKind::DecryptionFailed) << text;
        EXPECT_EQ(error.message(), kDecryptFailed);
    }
    const AppError other = from_sqlite_error("UNIQUE constraint failed: cases.id");
    EXPECT_EQ(other.kind(), ErrorKind::DatabaseError);
    EXPECT_EQ(other.message(), "UNIQUE constraint failed: cases.id");
}

TEST(FromSqliteError, RealEngineErrors) {
    TempFolder dir;
    // A file that is not a database of ours: the engine says so at the first read.
    const auto junk = dir.path() / "junk.db";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before SQLite opens it.
    std::ofstream(junk) << std::string(8192, 'x');
    sqlite3* db = nullptr;
    // Opening succeeds even on junk because SQLite puts off reading the file; the query below
    // forces the first read and brings out the error.
    ASSERT_EQ(sqlite3_open(junk.c_str(), &db), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
    // This overload takes the error from the connection, so it has to run before the handle is
    // closed or used for another call.
    EXPECT_EQ(from_sqlite_error(db).kind(), ErrorKind::DecryptionFailed);
    sqlite3_close(db);

    // A violated uniqueness constraint keeps the engine's own words.
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(id TEXT PRIMARY KEY); INSERT INTO t VALUES('a');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO t VALUES('a')", nullptr, nullptr, nullptr), SQLITE_OK);
    const AppError error = from_sqlite_error(db);
    EXPECT_EQ(error.kind(), ErrorKind::DatabaseError);
    EXPECT_EQ(error.message(), "UNIQUE constraint failed: t.id");
    sqlite3_close(db);
}

TEST(FromJsonError, KeepsTheLibraryText) {
    // The library accepts the bad byte when the value is built and checks UTF-8 only in dump,
    // which is where the exception comes from.
    try {
        (void)json(std::string("\xff")).dump();
        FAIL() << "dump should have thrown";
    } catch (const json::exception& e) {
        const AppError error = from_json_error(e);
        EXPECT_EQ(error.kind(), ErrorKind::Validation);
        EXPECT_EQ(error.message(), e.what());
    }
}

TEST(RequiredStringField, Table) {
    struct Case {
        json record;
        const char* key;
        std::optional<std::string> expected;  // nullopt: Validation naming the key
    };
    // An empty string counts as present, while null counts as invalid just like a missing key. The
    // last rows pass records that are no objects at all: these too must come back as an error, not
    // as an exception.
    const Case cases[] = {
        {json{{"id", "c-1"}}, "id", "c-1"},
        {json{{"id", ""}}, "id", ""},
        {json{{"id", "אבג"}, {"caseId", "x"}}, "caseId", "x"},
        {json{{"id", 5}}, "id", std::nullopt},
        {json{{"id", nullptr}}, "id", std::nullopt},
        {json{{"id", json::array({"a"})}}, "id", std::nullopt},
        {json{{"id", json{{"a", "b"}}}}, "id", std::nullopt},
        {json{{"id", true}}, "id", std::nullopt},
        {json{{"other", "x"}}, "caseId", std::nullopt},
        {json::array({"id", "x"}), "id", std::nullopt},
        {json(nullptr), "recordedAt", std::nullopt},
        {json("id"), "id", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = required_string_field(c.record, c.key);
        if (c.expected) {
            // Must be an ASSERT: it leaves the test before the next line dereferences a result
            // that holds no value.
            ASSERT_TRUE(result.has_value()) << c.record.dump();
            EXPECT_EQ(*result, *c.expected);
        } else {
            ASSERT_FALSE(result.has_value()) << c.record.dump();
            EXPECT_EQ(result.error().kind(), ErrorKind::Validation);
            // The message ends with the key asked for, not one found in the record: {"other": "x"}
            // asked for caseId names caseId.
            EXPECT_EQ(result.error().message(), std::string("שדה חסר או לא תקין: ") + c.key);
        }
    }
}

// The code is passed in, so errno need not be set. The message joins the prefix, the system's text
// for the code and its number, 2 for ENOENT.
TEST(IoError, PrefixSystemTextAndCode) {
    const AppError error = orvalin::storage::io_error_from_errno("יצירת תיקיית הנתונים נכשלה", ENOENT);
    EXPECT_EQ(error.kind(), ErrorKind::Io);
    EXPECT_EQ(error.message(), "יצירת תיקיית הנתונים נכשלה: No such file or directory (os error 2)");
}

}  // namespace
