/*
 * Reads and writes library files straight through SQLiteCpp, the sqlite3 program and QFile,
 * without the store's code. Every function opens its own connection or file and closes it before
 * returning, so a check sees only what was committed to the file. Rows and Cells read the Kovell
 * table, Exec and ExecInSqlite3 change it from outside, IntegrityCheck and Schema look at the
 * whole database, and the last three helpers handle plain files and folders.
 */
#include "tests/common/LibraryProbe.h"

#include <QProcess>
#include <QTest>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace probe {

namespace {
// Exactly the stored characters: QString::fromUtf8 would drop a byte order mark at the start.
QString Text(const SQLite::Column& c)
{
    // Built per call, so no decoder state carries from one column to the next.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // Decodes exactly getBytes() bytes from the raw buffer, so a NUL inside a value does not cut
    // the text short.
    return utf8.decode(QByteArrayView(static_cast<const char*>(c.getBlob()), c.getBytes()));
}
} // namespace

QList<Row> Rows(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // Ordered by UID, so two files' row lists compare position by position.
    SQLite::Statement q(db, "SELECT UID, Template_Number, Description, Template FROM Kovell ORDER BY UID");
    QList<Row> rows;
    while (q.executeStep())
        rows.append({q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), Text(q.getColumn(2)), Text(q.getColumn(3))});
    return rows;
}

QString Cells(const QString& path, qint64 uid)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db,
                        "SELECT typeof(Template_Number) || ' ' || quote(Template_Number), "
                        "typeof(Description) || ' ' || hex(Description), typeof(Template) || ' ' || hex(Template) "
                        "FROM Kovell WHERE UID = ?");
    q.bind(1, static_cast<int64_t>(uid));
    // No row with this UID gives an empty string.
    if (!q.executeStep())
        return {};
    return QStringLiteral("%1 | %2 | %3")
        .arg(QString::fromStdString(q.getColumn(0).getString()), QString::fromStdString(q.getColumn(1).getString()),
             QString::fromStdString(q.getColumn(2).getString()));
}

void ExecInSqlite3(const QString& path, const QString& statements)
{
    QProcess sqlite;
    // The path and all statements go to sqlite3 as two arguments, so several statements run in one
    // separate process.
    sqlite.start(QStringLiteral("sqlite3"), {path, statements});
    // QVERIFY2 records the failure and returns from this helper only; the calling test carries on.
    QVERIFY2(sqlite.waitForFinished(30000), "sqlite3 did not finish");
    QVERIFY2(sqlite.exitCode() == 0, sqlite.readAllStandardError().constData());
}

void Exec(const QString& path, const QStringList& statements)
{
    // OPEN_CREATE: a path with no file yet becomes a new, empty database.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const QString& s : statements)
        db.exec(s.toStdString());
}

QString IntegrityCheck(const QString& path)
{
    // Errors come back as text instead of exceptions, so a file SQLite cannot open still gives
    // something to compare.
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(db, "PRAGMA integrity_check");
        QStringList findings;
        while (q.executeStep())
            findings << QString::fromStdString(q.getColumn(0).getString());
        return findings.join(QLatin1Char('\n'));
    } catch (const SQLite::Exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QStringList Schema(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT type || ' ' || name FROM sqlite_master ORDER BY type, name");
    QStringList names;
    while (q.executeStep())
        names << QString::fromStdString(q.getColumn(0).getString());
    return names;
}

QStringList Entries(const QString& dir)
{
    // Hidden and system entries count too, "." and ".." do not, sorted by name so two listings
    // compare equal.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Failing to open or writing fewer bytes than given ends the whole test process.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace probe
