// Document metadata and the document's associations; the files themselves live in the vault.
#include <sqlite3.h>

#include <array>
#include <nlohmann/json.hpp>

#include "storage/database.h"

namespace orvalin::storage {
namespace {

using nlohmann::json;

// Document rows and their association rows are written and read here through SQLite, with tags
// kept as JSON text in one column. The public methods borrow a connection or open a transaction,
// and the helpers do the work on the connection they are handed, so several of them can share one
// transaction. Full document rows are read through a reader that finds columns by name and checks
// their types, while associations and ids are read by position. The helpers that write rows start
// no transaction themselves, so a caller that needs all or nothing must wrap them.
constexpr std::string_view kDocumentNotFoundForEdit = "המסמך המבוקש לעריכה לא נמצא.";

constexpr std::string_view kInsertAssociation =
    "INSERT INTO document_associations (id, document_id, kind, target_id) VALUES (?1, ?2, ?3, ?4)";

// dump() throws when a tag is not valid UTF-8, and the catch turns that into an error result. An
// empty list is stored as the text [], not as NULL, which the reader would reject for this column.
Result<std::string> tags_text(const std::vector<std::string>& tags) {
    try {
        return json(tags).dump();
    } catch (const json::exception& e) {
        return std::unexpected(from_json_error(e));
    }
}

// A stored tags text that is not a JSON array of strings reads as no tags.
std::vector<std::string> parse_tags(const std::string& text) {
    // The false argument turns exceptions off: malformed text gives a discarded value, which is
    // not an array, so the next check covers both cases.
    const json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_array()) return {};
    std::vector<std::string> tags;
    tags.reserve(parsed.size());
    for (const auto& tag : parsed) {
        // One element of another type discards the whole list: ["a", 1, "b"] gives no tags, not
        // "a" and "b".
        if (!tag.is_string()) return {};
        tags.push_back(tag.get<std::string>());
    }
    return tags;
}

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        case SQLITE_NULL: return "Null";
    }
    return "Unknown";
}

// Maps a whole `documents` row, finding every column by its name.
class DocumentRowReader {
public:
    // Column positions are looked up once per statement and reused for each row, so SELECT * works
    // whatever the order of the table's columns. The reader keeps a reference, so the statement
    // must outlive it.
    explicit DocumentRowReader(const Statement& statement) : statement_(statement) {
        sqlite3_stmt* stmt = statement.handle();
        const int count = sqlite3_column_count(stmt);
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            // -1 marks a column the result does not have. It is reported when a row is read, not
            // here, so a query without rows succeeds even then.
            index_[i] = -1;
            for (int c = 0; c < count; ++c) {
                if (kColumns[i] == sqlite3_column_name(stmt, c)) {
                    index_[i] = c;
                    break;
                }
            }
        }
    }

    // The statement must be standing on a row. The numbers are positions in kColumns, not in the
    // result set, and after the first failure the remaining reads are skipped, so the error names
    // the first bad field.
    Result<DocumentRecord> read() const {
        DocumentRecord r;
        Result<void> ok;
        ok = text(0, r.id);
        if (ok) ok = text(1, r.case_id);
        if (ok) ok = text(2, r.original_filename);
        if (ok) ok = text(3, r.title);
        if (ok) ok = text(4, r.doc_type);
        if (ok) ok = optional_text(5, r.document_date);
        if (ok) ok = optional_text(6, r.description);
        std::string tags;
        if (ok) ok = text(7, tags);
        if (ok) ok = text(8, r.mime_type);
        if (ok) ok = integer(9, r.size_bytes);
        if (ok) ok = text(10, r.checksum_sha256);
        if (ok) ok = optional_text(11, r.search_text);
        if (ok) ok = text(12, r.created_at);
        if (ok) ok = text(13, r.updated_at);
        if (!ok) return std::unexpected(ok.error());
        r.tags = parse_tags(tags);
        return r;
    }

