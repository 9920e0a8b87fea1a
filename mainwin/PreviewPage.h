#pragma once

#include <QByteArray>
#include <QString>

// The bytes of the preview page for a template's stored bytes (apostrophe
// markers read as apostrophes). A UTF-8 text gets a byte order mark in front,
// which tells the browser the page is UTF-8 whatever its default; a text that
// begins with one already keeps its own. A text that is not UTF-8 (a page
// saved in windows-1252 or Shift_JIS) goes out as its own bytes alone, so that
// the browser reads it by the page's own charset.
QByteArray PreviewPage(const QByteArray& text);

// Writes the preview page for a template's text to path, whole or not at all,
// as private as the library at libraryPath (only the user's for a library on a
// server); a page a killed preview left
// half-written is removed first. Fails with a message naming path.
void WritePreviewFile(const QString& path, const QByteArray& text, const QString& libraryPath);
