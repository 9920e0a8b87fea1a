#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Rows written past the store, exactly as another program may have left them.
struct StoredRow {
    qint32 number;
    QByteArray description;
    QByteArray text;
    bool descriptionBlob = false;
    bool textBlob = false;
};

// Makes a new library at path (made by the store) holding these rows as given.
void MakeLibrary(const QString& path, const std::vector<StoredRow>& rows);
void InsertRows(const QString& path, const std::vector<StoredRow>& rows);

// Every kind of text a library can hold: line ends of all kinds, apostrophes
// and the marker text, a text of 1 MB, bytes that are not UTF-8 from a foreign
// library, blobs, non-ASCII descriptions, the edges of the number range.
std::vector<StoredRow> EveryKindOfText();