private:
    // The order is tied to the numbers in read(): moving a name here without changing them would
    // put a value in the wrong field.
    static constexpr std::array<std::string_view, 14> kColumns = {
        "id",        "case_id",         "original_filename", "title",      "doc_type",   "document_date", "description",
        "tags",      "mime_type",       "size_bytes",        "checksum_sha256", "search_text", "created_at",  "updated_at"};

    // SQLite converts values silently when they are read, so an integer 5 stored as a title would
    // come back as "5". Checking the stored type first makes that an error. It has to happen
    // before the value is fetched, because the type is undefined after a conversion.
    Result<int> column(std::size_t field, int wanted, bool null_allowed) const {
        const int c = index_[field];
        // Without this check a missing column would pass -1 to SQLite as a column index.
        if (c < 0) return std::unexpected(AppError::database("Invalid column name: " + std::string(kColumns[field])));
        const int type = sqlite3_column_type(statement_.handle(), c);
        if (type != wanted && !(null_allowed && type == SQLITE_NULL)) {
            return std::unexpected(AppError::database("Invalid column type " + std::string(type_name(type)) +
                                                      " at index: " + std::to_string(c) +
                                                      ", name: " + std::string(kColumns[field])));
        }
        return c;
    }
    Result<void> text(std::size_t field, std::string& out) const {
        auto c = column(field, SQLITE_TEXT, false);
        if (!c) return std::unexpected(c.error());
        out = statement_.column_text(*c);
        return {};
    }
    Result<void> optional_text(std::size_t field, std::optional<std::string>& out) const {
        // NULL passes the check only for the optional fields; in a required text field it fails
        // with "Invalid column type Null".
        auto c = column(field, SQLITE_TEXT, true);
        if (!c) return std::unexpected(c.error());
        out = statement_.column_optional_text(*c);
        return {};
    }
    Result<void> integer(std::size_t field, std::int64_t& out) const {
        auto c = column(field, SQLITE_INTEGER, false);
        if (!c) return std::unexpected(c.error());
        out = statement_.column_int64(*c);
        return {};
    }

    const Statement& statement_;
    std::array<int, 14> index_{};
};

// The query must take exactly one text parameter and return all the columns in kColumns. A single
// unreadable row fails the whole list; no partial result is returned.
Result<std::vector<DocumentRecord>> read_documents(sqlite3* conn, std::string_view sql, std::string_view parameter) {
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto r = statement->bind_text(1, parameter); !r) return std::unexpected(r.error());
    const DocumentRowReader reader(*statement);
    std::vector<DocumentRecord> documents;
    for (;;) {
        // A step has three outcomes: an error, false when the rows are used up, and true when a
        // row is ready to read.
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        auto document = reader.read();
        if (!document) return std::unexpected(document.error());
        documents.push_back(std::move(*document));
    }
    return documents;
}

// Values are taken by position, so the query must select id, document_id, kind and target_id in
// that order. Unlike document rows, their types are not checked here.
Result<std::vector<DocumentAssociation>> read_associations(sqlite3* conn, std::string_view sql,
                                                           std::string_view parameter) {
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto r = statement->bind_text(1, parameter); !r) return std::unexpected(r.error());
    std::vector<DocumentAssociation> associations;
    for (;;) {
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        associations.push_back({statement->column_text(0), statement->column_text(1), statement->column_text(2),
                                statement->column_text(3)});
    }
    return associations;
}

// A null parameter means the query has no placeholder, so nothing is bound; otherwise the
// pointed-to text goes to ?1.
Result<std::vector<std::string>> read_ids(sqlite3* conn, std::string_view sql, const std::string_view* parameter) {
    auto statement = Statement::prepare(conn, sql);
    if (!statement) return std::unexpected(statement.error());
    if (parameter != nullptr) {
        if (auto r = statement->bind_text(1, *parameter); !r) return std::unexpected(r.error());
    }
    std::vector<std::string> ids;
    for (;;) {
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) break;
        ids.push_back(statement->column_text(0));
    }
    return ids;
}

// Stops at the first failure and leaves the rows already inserted, so undoing them is up to the
// caller's transaction. An empty list writes nothing and succeeds.
Result<void> insert_associations(sqlite3* conn, std::string_view document_id,
                                 const std::vector<DocumentAssociation>& associations) {
    for (const auto& association : associations) {
        auto statement = Statement::prepare(conn, kInsertAssociation);
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, association.id); !r) return r;
        if (auto r = statement->bind_text(2, document_id); !r) return r;  // never the association's own documentId
        if (auto r = statement->bind_text(3, association.kind); !r) return r;
        if (auto r = statement->bind_text(4, association.target_id); !r) return r;
        if (auto r = statement->run(); !r) return r;
    }
    return {};
}

}  // namespace

