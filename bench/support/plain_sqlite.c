/* The amalgamation compiled without the codec, with its whole API turned into file-local functions. */
#define SQLITE_API static
#define SQLITE_EXTERN
#include "sqlite3.c"

#include "plain_sqlite.h"

const struct plain_sqlite_api* plain_sqlite(void) {
    static const struct plain_sqlite_api api = {
        sqlite3_libversion, sqlite3_open_v2, sqlite3_close_v2, sqlite3_exec,        sqlite3_prepare_v2,
        sqlite3_bind_text,  sqlite3_bind_int64, sqlite3_step,  sqlite3_reset,       sqlite3_finalize,
        sqlite3_column_text, sqlite3_column_bytes, sqlite3_errmsg,
    };
    return &api;
}
