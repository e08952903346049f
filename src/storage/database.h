// The core's one connection to the encrypted database file `orvalin.db`, behind one mutex.
//
// Every storage operation takes the lock once (lock(), with_connection() or with_transaction()),
// keeps it until its last statement, commit or rollback is done, and releases it before touching
// any vault file. Statements are prepared anew for each operation with positional parameters.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "storage/app_error.h"
#include "storage/document_records.h"
#include "storage/key_store.h"
#include "storage/master_key.h"
#include "storage/vault_file_ops.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvalin::storage {

inline constexpr std::string_view kDatabaseFileName = "orvalin.db";
inline constexpr int kSchemaVersion = 4;

// Set on the connection after its three fixed settings; none of it changes the file. The page cache
// holds up to 64 MiB of decrypted pages (the engine's default is 2 MiB): a page that falls out of the
// cache costs a read, a check of its HMAC and a decryption when it is needed again, and a page that
// falls out in the middle of a transaction is encrypted and written to the log more than once. The
// cache grows only as pages are read, so a small file keeps it small.
inline constexpr const char* kConnectionTuning = "PRAGMA cache_size=-65536";

// Runs one or more statements given as one text (no parameters, no rows read).
Result<void> execute(sqlite3* conn, const char* sql);

// Brings the schema up to kSchemaVersion, one committed transaction per version step.
Result<void> migrate(sqlite3* conn);

// The statements of schema version `version` (1 to kSchemaVersion) as migrate runs them; for the
// benchmark that builds the same schema on plain SQLite.
const char* schema_batch(int version);

// A prepared statement, finalized when dropped. Binding indexes are 1-based (?1, ?2, ...), column
// indexes 0-based.
class Statement {
public:
    static Result<Statement> prepare(sqlite3* conn, std::string_view sql);

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Result<void> bind_text(int index, std::string_view value);
    Result<void> bind_int64(int index, std::int64_t value);
    Result<void> bind_null(int index);
    Result<void> bind_optional_text(int index, const std::optional<std::string>& value);

    // One step: true when a row is ready to be read, false when the statement is done.
    Result<bool> step();
    // Steps until done (for statements that return no rows).
    Result<void> run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    std::string column_text(int column) const;
    std::optional<std::string> column_optional_text(int column) const;
    std::int64_t column_int64(int column) const;
    bool column_is_null(int column) const;

    sqlite3_stmt* handle() const noexcept { return stmt_; }

private:
    Statement(sqlite3* conn, sqlite3_stmt* stmt) noexcept : conn_(conn), stmt_(stmt) {}
    Result<void> check_bind(int rc);

    sqlite3* conn_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction on a locked connection: BEGIN DEFERRED, then commit(); dropped without a commit it
// rolls back (ignoring a failing rollback), so a multi-statement change lands whole or not at all.
class Transaction {
public:
    static Result<Transaction> begin(sqlite3* conn);

    Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // COMMIT. If it fails while the connection is still inside the transaction, rolls back and
    // returns the commit's error.
    Result<void> commit();

private:
    explicit Transaction(sqlite3* conn) noexcept : conn_(conn) {}
    sqlite3* conn_;
};

// A summary of one case for the home list, computed by the front end from the case and its events
// as they stood at `revision`, under the rules named by `stamp`.
struct CaseListSummary {
    std::string case_id;
    std::int64_t revision = 0;
    std::string stamp;
    std::string summary;  // compact JSON text of an object
};

// Which stored case holds each of some event and document ids, and how many events and documents are
// stored in all: what an import or a restore must know before it judges a file's records.
struct RecordCases {
    struct Held {
        std::string id;
        std::string case_id;
    };
    std::vector<Held> events;     // the named event ids that are stored, each with its case
    std::vector<Held> documents;  // the named document ids that are stored, each with its case
    std::int64_t event_count = 0;
    std::int64_t document_count = 0;
};

class Database {
    struct Shared;

public:
    // Opens `orvalin.db` in the application data directory, creating the directory, the master key
    // (when safe) and the file as needed. The first form uses the platform's credential store.
    static Result<Database> open(const std::filesystem::path& app_data_dir);
    static Result<Database> open(const std::filesystem::path& app_data_dir, KeyStore& key_store);
    // Opens (or creates) the file at `path` with the given key, sets the connection and migrates.
    static Result<Database> open_with_key(const std::filesystem::path& path, const MasterKey& key);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Exclusive use of the connection until dropped. If it is dropped while an exception is on
    // its way out, the lock is marked broken and every later attempt to take it stops the program.
    class Connection {
    public:
        Connection(Connection&&) = delete;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        ~Connection();
        sqlite3* get() const noexcept { return conn_; }

