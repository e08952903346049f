// Makes a COMMIT report an error although its data is already written: the hook that SQLite runs
// after each commit in WAL mode fails, and the statement reports that failure after the fact, the
// way a commit whose last flush fails can report an error for data that is already on disk. Also a
// failed commit after which the connection can no longer read the documents table.
#pragma once

#include <sqlite3.h>

#include <string_view>

#include "storage/database.h"

namespace orvalin::storage::testing {

inline void report_error_after_each_commit(const Database& db, bool on) {
    db.with_connection([&](sqlite3* conn) {
        if (on) {
            sqlite3_wal_hook(conn, [](void*, sqlite3*, const char*, int) { return SQLITE_IOERR; }, nullptr);
        } else {
            sqlite3_wal_autocheckpoint(conn, 1000);
        }
    });
}

// Refuses every read of the documents table.
inline int refuse_document_reads(void*, int action, const char* table, const char*, const char*, const char*) {
    return action == SQLITE_READ && table != nullptr && std::string_view(table) == "documents" ? SQLITE_DENY
                                                                                                 : SQLITE_OK;
}

// Makes the next COMMIT fail, after writing its rows (`rows_written`) or rolling them back, and from
// then on refuses every read of the documents table on this connection, so that whether the rows
// are in cannot be checked.
inline void fail_commit_then_refuse_document_reads(const Database& db, bool rows_written) {
    db.with_connection([&](sqlite3* conn) {
        if (rows_written) {
            sqlite3_wal_hook(
                conn,
                [](void*, sqlite3* c, const char*, int) {
                    sqlite3_set_authorizer(c, refuse_document_reads, nullptr);
                    return SQLITE_IOERR;
                },
                nullptr);
        } else {
            sqlite3_commit_hook(
                conn,
                [](void* c) {
                    sqlite3_set_authorizer(static_cast<sqlite3*>(c), refuse_document_reads, nullptr);
                    return 1;
                },
                conn);
        }
    });
}

}  // namespace orvalin::storage::testing
