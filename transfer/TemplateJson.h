#pragma once

#include "store/CTemplate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

// How a template's texts and number go into JSON and come back, byte for byte.
// A text is written as text, apostrophes in place, whenever that gives the
// stored bytes back exactly; otherwise (bytes that are not UTF-8, a blob, an
// apostrophe stored as itself by another program) its stored bytes go in base64
// under name_stored_base64, with name_blob true for a blob.
namespace templatejson {

void PutText(QJsonObject& object, const QString& name, const StoredText& stored);
// The text under name in either form, in stored form. where names the entry
// for messages ("entry 3 of export.json").
StoredText TakeText(const QJsonObject& object, const QString& name, const QString& where);
// The whole 32-bit number under "number".
qint32 TakeNumber(const QJsonObject& object, const QString& where);

// Where the entry at index (from 0) of an export document stands, for
// messages: "entry 3 of export.json".
QString Where(qint64 index, const QString& file);
// An entry of an export document: where it stands, its number and its
// description; fails on an entry that is no object or lacks either.
struct Entry {
    QJsonObject object;
    QString where;
    qint32 number = 0;
    StoredText description;
};
Entry TakeEntry(const QJsonValue& value, qint64 index, const QString& file);

// The document as JSON; fails with a message naming the file, the line and the column.
QJsonObject ParseDocument(const QByteArray& bytes, const QString& file, const QString& format);
// One object on one line, as the exports write every entry.
QByteArray Line(const QJsonObject& object);

} // namespace templatejson
