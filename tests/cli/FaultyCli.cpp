// tessary-cli with a fault at a counted step of its file writing.
//   cli_faulty kill N ARGS...    is killed (SIGKILL) just before its Nth write, flush or rename
//   cli_faulty full N ARGS...    its Nth write fails: the disk is full
//   cli_faulty eio N ARGS...     its Nth flush (of a file, a folder or the file system) fails with an
//                                input/output error
//   cli_faulty count 0 ARGS...   no fault; at the end, "flushes N" on standard error: the files and
//                                folders flushed, and the file systems
// ARGS are tessary-cli's arguments. With no fault reached it ends as tessary-cli does.

#include "cli/Cli.h"
#include "store/SafeFile.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QByteArray gKind;
int gAt = 0;
int gSteps = 0, gWrites = 0, gFlushes = 0;
int gAllFlushes = 0;

// Counts a step; true when this one is to fail.
bool Step(int& ofKind, const char* failing)
{
    if (gKind == "kill" && ++gSteps == gAt)
        ::raise(SIGKILL);
    return gKind == failing && ++ofKind == gAt;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    gKind = argv[1];
    gAt = QByteArray(argv[2]).toInt();
    SafeFile::Io& io = SafeFile::Calls();
    io.write = [](int fd, const void* data, size_t size) -> ssize_t {
        if (Step(gWrites, "full")) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, data, size);
    };
    io.fsync = [](int fd) {
        ++gAllFlushes;
        if (Step(gFlushes, "eio")) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    };
    io.syncfs = [](int fd) {
        ++gAllFlushes;
        if (Step(gFlushes, "eio")) {
            errno = EIO;
            return -1;
        }
        return ::syncfs(fd);
    };
    io.rename = [](const char* from, const char* to) {
        int unused = 0;
        Step(unused, "");
        return ::rename(from, to);
    };
    QStringList arguments{QStringLiteral("tessary-cli")};
    for (int i = 3; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    const int code = RunCli(arguments);
    if (gKind == "count")
        std::fprintf(stderr, "flushes %d\n", gAllFlushes);
    return code;
}
