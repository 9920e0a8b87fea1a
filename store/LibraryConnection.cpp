/*
 * Opens library files for import, backup and check, and turns engine errors into plain messages.
 * Open first refuses paths that are no regular file or do not exist. It then opens read-write
 * without creating, installs WaitForLocks with the process-wide wait kept by LockWaitMs, and sets
 * synchronous to FULL. Engine errors go through ReadFailureReason, which prefers the
 * stranded-journal explanation to Reason's mapping of error codes. TableShapeProblem tells whether
 * the Kovell table can be read, or also written with engine-assigned UIDs.
 */
#include "store/LibraryConnection.h"

#include "store/Failure.h"
#include "store/LibraryFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <unistd.h>

namespace library {

namespace {
// Read as Open's default argument at each call; a later SetLockWaitMs affects only connections
// opened afterwards, since WaitForLocks copies the value.
int gLockWaitMs = 5000;
}

int LockWaitMs() { return gLockWaitMs; }

void SetLockWaitMs(int ms) { gLockWaitMs = ms; }

namespace {

// A path as one word of a shell command line, for commands a message suggests.
QString ShellWord(const QString& path)
{
    // Paths made only of these characters need no quoting in a shell word.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+:@%=,-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    // A quote cannot sit inside single quotes, so it is closed, escaped and reopened: it's becomes
    // 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString UidsUsedUp(const QString& path)
{
    return QStringLiteral("Cannot add to the library %1: it has used up the UIDs a template can have, so a new "
                          "template would get a UID beyond 2147483647, which Tessary cannot read. Nothing was "
                          "written. A copy of the library with fresh UIDs takes new templates again: export every "
                          "template (tessary-cli --library %2 export all.json), make a new library (tessary-cli "
                          "--library new.mdb create), import them into it (tessary-cli --library new.mdb import "
                          "all.json) and put new.mdb in the place of %1.")
        .arg(path, ShellWord(path));
}

QString Reason(const SQLite::Exception& e)
{
    const QString engine = QString::fromUtf8(e.what());
    QString plain;
    // The extended code comes first because SQLITE_READONLY_DBMOVED is a kind of SQLITE_READONLY
    // and would otherwise get the folder message.
    switch (e.getExtendedErrorCode()) {
    case SQLITE_READONLY_DBMOVED: plain = QStringLiteral("the file was deleted or replaced while it was open"); break;
    default:
        switch (e.getErrorCode()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: plain = QStringLiteral("another program is using the library"); break;
        case SQLITE_READONLY: plain = QStringLiteral("the file or its folder cannot be written"); break;
        case SQLITE_FULL: plain = QStringLiteral("the disk is full"); break;
        case SQLITE_IOERR: plain = QStringLiteral("the file could not be read or written"); break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: plain = QStringLiteral("the file is damaged or is no template library"); break;
        case SQLITE_CANTOPEN: plain = QStringLiteral("the file or its folder cannot be opened"); break;
        // Codes without a plain wording give the engine's text alone, without parentheses.
        default: return engine;
        }
    }
    return QStringLiteral("%1 (%2)").arg(plain, engine);
}

namespace {

// A journal that a program left when it stopped in the middle of a write must be
// rolled back before the library can be read, and that needs a writable folder.
std::optional<QString> StrandedJournal(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    const QString folder = QFileInfo(path).absolutePath();
    // Applies only when a journal file exists and the folder is not writable; otherwise the
    // engine's own reason stands.
    if (!QFileInfo(journal).isFile() || ::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return std::nullopt;
    return QStringLiteral("a program that stopped in the middle of a write left the journal %1, which must be "
                          "rolled back before the library can be read, but the folder %2 cannot be written. Open the "
                          "library once from a folder you can write to, or ask whoever owns the folder.")
        .arg(journal, folder);
}

} // namespace

QString ReadFailureReason(const QString& path, const SQLite::Exception& e)
{
    return StrandedJournal(path).value_or(Reason(e));
}

void WaitForLocks(SQLite::Database& db, int ms)
{
    // The limit travels in the pointer: no state to keep alive beside the connection.
    sqlite3_busy_handler(
        db.getHandle(),
        [](void* limit, int tries) -> int {
            // Returning 0 makes the engine give up with SQLITE_BUSY. Each try sleeps at least a
            // millisecond, so the limit in tries roughly bounds the wait in ms. With ms 0 the
            // first call gives up at once.
            if (tries >= int(reinterpret_cast<quintptr>(limit)))
                return 0;
            sqlite3_sleep(1);
            return 1;
        },
        reinterpret_cast<void*>(quintptr(ms)));
}

std::unique_ptr<SQLite::Database> Open(const QString& path, const QString& cannot, int lockWaitMs)
{
    if (const QString problem = NotALibraryFile(path); !problem.isEmpty())
        throw Failure(cannot + problem);
    // The engine would not create the file either, since OPEN_CREATE is not passed; this names the
    // case plainly.
    if (!QFileInfo::exists(path))
        throw Failure(cannot + QStringLiteral("the file does not exist."));
    try {
        // OPEN_NOMUTEX drops the engine's own locking, so one connection serves one thread at a
        // time.
        auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        WaitForLocks(*db, lockWaitMs);
        db->exec("PRAGMA synchronous = FULL");
        return db;
    } catch (const SQLite::Exception& e) {
        // Every failure message begins with the caller's cannot prefix.
        throw Failure(cannot + ReadFailureReason(path, e));
    }
}

std::optional<QString> TableShapeProblem(SQLite::Database& db, Use use)
{
    // COLLATE NOCASE matches how the engine compares table names; a view or index named kovell is
    // found too and is reported by its type.
    SQLite::Statement table(db, "SELECT type FROM sqlite_master WHERE name = 'Kovell' COLLATE NOCASE");
    if (!table.executeStep())
        return QStringLiteral("it has no table Kovell, so it is no template library");
    if (table.getColumn(0).getString() != "table")
        return QStringLiteral("Kovell in it is a %1, not a table")
            .arg(QString::fromStdString(table.getColumn(0).getString()));

    struct Column {
        QString type;
        int key = 0;
    };
    QHash<QString, Column> columns;
    int keyColumns = 0;
    SQLite::Statement info(db, "PRAGMA table_info(Kovell)");
    while (info.executeStep()) {
        // The pk column is 0 outside the primary key and the column's position within it
        // otherwise, so keyColumns counts the key's columns.
        const int key = info.getColumn(5).getInt();
        // Names are lowercased so the lookup below ignores case, as the engine does.
        columns.insert(QString::fromStdString(info.getColumn(1).getString()).toLower(),
                       {QString::fromStdString(info.getColumn(2).getString()), key});
        keyColumns += key > 0;
    }
    QStringList missing;
    for (const char* name : {"UID", "Template_Number", "Description", "Template"})
        if (!columns.contains(QString::fromLatin1(name).toLower()))
            missing << QString::fromLatin1(name);
    if (!missing.isEmpty())
        return QStringLiteral("its table Kovell has no column %1").arg(missing.join(QStringLiteral(", no column ")));
    if (use == Use::Read)
        return std::nullopt;

    // Only INTEGER PRIMARY KEY of a table with row ids makes the engine number new rows.
    const Column uid = columns.value(QStringLiteral("uid"));
    bool rowIds = true;
    try {
        // A WITHOUT ROWID table has no rowid, so preparing this fails; LIMIT 0 reads nothing.
        SQLite::Statement probe(db, "SELECT rowid FROM Kovell LIMIT 0");
    } catch (const SQLite::Exception&) {
        rowIds = false;
    }
    // Only a sole key column declared exactly INTEGER, in a rowid table, lets the engine number
    // new rows. "INT PRIMARY KEY", for instance, fails the type comparison.
    if (uid.key != 1 || keyColumns != 1 || uid.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0
        || !rowIds)
        return QStringLiteral("its table Kovell does not give a new template a UID of its own (the column UID is not "
                              "INTEGER PRIMARY KEY)");
    return std::nullopt;
}

} // namespace library
