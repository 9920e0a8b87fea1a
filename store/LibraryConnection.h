#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

// A connection of its own on a library file, for the work that goes past the
// template collection: import, backup and check.
namespace library {

// How long a statement waits for another program's lock before it gives up:
// five seconds unless set otherwise (a test of the refusal need not wait so long).
int LockWaitMs();
void SetLockWaitMs(int ms);

// Opens the file the way the collection does: only an existing regular file,
// never created, nothing written by the opening itself; one thread per
// connection, and every write on disk before it returns. Fails with a message
// that begins with `cannot` (e.g. "Cannot back up the library X: "). The
// connection waits up to lockWaitMs for another program's lock.
std::unique_ptr<SQLite::Database> Open(const QString& path, const QString& cannot, int lockWaitMs = LockWaitMs());

// Makes the connection wait up to ms for another program's lock, trying again
// every millisecond. The engine's own wait backs off to a try every 100 ms,
// which can keep missing the short moments between a busy writer's writes.
void WaitForLocks(SQLite::Database& db, int ms);

// What the engine's refusal means for the user, with the engine's own words.
QString Reason(const SQLite::Exception& e);
// The same for a refusal to open or read the library, which may also come of a
// journal another program left that cannot be rolled back where it is.
QString ReadFailureReason(const QString& path, const SQLite::Exception& e);

// What the table Kovell is used for: reading needs its four columns, writing
// also needs a UID column that numbers new rows by itself.
enum class Use { Read, Write };

// What keeps Tessary from that use of the file's table Kovell: no such table,
// a missing column, or a UID column that gives new rows no UID. Empty when the
// table has the shape Tessary needs. Reads only; the engine's errors reach the caller.
std::optional<QString> TableShapeProblem(SQLite::Database& db, Use use);

// The whole message for an add that is refused because the library at path has
// no UID left that the programs can read (they read UIDs as 32-bit numbers):
// what failed, why, and how to go on with a copy of the library.
QString UidsUsedUp(const QString& path);

} // namespace library
