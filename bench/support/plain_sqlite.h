/* Plain SQLite (no encryption) compiled from the same amalgamation as our SQLCipher, for benchmarks
 * that compare the two in one run. Every sqlite3_* function of this copy is private to its object
 * file; it is reached only through the table below, so it can sit beside SQLCipher in one program. */
#ifndef ORVALIN_BENCH_PLAIN_SQLITE_H
#define ORVALIN_BENCH_PLAIN_SQLITE_H

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

struct plain_sqlite_api {
    const char* (*libversion)(void);
    int (*open_v2)(const char*, sqlite3**, int, const char*);
    int (*close_v2)(sqlite3*);
    int (*exec)(sqlite3*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    int (*prepare_v2)(sqlite3*, const char*, int, sqlite3_stmt**, const char**);
    int (*bind_text)(sqlite3_stmt*, int, const char*, int, void (*)(void*));
    int (*bind_int64)(sqlite3_stmt*, int, sqlite3_int64);
    int (*step)(sqlite3_stmt*);
    int (*reset)(sqlite3_stmt*);
    int (*finalize)(sqlite3_stmt*);
    const unsigned char* (*column_text)(sqlite3_stmt*, int);
    int (*column_bytes)(sqlite3_stmt*, int);
    const char* (*errmsg)(sqlite3*);
};

const struct plain_sqlite_api* plain_sqlite(void);

#ifdef __cplusplus
}
#endif

#endif
