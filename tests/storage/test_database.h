// A real SQLCipher database file in a fresh temporary folder, with small helpers to look at and
// tamper with its rows directly.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/database.h"
#include "support/test_files.h"

namespace orvalin::storage::testing {

using orvalin::testing::pdf_bytes;
using orvalin::testing::read_file_bytes;
using orvalin::testing::TempFolder;
using orvalin::testing::write_file_bytes;

// A document record with every required field set; optional texts absent.
inline DocumentRecord sample_document(const std::string& id, const std::string& case_id) {
    DocumentRecord d;
    d.id = id;
    d.case_id = case_id;
    d.original_filename = id + ".pdf";
    d.title = "מסמך " + id;
    d.doc_type = "court_decision";
    d.tags = {"דחוף", "b", "a"};
    d.mime_type = "application/pdf";
    d.size_bytes = 1234;
    d.checksum_sha256 = std::string(64, '0');
    d.created_at = "2026-01-01T00:00:00.000Z";
    d.updated_at = "2026-01-01T00:00:00.000Z";
    return d;
}

// What the front end sends to create a document: every required field, a date, tags and two
// associations (to an event and a party of the case).
inline NewDocumentInput sample_input(const std::string& id, const std::string& case_id = "case_1") {
    NewDocumentInput input;
    input.id = id;
    input.case_id = case_id;
    input.original_filename = "החלטה.pdf";
    input.title = "החלטת ביניים";
    input.doc_type = "court_decision";
    input.document_date = "2026-03-04";
    input.tags = {"דחוף", "בקשה"};
    input.created_at = "2026-03-05T08:09:10.000Z";
    input.associations = {{"assoc_1_" + id, "event", "event_9"}, {"assoc_2_" + id, "party", "party_2"}};
    return input;
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::array<std::uint8_t, 32> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x40 + i);
        key_ = MasterKey(std::span<const std::uint8_t, 32>(bytes));
        auto opened = Database::open_with_key(dir_ / "orvalin.db", key_);
        ASSERT_TRUE(opened.has_value()) << opened.error();
        db_.emplace(std::move(*opened));
    }
    void TearDown() override { db_.reset(); }

    const Database& db() const { return *db_; }

    // Runs SQL text on the connection (test set-up only).
    void exec(const std::string& sql) {
        auto r = db_->with_connection([&](sqlite3* conn) { return execute(conn, sql.c_str()); });
        ASSERT_TRUE(r.has_value()) << sql << ": " << r.error();
    }

    // The rows of a query, every column as text ("<null>" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        return db_->with_connection([&](sqlite3* conn) {
            std::vector<std::vector<std::string>> out;
            auto statement = Statement::prepare(conn, sql);
            EXPECT_TRUE(statement.has_value()) << sql;
            if (!statement) return out;
            const int columns = sqlite3_column_count(statement->handle());
            while (true) {
                auto row = statement->step();
                EXPECT_TRUE(row.has_value()) << sql;
                if (!row || !*row) break;
                std::vector<std::string> values;
                for (int c = 0; c < columns; ++c) {
                    values.push_back(statement->column_is_null(c) ? "<null>" : statement->column_text(c));
                }
                out.push_back(std::move(values));
            }
            return out;
        });
    }

    std::size_t count(const std::string& table) {
        return std::stoul(rows("SELECT count(*) FROM " + table).at(0).at(0));
    }

    // Makes every following COMMIT on the connection fail (and roll back), until cleared.
    void fail_commits(bool fail) {
        db_->with_connection([&](sqlite3* conn) {
            int (*hook)(void*) = nullptr;
            if (fail) hook = [](void*) { return 1; };
            sqlite3_commit_hook(conn, hook, nullptr);
        });
    }

    TempFolder folder_{"storage-test"};
    std::filesystem::path dir_ = folder_.path();
    MasterKey key_;
    std::optional<Database> db_;
};

}  // namespace orvalin::storage::testing
