/*
 * Writes a text to a private temporary file, runs the user's editor on it through /bin/sh and
 * reads the file back. The constructor makes and fills the file, Run spawns the editor and waits
 * for it, and Bytes reads whatever is at the path afterwards. The destructor removes the file
 * unless Keep was called. Failures are thrown as Failure with the system's message.
 */
#include "cli/TextEditor.h"

#include "store/Failure.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

std::optional<QString> TextEditor::Command()
{
    // VISUAL is tried first; a value made only of whitespace counts as unset.
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const QString command = QString::fromLocal8Bit(qgetenv(name)).trimmed();
        if (!command.isEmpty())
            return command;
    }
    return std::nullopt;
}

TextEditor::TextEditor(const QByteArray& bytes, const QString& name)
{
    // Made exclusively, readable and writable by the user alone; .html for the editor's highlighting.
    QByteArray path = QFile::encodeName(QDir(QDir::tempPath()).filePath(name)) + "XXXXXX.html";
    // mkstemps replaces the six X's in front of the last 5 characters, which keeps ".html", and
    // creates the file exclusively with mode 0600.
    const int fd = ::mkstemps(path.data(), 5);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot make a temporary file for the editor in %1: %2.")
                          .arg(QDir::tempPath(), SystemError(errno)));
    mPath = QFile::decodeName(path);
    // write may take only part of the bytes, so the loop goes on from where it stopped and retries
    // after EINTR; a zero return counts as a failure, so the loop cannot spin.
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t done = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            const int error = errno;
            ::close(fd);
            throw Failure(QStringLiteral("Cannot write the temporary file %1 for the editor: %2.")
                              .arg(mPath, SystemError(error)));
        }
        written += done;
    }
    if (::close(fd) != 0)
        throw Failure(
            QStringLiteral("Cannot write the temporary file %1 for the editor: %2.").arg(mPath, SystemError(errno)));
}

TextEditor::~TextEditor()
{
    if (!mKept && !mPath.isEmpty())
        ::unlink(QFile::encodeName(mPath).constData());
}

void TextEditor::Run(const QString& command)
{
    // As a shell runs "$EDITOR file": the command may hold options of its own.
    const QByteArray script = QFile::encodeName(command) + " \"$@\"";
    // With sh -c 'CMD "$@"' sh FILE, the shell splits CMD into words and "$@" is the file alone,
    // so "code --wait" runs code --wait FILE, and a path with spaces stays one argument.
    const QByteArray file = QFile::encodeName(mPath);
    char* argv[] = {const_cast<char*>("sh"),
                    const_cast<char*>("-c"),
                    const_cast<char*>(script.constData()),
                    const_cast<char*>("sh"),
                    const_cast<char*>(file.constData()),
                    nullptr};
    // While the editor runs, Ctrl+C and Ctrl+\ are the editor's: this program waits on and cleans up.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    // The parent ignores both keys while it waits; ignored signals would carry over to the child
    // through exec, so POSIX_SPAWN_SETSIGDEF gives the editor the default actions back.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    pid_t waited = -1;
    if (spawned == 0) {
        // Retried on EINTR, so a signal cannot end the wait before the editor exits.
        do
            waited = ::waitpid(pid, &status, 0);
        while (waited < 0 && errno == EINTR);
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    // The old handlers are put back above, before any of these throws.
    if (spawned != 0)
        throw Failure(QStringLiteral("Cannot start the editor %1: %2.").arg(command, SystemError(spawned)));
    if (waited < 0)
        throw Failure(QStringLiteral("Cannot wait for the editor %1: %2.").arg(command, SystemError(errno)));
    if (WIFSIGNALED(status))
        throw Failure(QStringLiteral("The editor %1 was ended by signal %2.").arg(command).arg(WTERMSIG(status)));
    // 127 is the status a shell gives when it cannot find the command.
    if (WEXITSTATUS(status) == 127)
        throw Failure(
            QStringLiteral("The editor %1 cannot be started (the shell found no such program).").arg(command));
    if (WEXITSTATUS(status) != 0)
        throw Failure(
            QStringLiteral("The editor %1 ended with the exit code %2.").arg(command).arg(WEXITSTATUS(status)));
}

QByteArray TextEditor::Bytes() const
{
    QFile file(mPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read the edited file %1: %2.").arg(mPath, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw Failure(QStringLiteral("Cannot read the edited file %1: %2.").arg(mPath, file.errorString()));
    return bytes;
}
