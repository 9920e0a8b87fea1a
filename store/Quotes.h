#pragma once

#include <QString>

// Texts are stored with each apostrophe written as this marker; existing
// libraries hold that form, so it is kept in both directions.
inline constexpr char16_t ApostropheMarker[] = u"%.#.%";

QString EncodeQuotes(const QString& text);
QString DecodeQuotes(const QString& text);
