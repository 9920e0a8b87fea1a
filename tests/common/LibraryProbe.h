#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Looks at a library file past the store, so a check never trusts the code it checks.
namespace probe {

struct Row {
    qint64 uid = 0;
    qint64 number = 0;
    QString description; // stored form
    QString text; // stored form
    friend bool operator==(const Row&, const Row&) = default;
};

// Every row in UID order, texts as the file holds them.
QList<Row> Rows(const QString& path);
// The row's three values exactly as stored, type and bytes ("integer 5 | text 6F6E65 | blob 00FF");
// empty when there is no such row.
QString Cells(const QString& path, qint64 uid);
// Runs statements on the file through a connection of its own, as another program would.
void Exec(const QString& path, const QStringList& statements);
// The same through the sqlite3 program, another process on the library, as
// another program would write to it meanwhile. Fails the test when it fails.
void ExecInSqlite3(const QString& path, const QString& statements);
// "ok" for a sound file, otherwise SQLite's findings or the error that stopped it.
QString IntegrityCheck(const QString& path);
// Names of the tables, indexes and triggers in the file.
QStringList Schema(const QString& path);
// The names in a directory, so a leftover journal or a new file shows.
QStringList Entries(const QString& dir);
QByteArray Bytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

} // namespace probe
