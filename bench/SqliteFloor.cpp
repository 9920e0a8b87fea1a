// The floor for a measurement: the engine alone running the statement the
// program runs, on the same file, through the SQLite C API. Each run opens a
// connection (as every Load does), prepares the statement, steps through every
// row reading the columns the program reads, and closes; nothing is kept.
//   SqliteFloor FILE RUNS all
//   SqliteFloor FILE RUNS list         (numbers and descriptions, what a window holds)
//   SqliteFloor FILE RUNS description TERM
//   SqliteFloor FILE RUNS number NUMBER
// Prints the time of each run in milliseconds, one warm-up run first: the
// process's processor time, or the time on the wall with TESSARY_BENCH_CLOCK=wall.
#include "store/DescriptionMatch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int Fail(const char* what, sqlite3* db)
{
    std::fprintf(stderr, "SqliteFloor: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no connection");
    if (db)
        sqlite3_close(db);
    return 1;
}

// One run; bytes counts what was read, so nothing can be left out.
int Run(const char* file, const std::string& mode, const std::string& term, long long& bytes)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return Fail("open", db);
    std::string sql;
    int columns = 3;
    if (mode == "all") {
        sql = "SELECT UID, Template_Number, Description, Template FROM Kovell ORDER BY Template_Number";
        columns = 4;
    } else if (mode == "list") {
        sql = "SELECT UID, Template_Number, Description FROM Kovell ORDER BY Template_Number";
    } else if (mode == "description") {
        RegisterDescriptionMatch(db);
        sql = "SELECT UID, Template_Number, Description FROM Kovell WHERE "
            + DescriptionMatchSql(QStringLiteral("Description")).toStdString() + " ORDER BY Template_Number";
    } else {
        sql = "SELECT UID, Template_Number, Description FROM Kovell WHERE Template_Number = ? ORDER BY Template_Number";
    }
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &query, nullptr) != SQLITE_OK)
        return Fail("prepare", db);
    if (mode == "description") {
        const std::string pattern = "%" + term + "%";
        sqlite3_bind_text(query, 1, pattern.c_str(), int(pattern.size()), SQLITE_TRANSIENT);
    } else if (mode == "number") {
        sqlite3_bind_int(query, 1, std::atoi(term.c_str()));
    }
    int step;
    while ((step = sqlite3_step(query)) == SQLITE_ROW) {
        bytes += sqlite3_column_int(query, 0);
        bytes += sqlite3_column_int(query, 1);
        for (int c = 2; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(query, c);
            bytes += sqlite3_column_bytes(query, c) + (text ? text[0] : 0);
        }
    }
    sqlite3_finalize(query);
    if (step != SQLITE_DONE)
        return Fail("step", db);
    sqlite3_close(db);
    return 0;
}

double NowMs(bool wall)
{
    timespec ts{};
    clock_gettime(wall ? CLOCK_MONOTONIC : CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1.0e3 + double(ts.tv_nsec) / 1.0e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: SqliteFloor FILE RUNS all|list|description TERM|number NUMBER\n");
        return 2;
    }
    const char* file = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    const std::string mode = argv[3];
    const std::string term = argc == 5 ? argv[4] : "";
    const char* clock = std::getenv("TESSARY_BENCH_CLOCK");
    const bool wall = clock && std::strcmp(clock, "wall") == 0;
    long long bytes = 0;
    for (int i = 0; i <= runs; ++i) {
        const double start = NowMs(wall);
        if (Run(file, mode, term, bytes) != 0)
            return 1;
        if (i > 0) // the first run only warms the file cache
            std::printf("%.3f\n", NowMs(wall) - start);
    }
    return bytes < 0 ? 1 : 0;
}
