#include "store/SafeFile.h"

#include "store/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ".NAME" + Tag + six letters or digits.
constexpr char Tag[] = ".tessary-";
constexpr qsizetype TagSize = sizeof(Tag) - 1;
constexpr qsizetype RandomSize = 6;
// The target's name in the temporary name is cut here, so that the whole
// stays within the 255 bytes a name may have.
constexpr qsizetype NameKept = 200;

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

SafeFile::Io SystemCalls()
{
    SafeFile::Io io;
    io.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    io.fsync = [](int fd) { return ::fsync(fd); };
    io.syncfs = [](int fd) { return ::syncfs(fd); };
    io.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    return io;
}

// Why writing or flushing the file failed, in the user's words.
QString WriteReason(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("the disk is full");
    case EDQUOT: return QStringLiteral("the disk is full (the disk quota is used up)");
    case EIO: return QStringLiteral("the file could not be written (input/output error)");
    case EFBIG: return QStringLiteral("the file would be larger than this system allows");
    case EROFS: return QStringLiteral("the disk can only be read");
    default: return QStringLiteral("the file could not be written (%1)").arg(SystemError(error));
    }
}

// Why the temporary file could not be made in folder.
QString CreateReason(int error, const QString& folder)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("the folder %1 does not exist").arg(folder);
    case EACCES:
    case EPERM: return QStringLiteral("the folder %1 may not be written to (permission denied)").arg(folder);
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    case ENOSPC:
    case EDQUOT:
    case EROFS: return WriteReason(error);
    default: return QStringLiteral("a file cannot be made in the folder %1 (%2)").arg(folder, SystemError(error));
    }
}

// Why a file that is there is not one Tessary writes or reads as a file.
QString NotRegular(const QString& path, mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("%1 is a symbolic link; Tessary does not write through links").arg(path);
    if (S_ISDIR(mode))
        return QStringLiteral("%1 is a folder").arg(path);
    if (S_ISFIFO(mode))
        return QStringLiteral("%1 is a named pipe (FIFO), not a file; Tessary writes only regular files").arg(path);
    if (S_ISSOCK(mode))
        return QStringLiteral("%1 is a socket, not a file; Tessary writes only regular files").arg(path);
    return QStringLiteral("%1 is a device, not a file; Tessary writes only regular files").arg(path);
}

// The target's name as it begins the temporary names: cut between characters,
// so that the name reads back as it was written.
QByteArray NamePart(const QString& target)
{
    QByteArray name = QFile::encodeName(QFileInfo(target).fileName());
    if (name.size() > NameKept) {
        qsizetype end = NameKept;
        while (end > 0 && (uchar(name.at(end)) & 0xC0) == 0x80)
            --end;
        name.truncate(end);
    }
    return '.' + name + Tag;
}

QByteArray RandomPart()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray part(RandomSize, Qt::Uninitialized);
    for (char& c : part)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))];
    return part;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int FsyncRetried(int fd)
{
    int result;
    do
        result = SafeFile::Calls().fsync(fd);
    while (result != 0 && errno == EINTR);
    return result;
}

// Gives the file its name unless a file is there by then.
int RenameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: a hard link refuses an existing name just as well.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

} // namespace

SafeFile::Io& SafeFile::Calls()
{
    static Io calls = SystemCalls();
    return calls;
}

void SafeFile::ResetCalls() { Calls() = SystemCalls(); }

SafeFile::SafeFile(const QString& target, mode_t mode, const QString& cannot)
    : mTarget(target)
    , mCannot(cannot)
{
    CheckTarget(target, cannot);
    const QFileInfo info(target);
    const QByteArray start = QFile::encodeName(info.path()) + '/' + NamePart(target);
    for (int attempt = 1;; ++attempt) {
        const QByteArray path = start + RandomPart();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 100)
                continue;
            throw Failure(cannot + CreateReason(errno, info.absolutePath()) + QLatin1Char('.'));
        }
        // Locked before anything is written. A cleanup that opened the file
        // before the lock was taken may have removed it meanwhile: then the
        // name is no longer this file's, and another name is tried.
        int locked;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        struct stat own {
        }, named{};
        if (::fstat(fd, &own) == 0 && ::lstat(path.constData(), &named) == 0 && SameFile(own, named)) {
            mFd = fd;
            mTemporary = QFile::decodeName(path);
            return;
        }
        ::close(fd);
        if (attempt >= 100)
            throw Failure(cannot
                          + QStringLiteral("a file cannot be made in the folder %1: it keeps disappearing.")
                                .arg(info.absolutePath()));
    }
}

SafeFile::~SafeFile() { Discard(); }

void SafeFile::Discard()
{
    if (mFd < 0)
        return;
    // Removed while still locked, so that no cleanup takes it for a leftover meanwhile.
    ::unlink(QFile::encodeName(mTemporary).constData());
    ::close(mFd);
    mFd = -1;
}

void SafeFile::Fail(const QString& why)
{
    Discard();
    throw Failure(mCannot + why + QLatin1Char('.'));
}