// The document row goes in before the associations that refer to it. Callers run this inside a
// transaction; otherwise a failed association would leave the document stored with only part of
// its links.
Result<void> insert_document_rows(sqlite3* conn, const DocumentRecord& d,
                                  const std::vector<DocumentAssociation>& associations) {
    auto tags = tags_text(d.tags);
    if (!tags) return std::unexpected(tags.error());
    auto statement = Statement::prepare(
        conn,
        "INSERT INTO documents (id, case_id, original_filename, title, doc_type, document_date, "
        "description, tags, mime_type, size_bytes, checksum_sha256, search_text, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    if (!statement) return std::unexpected(statement.error());
    // Parameters count from 1 while the reader's fields count from 0: case_id is ?2 here and field
    // 1 there. The bind order must follow the column list in the statement.
    Result<void> bound = statement->bind_text(1, d.id);
    if (bound) bound = statement->bind_text(2, d.case_id);
    if (bound) bound = statement->bind_text(3, d.original_filename);
    if (bound) bound = statement->bind_text(4, d.title);
    if (bound) bound = statement->bind_text(5, d.doc_type);
    if (bound) bound = statement->bind_optional_text(6, d.document_date);
    if (bound) bound = statement->bind_optional_text(7, d.description);
    if (bound) bound = statement->bind_text(8, *tags);
    if (bound) bound = statement->bind_text(9, d.mime_type);
    if (bound) bound = statement->bind_int64(10, d.size_bytes);
    if (bound) bound = statement->bind_text(11, d.checksum_sha256);
    if (bound) bound = statement->bind_optional_text(12, d.search_text);
    if (bound) bound = statement->bind_text(13, d.created_at);
    if (bound) bound = statement->bind_text(14, d.updated_at);
    if (!bound) return bound;
    if (auto r = statement->run(); !r) return r;
    return insert_associations(conn, d.id, associations);
}

Result<void> replace_documents_rows(sqlite3* conn, const std::vector<DocumentRecord>& documents,
                                    const std::vector<DocumentAssociationGroup>& associations) {
    // Associations are cleared first, so no step leaves one pointing at a deleted document.
    if (auto r = execute(conn, "DELETE FROM document_associations"); !r) return r;
    if (auto r = execute(conn, "DELETE FROM documents"); !r) return r;
    static const std::vector<DocumentAssociation> kNone;
    for (const auto& document : documents) {
        const std::vector<DocumentAssociation>* own = &kNone;
        // The first group with the document's id is used, and groups that match no document are
        // not written. With documents d1 and d2 and groups for d2 and d9, d1 gets no associations,
        // d2 gets its own, and those of d9 are left out.
        for (const auto& group : associations) {
            if (group.first == document.id) {
                own = &group.second;
                break;
            }
        }
        if (auto r = insert_document_rows(conn, document, *own); !r) return r;
    }
    return {};
}

// A missing document is a success holding an empty optional; an error means the lookup itself
// failed. Callers such as store_new_document rely on the difference when deciding whether a vault
// file may be deleted.
Result<std::optional<DocumentRecord>> Database::get_document(std::string_view document_id) const {
    return with_connection([&](sqlite3* conn) -> Result<std::optional<DocumentRecord>> {
        auto statement = Statement::prepare(conn, "SELECT * FROM documents WHERE id = ?1");
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, document_id); !r) return std::unexpected(r.error());
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return std::optional<DocumentRecord>();
        auto document = DocumentRowReader(*statement).read();
        if (!document) return std::unexpected(document.error());
        return std::optional<DocumentRecord>(std::move(*document));
    });
}

Result<std::vector<DocumentRecord>> Database::list_documents_for_case(std::string_view case_id) const {
    return with_connection([&](sqlite3* conn) {
        // created_at is compared as text, so newest first holds only while the timestamps share a
        // format that sorts by time. Documents with equal times have no fixed order.
        return read_documents(conn, "SELECT * FROM documents WHERE case_id = ?1 ORDER BY created_at DESC", case_id);
    });
}

// An association row carries no case id, so the case is reached through its document. Both tables
// have an id column, hence the da. prefixes.
Result<std::vector<DocumentAssociation>> Database::get_associations_for_case(std::string_view case_id) const {
    return with_connection([&](sqlite3* conn) {
        return read_associations(conn,
                                 "SELECT da.id, da.document_id, da.kind, da.target_id "
                                 "FROM document_associations da "
                                 "JOIN documents d ON d.id = da.document_id "
                                 "WHERE d.case_id = ?1",
                                 case_id);
    });
}

// No order is requested, so callers that compare lists must sort them first, as
// stored_version_after_failure does by id.
Result<std::vector<DocumentAssociation>> Database::get_associations_for_document(std::string_view document_id) const {
    return with_connection([&](sqlite3* conn) {
        return read_associations(
            conn, "SELECT id, document_id, kind, target_id FROM document_associations WHERE document_id = ?1",
            document_id);
    });
}

Result<std::vector<std::string>> Database::document_ids_for_case(std::string_view case_id) const {
    return with_connection(
        [&](sqlite3* conn) { return read_ids(conn, "SELECT id FROM documents WHERE case_id = ?1", &case_id); });
}

Result<std::vector<std::string>> Database::all_document_ids() const {
    return with_connection([](sqlite3* conn) { return read_ids(conn, "SELECT id FROM documents", nullptr); });
}

// An error does not prove that nothing was stored, since a commit can fail after writing;
// store_new_document therefore looks the record up again before removing its file.
Result<void> Database::insert_document(const DocumentRecord& document,
                                       const std::vector<DocumentAssociation>& associations) const {
    return with_transaction([&](sqlite3* conn) { return insert_document_rows(conn, document, associations); });
}

