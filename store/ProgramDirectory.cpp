/*
 * Works out the folder of the running program from the file-system bytes the kernel reports for
 * /proc/self/exe, and hands it back as text only when that text encodes back to exactly the same
 * bytes. Otherwise it fails with a message that shows the bytes escaped. A folder set through
 * SetProgramDirectory takes the place of this lookup, and LibraryPath adds the library's file name
 * to whichever folder results.
 */
#include "store/ProgramDirectory.h"

#include "store/Failure.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// Empty means no folder was set, so the program file decides.
QString gOverride;

// File-system bytes for a message: valid UTF-8 as text, every other byte, a
// control character and the backslash itself as \xHH, so the name is shown
// exactly, whatever it holds.
QString Escaped(const QByteArray& bytes)
{
    QString shown;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto lead = uchar(bytes[i]);
        qsizetype length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // A lead byte from 0x80 to 0xBF keeps length 1 and is escaped, since on its own it never
        // comes back unchanged.
        const QByteArray sequence = bytes.mid(i, length);
        const bool plain = lead >= 0x20 && lead != 0x7F && lead != '\\';
        // The round trip rejects truncated, overlong or otherwise invalid sequences. For example
        // "\xC3\xA9" is kept as é, while a lone "\xC3" at the end is only one byte where two are
        // wanted, so it becomes \xC3.
        if (plain && sequence.size() == length && QString::fromUtf8(sequence).toUtf8() == sequence) {
            shown += QString::fromUtf8(sequence);
            i += length;
            continue;
        }
        // Only the lead byte is escaped; the bytes after it are examined again from the next
        // position.
        shown += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        ++i;
    }
    return shown;
}

QByteArray OwnProgramFile()
{
    // The kernel's own record of the running file, as the file system's bytes:
    // no lossy conversion and no guess from the command line.
    QByteArray bytes(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink("/proc/self/exe", bytes.data(), size_t(bytes.size()));
    // readlink writes no terminating NUL, so a result that fills the whole buffer may be cut short
    // and is refused.
    if (length <= 0 || length >= bytes.size())
        throw Failure(QStringLiteral("Cannot find the folder that holds the program: /proc/self/exe cannot be read "
                                     "(%1). Tessary keeps its library beside the program, so it cannot go on.")
                          .arg(length < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                          : QStringLiteral("the path is too long")));
    bytes.truncate(length);
    return bytes;
}

} // namespace

QString ProgramDirectoryFor(const QByteArray& programFile)
{
    const qsizetype slash = programFile.lastIndexOf('/');
    // "/opt/t/tessary" gives "/opt/t". "/tessary" (slash at 0) and a name with no slash both give
    // "/".
    const QByteArray folder = slash <= 0 ? QByteArray("/") : programFile.left(slash);
    const QString name = QFile::decodeName(folder);
    if (name.isEmpty() || QFile::encodeName(name) != folder || !name.startsWith(QLatin1Char('/')))
        throw Failure(QStringLiteral("Cannot use the folder %1, which holds the program: its name is not valid text "
                                     "(UTF-8), so the library and the other files beside the program cannot be "
                                     "named. Rename the folder, or move the program into a folder whose name is "
                                     "valid text, and start it again.")
                          .arg(Escaped(folder)));
    return name;
}

QString ProgramDirectory()
{
    if (!gOverride.isEmpty())
        return gOverride;
    return ProgramDirectoryFor(OwnProgramFile());
}

void SetProgramDirectory(const QString& directory) { gOverride = QDir::cleanPath(directory); }

QString LibraryPath()
{
    const QString folder = ProgramDirectory();
    // Adds no second slash when the folder is the root "/".
    return folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
        + QStringLiteral("Tessary.mdb");
}
