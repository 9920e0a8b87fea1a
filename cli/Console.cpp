/*
 * Sends data to standard output unchanged and messages to standard error as single prefixed lines.
 * Standard output is flushed before each message, so on a shared terminal the two streams appear
 * in the order they were written. It also reports whether standard input or standard error is a
 * terminal, and reads all of standard input as bytes.
 */
#include "cli/Console.h"

#include "store/Failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace console {

void Out(QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
}

void OutLine(const QString& line) { Out((line + QLatin1Char('\n')).toUtf8()); }

void Message(const QString& message)
{
    QString line = message;
    // The CRLF pair is replaced before the lone characters, so it becomes one blank rather than
    // two.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fflush(stdout);
    const QByteArray bytes = (QStringLiteral("tessary-cli: ") + line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// ferror also reports a write error from any earlier fwrite, because the stream's error flag stays
// set.
bool Flush() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

bool ErrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool InIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

QByteArray ReadAllIn()
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        // A short read is not the end of input. Only a zero return ends the loop, and a read
        // interrupted by a signal is retried.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0)
            return all;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Failure(
                QStringLiteral("Cannot read standard input: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // Only the bytes actually read are appended, so a short read adds just what it got.
        all.append(buffer, got);
    }
}

} // namespace console