    private:
        friend class Database;
        explicit Connection(Shared& shared);
        Shared& shared_;
        std::unique_lock<std::mutex> lock_;
        sqlite3* conn_;
        int exceptions_at_start_;
    };

    [[nodiscard]] Connection lock() const;

    // Runs body(conn) under the lock.
    template <class F>
    auto with_connection(F&& body) const -> std::invoke_result_t<F, sqlite3*> {
        Connection conn = lock();
        return std::forward<F>(body)(conn.get());
    }

    // Runs body(conn) in one transaction under the lock: committed when body succeeds, rolled back
    // when it returns an error. body returns a Result.
    template <class F>
    auto with_transaction(F&& body) const -> std::invoke_result_t<F, sqlite3*> {
        using R = std::invoke_result_t<F, sqlite3*>;
        Connection conn = lock();
        auto transaction = Transaction::begin(conn.get());
        if (!transaction) return R(std::unexpect, transaction.error());
        R result = std::forward<F>(body)(conn.get());
        if (!result) return result;
        if (auto committed = transaction->commit(); !committed) return R(std::unexpect, committed.error());
        return result;
    }

    // ---- Case, event and document operations are declared below this line. ----

    // ---- Cases and events (case_storage.cpp) ---------------------------------------------------
    // Case and event records are the front end's JSON objects, stored whole as compact JSON text
    // with the members of every object in ascending key order; `id`, `createdAt`, `caseId` and
    // `recordedAt` are copied into their columns. Every value reaches SQL as a bound parameter.

    // All cases, newest `createdAt` first.
    Result<std::vector<nlohmann::json>> list_cases() const;
    // The case, or nothing when no row has this id. A failed read is an error, never "nothing".
    Result<std::optional<nlohmann::json>> get_case(std::string_view case_id) const;
    // The case's events, in no particular order.
    Result<std::vector<nlohmann::json>> get_events_for_case(std::string_view case_id) const;
    // Inserts a new case with its first event, in one transaction.
    Result<void> create_case(const nlohmann::json& case_record, const nlohmann::json& first_event) const;
    // Creates or replaces the case.
    Result<void> update_case(const nlohmann::json& case_record) const;
    // Inserts a new event; an id that exists is an error.
    Result<void> add_event(const nlohmann::json& event) const;
    // Creates or replaces the event. An event never changes its case: an id stored under another
    // case is refused (Validation, naming `id`) and nothing is written.
    Result<void> update_event(const nlohmann::json& event) const;
    // Sets the event's `status` to "voided". No such event: success, nothing changes. A failed read
    // is an error.
    Result<void> void_event(std::string_view event_id) const;
    Result<void> delete_event(std::string_view event_id) const;
    // Removes the case with its events and documents (their associations follow); no vault file.
    Result<void> delete_case(std::string_view case_id) const;
    // Removes every case, event and document; no vault file.
    Result<void> delete_all_data() const;
    // Upserts one case and its events in one transaction; the case's other events stay. An event whose
    // `caseId` is not the case's id, or whose id is stored under another case, is refused (Validation,
    // naming `caseId` or `id`) and nothing is written.
    Result<void> import_case_bundle(const nlohmann::json& case_record,
                                    const std::vector<nlohmann::json>& events) const;
    // Replaces every case and event in one transaction; documents are not touched.
    Result<void> replace_all_data(const std::vector<nlohmann::json>& cases,
                                  const std::vector<nlohmann::json>& events) const;
    // The case of each named event and document id that is stored (the case a write of that id is
    // held to), with the number of stored events and documents, read in one transaction. An id named
    // twice is answered once; an id not stored is not answered.
    Result<RecordCases> record_cases(const std::vector<std::string>& event_ids,
                                     const std::vector<std::string>& document_ids) const;

