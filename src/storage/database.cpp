/*
 * Opens one keyed SQLite connection, raises its schema version by version, and supplies the
 * statement, transaction and lock types that storage operations run on. Opening follows a fixed
 * order: directory, master key, file, key on the connection, a first read that tests the key,
 * connection settings, migrations. The finished connection then lives in a heap-allocated Shared
 * beside its mutex, and a caller reaches it through a Connection that holds the mutex for its own
 * lifetime. SQLite failures come back as Result errors built from the connection, so they are
 * captured before a rollback or close can replace them.
 */
#include "storage/database.h"

#include "storage/page_crypto.h"
#include "storage/private_files.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>

namespace orvalin::storage {
namespace {

// Version n's statements, applied as one batch inside the transaction of step n.
constexpr const char* kMigrations[kSchemaVersion] = {
    // 1: cases and their events
    R"sql(
CREATE TABLE IF NOT EXISTS cases (
    id TEXT PRIMARY KEY NOT NULL,
    created_at TEXT NOT NULL,
    data TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_cases_created_at ON cases(created_at);
CREATE TABLE IF NOT EXISTS events (
    id TEXT PRIMARY KEY NOT NULL,
    case_id TEXT NOT NULL,
    recorded_at TEXT NOT NULL,
    data TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_events_case_id ON events(case_id);
CREATE INDEX IF NOT EXISTS idx_events_recorded_at ON events(recorded_at);
)sql",
    // 2: document metadata and the document's links to parts of its case
    R"sql(
CREATE TABLE IF NOT EXISTS documents (
    id TEXT PRIMARY KEY NOT NULL,
    case_id TEXT NOT NULL,
    original_filename TEXT NOT NULL,
    title TEXT NOT NULL,
    doc_type TEXT NOT NULL,
    document_date TEXT,
    description TEXT,
    tags TEXT NOT NULL DEFAULT '[]',
    mime_type TEXT NOT NULL,
    size_bytes INTEGER NOT NULL,
    checksum_sha256 TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_documents_case_id ON documents(case_id);
CREATE INDEX IF NOT EXISTS idx_documents_checksum ON documents(checksum_sha256);
CREATE TABLE IF NOT EXISTS document_associations (
    id TEXT PRIMARY KEY NOT NULL,
    document_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    target_id TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_doc_assoc_document_id ON document_associations(document_id);
CREATE INDEX IF NOT EXISTS idx_doc_assoc_target ON document_associations(kind, target_id);
)sql",
    // 3: text extracted from the document, for content search
    R"sql(
ALTER TABLE documents ADD COLUMN search_text TEXT;
)sql",
    // 4: the home list's per-case summaries, kept by the front end to spare deriving every case at
    // every start. The triggers below, not the program's code, keep a summary from outliving the
    // rows it was computed from: any change to a case or to one of its events (for an event moved
    // to another case, both cases) gives the case a new revision and clears its summary, whoever
    // writes. Revisions come from one counter that only grows, so a revision is never given twice,
    // even to a case deleted and created again, and a summary computed from an older read can never
    // be stored. An INSERT OR REPLACE that removes an event with the same id fires no delete trigger:
    // the before-insert trigger covers the case of the event it replaces. The table holds nothing
    // that cannot be derived again; no backup or export reads it.
    R"sql(
CREATE TABLE IF NOT EXISTS case_list_cache (
    case_id TEXT PRIMARY KEY NOT NULL,
    revision INTEGER NOT NULL,
    stamp TEXT,
    summary TEXT
);
CREATE TABLE IF NOT EXISTS case_list_revision (
    id INTEGER PRIMARY KEY NOT NULL CHECK (id = 1),
    last INTEGER NOT NULL
);
INSERT INTO case_list_cache (case_id, revision) SELECT id, rowid FROM cases;
INSERT INTO case_list_revision (id, last) SELECT 1, coalesce(max(revision), 0) FROM case_list_cache;

CREATE TRIGGER IF NOT EXISTS case_list_case_inserted AFTER INSERT ON cases BEGIN
    UPDATE case_list_revision SET last = last + 1 WHERE id = 1;
    DELETE FROM case_list_cache WHERE case_id = NEW.id;
    INSERT INTO case_list_cache (case_id, revision) SELECT NEW.id, last FROM case_list_revision WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS case_list_case_updated AFTER UPDATE ON cases BEGIN
    UPDATE case_list_revision SET last = last + 1 WHERE id = 1;
    DELETE FROM case_list_cache WHERE case_id IN (OLD.id, NEW.id);
    INSERT INTO case_list_cache (case_id, revision) SELECT NEW.id, last FROM case_list_revision WHERE id = 1;
END;
CREATE TRIGGER IF NOT EXISTS case_list_case_deleted AFTER DELETE ON cases BEGIN
    DELETE FROM case_list_cache WHERE case_id = OLD.id;
END;

CREATE TRIGGER IF NOT EXISTS case_list_event_replacing BEFORE INSERT ON events
WHEN EXISTS (SELECT 1 FROM events WHERE id = NEW.id) BEGIN
    UPDATE case_list_revision SET last = last + 1 WHERE id = 1;
    UPDATE case_list_cache SET revision = (SELECT last FROM case_list_revision WHERE id = 1),
        stamp = NULL, summary = NULL
    WHERE case_id = (SELECT case_id FROM events WHERE id = NEW.id);
END;
CREATE TRIGGER IF NOT EXISTS case_list_event_inserted AFTER INSERT ON events BEGIN
    UPDATE case_list_revision SET last = last + 1 WHERE id = 1;
    UPDATE case_list_cache SET revision = (SELECT last FROM case_list_revision WHERE id = 1),
        stamp = NULL, summary = NULL
    WHERE case_id = NEW.case_id;
END;
CREATE TRIGGER IF NOT EXISTS case_list_event_updated AFTER UPDATE ON events BEGIN
    UPDATE case_list_revision SET last = last + 1 WHERE id = 1;
    UPDATE case_list_cache SET revision = (SELECT last FROM case_list_revision WHERE id = 1),
        stamp = NULL, summary = NULL
    WHERE case_id IN (OLD.case_id, NEW.case_id);
END;
CREATE TRIGGER IF NOT EXISTS case_list_event_deleted AFTER DELETE ON events BEGIN
    UPDATE case_list_revision SET last = last + 1 WHERE id = 1;
    UPDATE case_list_cache SET revision = (SELECT last FROM case_list_revision WHERE id = 1),
        stamp = NULL, summary = NULL
    WHERE case_id = OLD.case_id;
END;
)sql",
};

void log_warning(std::string_view text) { std::clog << "[orvalin] אזהרה: " << text << std::endl; }

// Owns the handle while open_with_key is still setting it up, so each early return closes it.
// release() empties the holder, after which the destructor does nothing.
struct ConnectionCloser {
    sqlite3* conn;
    ~ConnectionCloser() {
        if (conn != nullptr) sqlite3_close_v2(conn);
    }
    sqlite3* release() { return std::exchange(conn, nullptr); }
};

Result<void> apply_key(sqlite3* conn, const MasterKey& key) {
    // The raw-key form x'<64 hex digits>' makes the engine take the bytes as the 256-bit key, with no
    // passphrase derivation. It goes through the key call, never through SQL text.
    std::string hex = key.to_hex();
    std::string key_text;
    // 64 hex digits plus x and two quotes make 67 characters. Reserving them up front keeps the
    // appends from reallocating, which would leave a copy of the key in freed memory that
    // secure_wipe never reaches.
    key_text.reserve(hex.size() + 3);
    key_text += "x'";
    key_text += hex;
    key_text += "'";
    secure_wipe(hex);
    const int rc = sqlite3_key_v2(conn, "main", key_text.data(), static_cast<int>(key_text.size()));
    // Wiped before rc is examined, so the key text is cleared on the failure path too.
    secure_wipe(key_text);
    if (rc != SQLITE_OK) return std::unexpected(from_sqlite_error(conn));
    return {};
}

// Setting a key does not test it: a wrong one shows only when a page is first read and fails to
// decrypt. Counting sqlite_master forces that read. The count itself is ignored, and a new, empty
// database passes with 0.
Result<void> verify_key(sqlite3* conn) {
    auto statement = Statement::prepare(conn, "SELECT count(*) FROM sqlite_master");
    if (!statement) return std::unexpected(statement.error());
    auto row = statement->step();
    if (!row) return std::unexpected(row.error());
    return {};
}

Result<void> set_connection(sqlite3* conn) {
    {
        auto statement = Statement::prepare(conn, "PRAGMA journal_mode='WAL'");
        if (!statement) return std::unexpected(statement.error());
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        std::string mode = *row ? statement->column_text(0) : std::string();
        // The cast to unsigned char is needed because std::tolower is undefined for negative char
        // values.
        for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (mode != "wal") {
            log_warning("מצב היומן WAL לא הופעל במסד הנתונים; מצב היומן בפועל: " +
                        (mode.empty() ? std::string("(לא ידוע)") : mode));
        }
    }
    if (auto r = execute(conn, "PRAGMA synchronous='FULL'"); !r) return r;
    if (auto r = execute(conn, "PRAGMA foreign_keys='ON'"); !r) return r;
    return execute(conn, kConnectionTuning);
}

// Requires version in 1 to kSchemaVersion, since it indexes kMigrations at version - 1, and no
// transaction already open on the connection.
Result<void> migration_step(sqlite3* conn, int version) {
    if (auto begun = execute(conn, "BEGIN;"); !begun) return begun;
    Result<void> applied = execute(conn, kMigrations[version - 1]);
    if (applied) {
        const std::string set_version = "PRAGMA user_version=" + std::to_string(version);
        applied = execute(conn, set_version.c_str());
    }
    // applied already holds the batch's error, so running ROLLBACK on the same connection does not
    // overwrite it.
    if (!applied) {
        if (auto rolled_back = execute(conn, "ROLLBACK;"); !rolled_back) return rolled_back;
        return applied;
    }
    return execute(conn, "COMMIT;");
}

}  // namespace

// ---- free helpers -------------------------------------------------------------------------------

Result<void> execute(sqlite3* conn, const char* sql) {
    // sqlite3_exec stops at the first failing statement, and earlier ones in the text keep their
    // effect unless a surrounding transaction is rolled back.
    if (sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return std::unexpected(from_sqlite_error(conn));
    }
    return {};
}

const char* schema_batch(int version) {
    // Out-of-range versions such as 0 or 5 give null instead of reading past the array.
    return version >= 1 && version <= kSchemaVersion ? kMigrations[version - 1] : nullptr;
}

Result<void> migrate(sqlite3* conn) {
    int version = 0;
    {
        auto statement = Statement::prepare(conn, "PRAGMA user_version");
        if (!statement) return std::unexpected(statement.error());
        auto row = statement->step();
        if (!row) return std::unexpected(row.error());
        if (*row) version = static_cast<int>(statement->column_int64(0));
    }
    // A new file reports 0 and runs steps 1 to 4; a file at 2 runs 3 and 4; one at 4 or above runs
    // none and succeeds. Each step commits by itself, so a failure in step 4 leaves the file at
    // version 3 and the next open resumes there.
    for (int step = version < 0 ? 1 : version + 1; step <= kSchemaVersion; ++step) {
        if (auto applied = migration_step(conn, step); !applied) return applied;
    }
    return {};
}

// ---- Statement ----------------------------------------------------------------------------------

Result<Statement> Statement::prepare(sqlite3* conn, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    // The length is passed because a string_view need not end in a null character. With no tail
    // pointer requested, only the first statement in sql is compiled; batches belong in execute.
    if (sqlite3_prepare_v2(conn, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::unexpected(from_sqlite_error(conn));
    }
    return Statement(conn, stmt);
}

// The source is left with null pointers, so its destructor finalizes nothing and the statement has
// one owner.
Statement::Statement(Statement&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this check, a self-move would finalize the statement and then keep the dangling
    // pointer.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        conn_ = std::exchange(other.conn_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Reports, for example, an index the SQL does not have, or a bind on a statement that has been
// stepped and not yet reset.
Result<void> Statement::check_bind(int rc) {
    if (rc != SQLITE_OK) return std::unexpected(from_sqlite_error(conn_));
    return {};
}

Result<void> Statement::bind_text(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so value may go away before
    // step() runs.
    return check_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> Statement::bind_int64(int index, std::int64_t value) {
    return check_bind(sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value)));
}

Result<void> Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(stmt_, index)); }

