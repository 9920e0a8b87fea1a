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
    QString text;        // stored form
    friend bool operator==(const Row&, const Row&) = default;
};

// Every row in UID order, texts as the file holds them.
QList<Row> Rows(const QString& path);
// "ok" for a sound file, otherwise SQLite's findings or the error that stopped it.
QString IntegrityCheck(const QString& path);
// Names of the tables, indexes and triggers in the file.
QStringList Schema(const QString& path);
// The names in a directory, so a leftover journal or a new file shows.
QStringList Entries(const QString& dir);
QByteArray Bytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

} // namespace probe