    // ---- The home list's rows (case_list_cache.cpp) ---------------------------------------------
    // Every case's id with its list revision and, when the summary stored for it was made under
    // `stamp` and is a readable JSON object, that summary ([{"id","revision","summary"?}], newest
    // case first). Written as the JSON text of the answer, in one read transaction.
    Result<std::string> case_list_rows(std::string_view stamp) const;
    // The named cases that exist, in the order named (each once), each with its record, its list
    // revision and its events in get_events_for_case's order ([{"caseRecord","revision","events"}]),
    // read in one transaction: what the page derives their rows from.
    Result<std::string> case_list_sources(const std::vector<std::string>& case_ids) const;
    // Stores each summary whose case is still at the given revision, in one transaction; returns
    // how many were stored.
    Result<std::int64_t> put_case_list_summaries(const std::vector<CaseListSummary>& summaries) const;

    // ---- Documents (document_storage.cpp) ------------------------------------------------------

    // The document, or nothing when no row has this id. A failed read (a row that cannot be
    // mapped included) is an error, never "nothing".
    Result<std::optional<DocumentRecord>> get_document(std::string_view document_id) const;
    // The case's documents, newest `createdAt` first.
    Result<std::vector<DocumentRecord>> list_documents_for_case(std::string_view case_id) const;
    Result<std::vector<DocumentAssociation>> get_associations_for_case(std::string_view case_id) const;
    Result<std::vector<DocumentAssociation>> get_associations_for_document(std::string_view document_id) const;
    Result<std::vector<std::string>> document_ids_for_case(std::string_view case_id) const;
    Result<std::vector<std::string>> all_document_ids() const;
    // Inserts the document and its associations in one transaction.
    Result<void> insert_document(const DocumentRecord& document,
                                 const std::vector<DocumentAssociation>& associations) const;
    // Changes title, type, date, description, tags, extracted text and `updatedAt`, and replaces
    // the associations as a set. No such document: NotFound.
    Result<void> update_document_metadata(const DocumentRecord& document,
                                          const std::vector<DocumentAssociation>& associations) const;
    // Removes the row and its associations; the vault file is the caller's.
    Result<void> delete_document(std::string_view document_id) const;
    // Puts `document` and its associations in place of the stored document of the same id and case, in
    // one transaction; the vault file is the caller's. No such document: NotFound; stored under another
    // case: Validation (naming `caseId`). Either way nothing changes.
    Result<void> replace_document(const DocumentRecord& document,
                                  const std::vector<DocumentAssociation>& associations) const;
    // Replaces every case, event, document and association in one transaction; no vault file.
    Result<void> replace_all_data_full(const std::vector<nlohmann::json>& cases,
                                       const std::vector<nlohmann::json>& events,
                                       const std::vector<DocumentRecord>& documents,
                                       const std::vector<DocumentAssociationGroup>& associations) const;

private:
    explicit Database(sqlite3* conn);
    std::unique_ptr<Shared> shared_;
};

// ---- Case, event and document rows inside a caller's lock and transaction -----------------------

// Deletes every case and event, runs insert_rows (which writes the new ones, if any), and gives every
// case then stored a cache row with no summary at one revision never given before. The per-row
// triggers are off meanwhile, so that the engine drops the tables' pages at once instead of deleting
// 100,000 events one by one and 100,000 inserts do not each update the cache; the end state is the
// one the triggers would have left.
Result<void> replace_all_case_rows(sqlite3* conn, const std::function<Result<void>()>& insert_rows);
// Deletes every case and event, then inserts the given ones with plain inserts, in order.
Result<void> replace_case_and_event_rows(sqlite3* conn, const std::vector<nlohmann::json>& cases,
                                         const std::vector<nlohmann::json>& events);
// Inserts the document row and its association rows (each stored under the document's id).
Result<void> insert_document_rows(sqlite3* conn, const DocumentRecord& document,
                                  const std::vector<DocumentAssociation>& associations);
// Deletes every document and association, then inserts the given documents, each with the list of
// the first group that names it (none: no associations).
Result<void> replace_documents_rows(sqlite3* conn, const std::vector<DocumentRecord>& documents,
                                    const std::vector<DocumentAssociationGroup>& associations);

// Deletes the case (rows first, committed), then removes its documents' vault files and their
// restore copies (".bak"); a file that cannot be removed is left for the start-up reconciliation.
Result<void> delete_case_with_files(const Database& db, const std::filesystem::path& vault_dir,
                                    std::string_view case_id, VaultFileOps& ops = system_vault_file_ops());
// The same for all data.
Result<void> delete_all_data_with_files(const Database& db, const std::filesystem::path& vault_dir,
                                        VaultFileOps& ops = system_vault_file_ops());

}  // namespace orvalin::storage