Result<void> Statement::bind_optional_text(int index, const std::optional<std::string>& value) {
    // No value is stored as NULL and an empty string as empty text; column_optional_text keeps the
    // same distinction when reading.
    return value ? bind_text(index, *value) : bind_null(index);
}

Result<bool> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Everything except a row or completion is an error here, a busy database included.
    return std::unexpected(from_sqlite_error(conn_));
}

Result<void> Statement::run() {
    for (;;) {
        auto row = step();
        if (!row) return std::unexpected(row.error());
        if (!*row) return {};
    }
}

void Statement::reset() {
    // The result is ignored because sqlite3_reset only repeats the failure that the last step()
    // already returned. Resetting keeps the old bindings, so they are cleared separately: a
    // parameter not bound again is then NULL, not the previous run's value.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::column_text(int column) const {
    // The text is fetched before its size, because fetching may convert the value and the size
    // must describe the converted form: an integer 42 becomes "42" with size 2. Using the size
    // keeps embedded null characters, and the copy outlives SQLite's buffer, which the next step
    // invalidates. NULL becomes an empty string.
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                           : std::string();
}

std::optional<std::string> Statement::column_optional_text(int column) const {
    // The type is checked first, since column_text turns NULL into an empty string and SQLite
    // leaves the column type undefined after a conversion.
    if (column_is_null(column)) return std::nullopt;
    return column_text(column);
}