void SafeFile::Write(QByteArrayView bytes)
{
    Q_ASSERT(mFd >= 0);
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = Calls().write(mFd, data, size_t(std::min<qsizetype>(left, qsizetype(1) << 30)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(WriteReason(errno));
        }
        // Nothing written and no error: the system has no room for more.
        if (written == 0)
            Fail(WriteReason(ENOSPC));
        data += written;
        left -= written;
    }
}

void SafeFile::Flush()
{
    Q_ASSERT(mFd >= 0);
    if (FsyncRetried(mFd) != 0)
        Fail(WriteReason(errno));
}

void SafeFile::Place(Existing existing)
{
    Q_ASSERT(mFd >= 0);
    const QByteArray from = QFile::encodeName(mTemporary), to = QFile::encodeName(mTarget);
    if (existing == Existing::Replace) {
        // Once more just before: what was put there since the file was begun is refused as well.
        try {
            CheckTarget(mTarget, mCannot);
        } catch (const Failure&) {
            Discard();
            throw;
        }
        if (Calls().rename(from.constData(), to.constData()) != 0)
            Fail(QStringLiteral("the finished file cannot be given its name (%1)").arg(SystemError(errno)));
    } else if (RenameNoReplace(from.constData(), to.constData()) != 0) {
        Fail(errno == EEXIST
                 ? QStringLiteral("a file appeared there while it was written")
                 : QStringLiteral("the finished file cannot be given its name (%1)").arg(SystemError(errno)));
    }
    ::close(mFd);
    mFd = -1;
}

void SafeFile::Commit(Existing existing)
{
    Flush();
    Place(existing);
    FlushFolder(QFileInfo(mTarget).path(), mCannot);
}

void SafeFile::Release()
{
    Q_ASSERT(mFd >= 0);
    ::close(mFd);
    mFd = -1;
}

void SafeFile::FlushFolder(const QString& folder, const QString& cannot)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (FsyncRetried(fd) != 0 && errno != EINVAL) // EINVAL: a file system that keeps folders in memory only
            error = errno;
        ::close(fd);
    }
    if (error != 0)
        throw Failure(cannot
                      + QStringLiteral("the folder %1 could not be written to the disk (%2).")
                            .arg(QFileInfo(folder).absoluteFilePath(), SystemError(error)));
}

void SafeFile::CheckTarget(const QString& path, const QString& cannot)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Failure(cannot + NotRegular(path, st.st_mode) + QLatin1Char('.'));
}

std::optional<QByteArray> SafeFile::ReadExisting(const QString& path, const QString& cannot, qint64 limit)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {
    };
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw Failure(cannot + QStringLiteral("%1 cannot be read (%2).").arg(path, SystemError(errno)));
    }
    if (!S_ISREG(st.st_mode))
        throw Failure(cannot + NotRegular(path, st.st_mode) + QLatin1Char('.'));
    // Never waits on a FIFO put there meanwhile, never follows a link.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            throw Failure(cannot + NotRegular(path, S_IFLNK) + QLatin1Char('.'));
        throw Failure(cannot + QStringLiteral("%1 cannot be read (%2).").arg(path, SystemError(errno)));
    }
    QByteArray bytes;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Failure(cannot + NotRegular(path, st.st_mode) + QLatin1Char('.'));
    } else {
        char buffer[65536];
        while (limit < 0 || bytes.size() < limit) {
            const size_t want =
                limit < 0 ? sizeof buffer : size_t(std::min<qint64>(limit - bytes.size(), sizeof buffer));
            const ssize_t got = ::read(fd, buffer, want);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                error = errno;
            if (got <= 0)
                break;
            bytes.append(buffer, got);
        }
    }
    ::close(fd);
    if (error != 0)
        throw Failure(cannot + QStringLiteral("%1 cannot be read (%2).").arg(path, SystemError(error)));
    return bytes;
}

mode_t SafeFile::PermissionsOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0666;
    return st.st_mode & 0666;
}

bool SafeFile::IsTemporaryName(const QByteArray& name)
{
    // "." + at least one byte of the target's name + Tag + the random part.
    if (name.size() < 2 + TagSize + RandomSize || name.front() != '.')
        return false;
    const qsizetype tag = name.size() - RandomSize - TagSize;
    if (name.mid(tag, TagSize) != Tag)
        return false;
    return std::all_of(name.end() - RandomSize, name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

QStringList SafeFile::RemoveLeftovers(const QString& folder, const QString& target)
{
    QStringList removed;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return removed;
    // A batch writing here holds the folder: its closed temporary files are no leftovers.
    if (::flock(dirFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(dirFd);
        return removed;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return removed;
    }
    const QByteArray start = target.isEmpty() ? QByteArray() : NamePart(target);
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!IsTemporaryName(name)
            || (!start.isEmpty() && (name.size() != start.size() + RandomSize || !name.startsWith(start))))
            continue;
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat own {
        }, named{};
        // Only a file of ours that no running program holds, still under that name.
        if (::fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(own, named)
            && ::unlinkat(dirFd, name.constData(), 0) == 0)
            removed << QFile::decodeName(name);
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}
