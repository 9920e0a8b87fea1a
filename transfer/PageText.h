#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// What a web page says as text, read the way a browser reads it, for a
// page that comes into the library as a template: its encoding and its title.
namespace pagetext {

// The encoding the page declares, as a name the system's converter knows
// ("UTF-8", "UTF-16LE", "windows-1252", "CP932", ...): a byte order mark
// (UTF-8, UTF-16), else the charset of a meta element (<meta charset> or
// http-equiv Content-Type) before the body, within the page's first 64 kB.
// Empty when it declares none, or one the system cannot convert.
QByteArray DeclaredEncoding(QByteArrayView page);
// Whether the bytes are UTF-8 throughout (a byte order mark included).
bool IsUtf8(QByteArrayView bytes);
// The page as text: by its declared encoding, else as UTF-8 when it is, else
// as windows-1252. A byte order mark is left out; what the encoding cannot
// read becomes U+FFFD.
QString Decoded(QByteArrayView page);
// The text of the page's first title element, made Plain; empty when it has
// none, or one that is blank. Comments, scripts and styles are passed over.
QString Title(QByteArrayView page);
// HTML as one plain line: tags dropped, character references decoded, each
// run of blanks, no-break spaces, line breaks and control characters one
// space, none at the ends. Other spaces (U+3000 in Japanese) are kept.
QString Plain(QStringView html);
// Only the blanks of Plain: for a text that is no HTML (a file's name).
QString Folded(QStringView text);

} // namespace pagetext
