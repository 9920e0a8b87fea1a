#pragma once

#include <QByteArrayView>
#include <QString>

// Texts are stored with each apostrophe written as this marker; existing
// libraries hold that form, so it is kept in both directions.
inline constexpr char16_t ApostropheMarker[] = u"%.#.%";

QString EncodeQuotes(const QString& text);
QString DecodeQuotes(const QString& text);
// The same on the stored bytes, whatever they hold: the marker is plain ASCII.
QByteArray DecodeQuotesInBytes(QByteArrayView stored);
QByteArray EncodeQuotesInBytes(QByteArrayView plain);
// A text as the library file holds it (UTF-8, apostrophes as markers) in plain
// form. A leading byte order mark is part of the user's text and is kept.
QString DecodeStoredText(QByteArrayView utf8);

// A value in a message: in double quotes, cut after 60 characters, control
// characters shown as their symbols, so that a message stays one readable line.
QString Quoted(const QString& value);
