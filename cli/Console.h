#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The program's three streams: data goes to standard output exactly as given,
// messages to standard error, one line each.
namespace console {

void Out(QByteArrayView bytes);
void OutLine(const QString& line);
// "tessary-cli: message" on one line: line breaks in the message become blanks.
void Message(const QString& message);
// Whether everything written to standard output reached it; false after a write error.
bool Flush();

bool ErrIsTerminal();
bool InIsTerminal();
// All of standard input, read as bytes. Fails when it cannot be read.
QByteArray ReadAllIn();

} // namespace console