// NULL reads as 0; callers that must tell them apart ask column_is_null first.
std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::column_is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

// ---- Transaction --------------------------------------------------------------------------------

Result<Transaction> Transaction::begin(sqlite3* conn) {
    // DEFERRED takes no file lock until the first read or write. SQLite does not nest
    // transactions, so a second BEGIN fails here; no Transaction object is then made, and the
    // outer one is not rolled back by mistake.
    if (auto begun = execute(conn, "BEGIN DEFERRED"); !begun) return std::unexpected(begun.error());
    return Transaction(conn);
}

Result<void> Transaction::commit() {
    // Ownership is given up before COMMIT, so the destructor has nothing left to undo. A second
    // commit(), or one on a moved-from object, finds null and reports success without running
    // anything.
    sqlite3* conn = std::exchange(conn_, nullptr);
    if (conn == nullptr) return {};
    auto committed = execute(conn, "COMMIT");
    // Autocommit is 0 only while a transaction is open. Some failures make SQLite roll back by
    // itself, and others, such as a busy database, leave the transaction open and it must be ended
    // before the connection is used again.
    if (!committed && sqlite3_get_autocommit(conn) == 0) sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    return committed;
}

Transaction::~Transaction() {
    // In with_transaction the Transaction is declared after the Connection and so destroyed first,
    // which means this rollback still runs under the lock.
    if (conn_ != nullptr && sqlite3_get_autocommit(conn_) == 0) {
        sqlite3_exec(conn_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// ---- Database -----------------------------------------------------------------------------------

struct Database::Shared {
    std::mutex mutex;
    sqlite3* conn = nullptr;
    bool broken = false;

    ~Shared() {
        if (conn != nullptr) sqlite3_close_v2(conn);
    }
};

Database::Database(sqlite3* conn) : shared_(std::make_unique<Shared>()) { shared_->conn = conn; }
// The move operations and destructor are defined here because destroying a unique_ptr to Shared
// needs the complete type, which the header only declares.
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

// The mutex is not recursive, so code holding a Connection must not call lock() again on the same
// thread. The exception count is recorded because a Connection may be taken during unwinding: 1 at
// the start and 1 at the end is a normal finish, while 0 rising to 1 means an exception is leaving
// this scope.
Database::Connection::Connection(Shared& shared)
    : shared_(shared), lock_(shared.mutex), conn_(shared.conn), exceptions_at_start_(std::uncaught_exceptions()) {
    if (shared_.broken) {
        std::fputs("[orvalin] internal error: the database lock is broken after an operation ended abnormally\n",
                   stderr);
        std::abort();
    }
}

Database::Connection::~Connection() {
    // The destructor body runs before lock_ is destroyed, so the flag is set before another
    // waiting thread can get the mutex.
    if (std::uncaught_exceptions() > exceptions_at_start_) shared_.broken = true;
}

// A moved-from Database has a null shared_, so it must not be locked.
Database::Connection Database::lock() const { return Connection(*shared_); }

Result<Database> Database::open(const std::filesystem::path& app_data_dir) {
    return open(app_data_dir, platform_key_store());
}

Result<Database> Database::open(const std::filesystem::path& app_data_dir, KeyStore& key_store) {
    // The folder is the user's alone; the database file and its write-ahead files are created 0600
    // (the engine is built with that as its default file mode, and gives its -wal and -shm files the
    // database file's own mode).
    if (auto created = create_private_directories(app_data_dir); !created) {
        return std::unexpected(io_error("יצירת תיקיית נתונים נכשלה", created.error()));
    }

    const std::filesystem::path path = app_data_dir / kDatabaseFileName;
    std::error_code status_ec;
    const auto status = std::filesystem::status(path, status_ec);
    // Determined before open_with_key, which would create the file and make it look as if it had
    // been there all along. The key lookup needs the answer because an existing file is readable
    // only with the key it was written under, not with a new one.
    const bool db_exists = !status_ec && std::filesystem::exists(status);

    auto key = get_or_create_master_key(key_store, kKeyService, kKeyAccount, db_exists);
    if (!key) return std::unexpected(key.error());
    return open_with_key(path, *key);
}

Result<Database> Database::open_with_key(const std::filesystem::path& path, const MasterKey& key) {
    // NOMUTEX turns off SQLite's own locking of the connection, so the mutex in Shared is what
    // serializes threads; the handle must not be used outside a Connection.
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    use_page_crypto(PageCrypto::kept_contexts);
    ConnectionCloser conn{nullptr};
    // The engine takes file names as UTF-8 on every platform.
    const std::u8string file = path.u8string();
    // SQLite usually supplies a handle even when opening fails. The error is read from it first,
    // and then conn closes it on return.
    if (sqlite3_open_v2(reinterpret_cast<const char*>(file.c_str()), &conn.conn, kFlags, nullptr) != SQLITE_OK) {
        return std::unexpected(from_sqlite_error(conn.conn));
    }
    // The key has to be set before anything reads a page, and verify_key follows at once so that a
    // wrong key is reported before any setting or migration runs.
    if (auto r = apply_key(conn.conn, key); !r) return std::unexpected(r.error());
    if (auto r = verify_key(conn.conn); !r) return std::unexpected(r.error());
    if (auto r = set_connection(conn.conn); !r) return std::unexpected(r.error());
    if (auto r = migrate(conn.conn); !r) return std::unexpected(r.error());
    // From here the handle belongs to Shared, which closes it; without release() conn would close
    // it as well.
    return Database(conn.release());
}

}  // namespace orvalin::storage
