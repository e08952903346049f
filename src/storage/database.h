// The core's one connection to the encrypted database file `orvalin.db`, behind one mutex.
//
// Every storage operation takes the lock once (lock(), with_connection() or with_transaction()),
// keeps it until its last statement, commit or rollback is done, and releases it before touching
// any vault file. Statements are prepared anew for each operation with positional parameters.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "storage/app_error.h"
#include "storage/key_store.h"
#include "storage/master_key.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orvalin::storage {

inline constexpr std::string_view kDatabaseFileName = "orvalin.db";
inline constexpr int kSchemaVersion = 3;

// Runs one or more statements given as one text (no parameters, no rows read).
Result<void> execute(sqlite3* conn, const char* sql);

// Brings the schema up to kSchemaVersion, one committed transaction per version step.
Result<void> migrate(sqlite3* conn);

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

private:
    explicit Database(sqlite3* conn);
    std::unique_ptr<Shared> shared_;
};

}  // namespace orvalin::storage
