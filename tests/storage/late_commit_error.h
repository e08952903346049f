// Makes a COMMIT report an error although its data is already written: the hook that SQLite runs
// after each commit in WAL mode fails, and the statement reports that failure after the fact, the
// way a commit whose last flush fails can report an error for data that is already on disk.
#pragma once

#include <sqlite3.h>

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

}  // namespace orvalin::storage::testing