// Only the editable columns and updated_at change. The case, original filename, MIME type, size,
// checksum and creation time keep their stored values, whatever the record passed in says. The
// associations are replaced as a whole, so the caller must pass the full list; an empty one
// removes them all.
Result<void> Database::update_document_metadata(const DocumentRecord& d,
                                                const std::vector<DocumentAssociation>& associations) const {
    auto tags = tags_text(d.tags);
    if (!tags) return std::unexpected(tags.error());
    return with_transaction([&](sqlite3* conn) -> Result<void> {
        {
            auto statement = Statement::prepare(
                conn,
                "UPDATE documents SET title = ?1, doc_type = ?2, document_date = ?3, description = ?4, "
                "tags = ?5, search_text = ?6, updated_at = ?7 WHERE id = ?8");
            if (!statement) return std::unexpected(statement.error());
            Result<void> bound = statement->bind_text(1, d.title);
            if (bound) bound = statement->bind_text(2, d.doc_type);
            if (bound) bound = statement->bind_optional_text(3, d.document_date);
            if (bound) bound = statement->bind_optional_text(4, d.description);
            if (bound) bound = statement->bind_text(5, *tags);
            if (bound) bound = statement->bind_optional_text(6, d.search_text);
            if (bound) bound = statement->bind_text(7, d.updated_at);
            if (bound) bound = statement->bind_text(8, d.id);
            if (!bound) return bound;
            if (auto r = statement->run(); !r) return r;
        }
        // SQLite counts the rows the WHERE clause matched, even when the new values equal the old
        // ones, so zero means the id does not exist. The count must be read before the DELETE
        // below, which would overwrite it.
        if (sqlite3_changes(conn) == 0) {
            return std::unexpected(AppError::not_found(std::string(kDocumentNotFoundForEdit)));
        }
        // The old links go before the new ones are inserted, so an association that keeps its id
        // across the edit does not meet its own earlier row.
        auto statement = Statement::prepare(conn, "DELETE FROM document_associations WHERE document_id = ?1");
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, d.id); !r) return r;
        if (auto r = statement->run(); !r) return r;
        return insert_associations(conn, d.id, associations);
    });
}

// The number of deleted rows is not checked, so deleting an unknown id succeeds, unlike an edit or
// a replacement, which report not found.
Result<void> Database::delete_document(std::string_view document_id) const {
    return with_connection([&](sqlite3* conn) -> Result<void> {
        auto statement = Statement::prepare(conn, "DELETE FROM documents WHERE id = ?1");
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, document_id); !r) return r;
        return statement->run();
    });
}

// The row is deleted and inserted anew instead of updated, so every column comes from the new
// record, including the checksum, size and creation time. One transaction covers the check, the
// delete and the insert, so a failure midway does not lose the old version.
Result<void> Database::replace_document(const DocumentRecord& document,
                                        const std::vector<DocumentAssociation>& associations) const {
    return with_transaction([&](sqlite3* conn) -> Result<void> {
        {
            auto statement = Statement::prepare(conn, "SELECT case_id FROM documents WHERE id = ?1");
            if (!statement) return std::unexpected(statement.error());
            if (auto r = statement->bind_text(1, document.id); !r) return r;
            auto row = statement->step();
            if (!row) return std::unexpected(row.error());
            if (!*row) return std::unexpected(AppError::not_found(std::string(kDocumentNotFoundMessage)));
            // A document belongs to its case for good.
            if (statement->column_text(0) != document.case_id) {
                // Returning here, before the DELETE, leaves the stored row and its associations as
                // they were.
                return std::unexpected(invalid_field_error("caseId"));
            }
        }
        // Its associations go with the row.
        auto statement = Statement::prepare(conn, "DELETE FROM documents WHERE id = ?1");
        if (!statement) return std::unexpected(statement.error());
        if (auto r = statement->bind_text(1, document.id); !r) return r;
        // The new row has the same id, so the old one must be gone before the insert.
        if (auto r = statement->run(); !r) return r;
        return insert_document_rows(conn, document, associations);
    });
}

// Everything is replaced in one transaction, so a failure in the documents also undoes the cases
// and events already written. Empty document input leaves both document tables empty.
Result<void> Database::replace_all_data_full(const std::vector<json>& cases, const std::vector<json>& events,
                                             const std::vector<DocumentRecord>& documents,
                                             const std::vector<DocumentAssociationGroup>& associations) const {
    return with_transaction([&](sqlite3* conn) -> Result<void> {
        // Cases come first because each document row names its case by case_id.
        if (auto r = replace_case_and_event_rows(conn, cases, events); !r) return r;
        return replace_documents_rows(conn, documents, associations);
    });
}

}  // namespace orvalin::storage
