// A real database file with its vault directory beside it, PDF-shaped test documents, and exact
// pictures of the vault directory and of the stored rows to compare before and after an operation.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "storage/database.h"
#include "storage/document_records.h"
#include "storage/vault.h"
#include "test_database.h"

namespace orvalin::storage::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Every entry of a directory by name with its exact bytes (a subdirectory with none); a missing
// directory is empty.
inline std::map<std::string, Bytes> directory_picture(const std::filesystem::path& dir) {
    std::map<std::string, Bytes> files;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        files[entry.path().filename().string()] = entry.is_directory() ? Bytes{} : read_file_bytes(entry.path());
    }
    return files;
}

// The names only, for messages.
inline std::string names_of(const std::map<std::string, Bytes>& files) {
    std::string out;
    for (const auto& [name, bytes] : files) out += name + " ";
    return out;
}

// A record for content, with the size and checksum the content really has.
inline DocumentRecord record_for(const std::string& id, const std::string& case_id, const Bytes& content) {
    DocumentRecord d = sample_document(id, case_id);
    d.size_bytes = static_cast<std::int64_t>(content.size());
    d.checksum_sha256 = sha256_hex(content);
    return d;
}

inline nlohmann::json case_json(const std::string& id) {
    return {{"id", id}, {"createdAt", "2026-02-01T10:00:00.000Z"}, {"title", "תיק " + id}};
}

inline nlohmann::json event_json(const std::string& id, const std::string& case_id) {
    return {{"id", id}, {"caseId", case_id}, {"recordedAt", "2026-02-01T10:00:00.000Z"}, {"type", "filing"}};
}

// Every row of every table, as text, in a fixed order.
inline std::vector<std::vector<std::string>> database_rows(const Database& db) {
    return db.with_connection([](sqlite3* conn) {
        std::vector<std::vector<std::string>> all;
        for (const char* sql : {"SELECT 'case', id, created_at, data FROM cases ORDER BY id",
                                "SELECT 'event', id, case_id, recorded_at, data FROM events ORDER BY id",
                                "SELECT 'document', * FROM documents ORDER BY id",
                                "SELECT 'association', * FROM document_associations ORDER BY id"}) {
            auto statement = Statement::prepare(conn, sql);
            EXPECT_TRUE(statement.has_value()) << sql;
            if (!statement) continue;
            const int columns = sqlite3_column_count(statement->handle());
            for (auto row = statement->step(); row && *row; row = statement->step()) {
                std::vector<std::string> values;
                for (int c = 0; c < columns; ++c) {
                    values.push_back(statement->column_is_null(c) ? "<null>" : statement->column_text(c));
                }
                all.push_back(std::move(values));
            }
        }
        return all;
    });
}

class DocumentVaultTest : public DatabaseTest {
protected:
    std::filesystem::path vault_dir() const { return dir_ / "vault"; }
    VaultKeyBytes key() const { return key_.bytes(); }

    // Stores a document the way intake leaves it: its vault file, then its row.
    void put_document(const DocumentRecord& record, const Bytes& content,
                      const std::vector<DocumentAssociation>& associations = {}) {
        auto written = write_vault_file(vault_dir(), key(), record.id, content);
        ASSERT_TRUE(written.has_value()) << written.error();
        auto inserted = db().insert_document(record, associations);
        ASSERT_TRUE(inserted.has_value()) << inserted.error();
    }

    // The plaintext of a document's ".bin" (empty optional when it cannot be read).
    std::optional<Bytes> vault_content(const std::string& id, std::string_view extension = ".bin") {
        auto plaintext = read_vault_file(vault_dir() / (id + std::string(extension)), key());
        if (!plaintext) return std::nullopt;
        return *plaintext;
    }

    std::vector<std::vector<std::string>> database_picture() { return database_rows(db()); }
};

}  // namespace orvalin::storage::testing
