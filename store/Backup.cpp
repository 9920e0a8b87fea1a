#include "Backup.h"

#include "Failure.h"
#include "LibraryConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pages copied per step: progress between steps, the source held throughout.
constexpr int PagesPerStep = 256;
// A copy is made by a scheduled job as much as by a user: it may wait longer for
// a moment between another program's writes than a write in the windows does.
constexpr int LockWaitMs = 30000;

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void SyncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the finished copy its name, unless a file appeared there meanwhile.
bool RenameNoReplace(const QString& from, const QString& to, int* error)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *error = errno;
        return false;
    }
    // A file system without the flag: a hard link refuses an existing name just as well.
    if (::link(a.constData(), b.constData()) == 0) {
        ::unlink(a.constData());
        return true;
    }
    *error = errno;
    return false;
}

// Removes what a failed copy left: the partial file and its journal.
struct PartialCopy {
    QString path;
    bool done = false;
    ~PartialCopy()
    {
        if (done || path.isEmpty())
            return;
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
    }
};

} // namespace

void BackupLibrary(const QString& source, const QString& destination, const ProgressReport& progress)
{
    const QString cannot = QStringLiteral("Cannot back up the library %1 to %2: ").arg(source, destination);
    const QFileInfo target(destination);
    if (target.isDir())
        throw Failure(cannot + QStringLiteral("it is a folder; give the name of the copy to make."));
    if (target.exists() || target.isSymLink())
        throw Failure(cannot + QStringLiteral("a file is already there."));
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw Failure(cannot + QStringLiteral("the folder %1 does not exist.").arg(folder));

    const auto from = library::Open(source, cannot, LockWaitMs);
    PartialCopy partial;
    try {
        if (const auto problem = library::TableShapeProblem(*from, library::Use::Read))
            throw Failure(cannot + *problem + QLatin1Char('.'));
        // A read transaction holds the library as it is now for the whole copy:
        // writers wait for it, and every write that returned before is in the copy.
        from->exec("BEGIN");
        from->execAndGet("SELECT count(*) FROM sqlite_master");

        QByteArray pattern =
            QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw Failure(
                cannot + QStringLiteral("a file cannot be made in the folder %1: %2").arg(folder, SystemError(errno)));
        partial.path = QFile::decodeName(pattern);
        // The copy may be read by whoever may read the library.
        struct stat st {
        };
        if (::stat(QFile::encodeName(source).constData(), &st) == 0)
            ::fchmod(fd, st.st_mode & 0777);
        ::close(fd);

        {
            SQLite::Database to(pattern.toStdString(), SQLite::OPEN_READWRITE);
            // The copy is removed if anything fails; it needs no journal of its own.
            to.exec("PRAGMA journal_mode = OFF");
            sqlite3_backup* backup = sqlite3_backup_init(to.getHandle(), "main", from->getHandle(), "main");
            if (!backup)
                throw SQLite::Exception(to.getHandle(), sqlite3_errcode(to.getHandle()));
            int step = SQLITE_OK;
            for (int waited = 0; step == SQLITE_OK
                 || ((step == SQLITE_BUSY || step == SQLITE_LOCKED) && waited < library::BusyTimeoutMs);) {
                if (step != SQLITE_OK)
                    waited += sqlite3_sleep(50);
                step = sqlite3_backup_step(backup, PagesPerStep);
                if (progress) {
                    const int total = sqlite3_backup_pagecount(backup);
                    progress(total - sqlite3_backup_remaining(backup), total);
                }
            }
            const int finished = sqlite3_backup_finish(backup);
            if (step != SQLITE_DONE)
                throw SQLite::Exception(to.getHandle(), step);
            if (finished != SQLITE_OK)
                throw SQLite::Exception(to.getHandle(), finished);
        }
        from->exec("COMMIT");
    } catch (const SQLite::Exception& e) {
        throw Failure(cannot + library::Reason(e) + QLatin1Char('.'));
    }

    SyncPath(partial.path, O_RDONLY);
    int error = 0;
    if (!RenameNoReplace(partial.path, destination, &error))
        throw Failure(cannot
                      + (error == EEXIST
                             ? QStringLiteral("a file appeared there while the copy was made.")
                             : QStringLiteral("the copy cannot be given its name: %1.").arg(SystemError(error))));
    partial.done = true;
    SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

namespace {

struct DatedCopy {
    QString name;
    QString stamp;
    int serial = 1;
};

} // namespace

RotatedBackup BackupInto(const QString& source, const QString& folder, int keep, const QDateTime& now,
                         const ProgressReport& progress)
{
    const QString cannot = QStringLiteral("Cannot back up the library %1 into the folder %2: ").arg(source, folder);
    if (keep < 1)
        throw Failure(cannot + QStringLiteral("at least one copy must be kept (%1 was asked for).").arg(keep));
    const QFileInfo where(folder);
    if (!where.isDir())
        throw Failure(
            cannot
            + (where.exists() ? QStringLiteral("it is not a folder.") : QStringLiteral("the folder does not exist.")));

    const QFileInfo library(source);
    const QString base = library.completeBaseName();
    const QString suffix = library.suffix().isEmpty() ? QString() : QLatin1Char('.') + library.suffix();
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(folder);

    // The copies of this library already there, oldest first.
    const QRegularExpression dated(QStringLiteral("^%1-(\\d{8}-\\d{6})Z(?:-(\\d+))?%2$")
                                       .arg(QRegularExpression::escape(base), QRegularExpression::escape(suffix)));
    std::vector<DatedCopy> copies;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const auto match = dated.match(entry.fileName());
        if (match.hasMatch() && !entry.isSymLink())
            copies.push_back(
                {entry.fileName(), match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
    }
    std::sort(copies.begin(), copies.end(), [](const DatedCopy& a, const DatedCopy& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.serial < b.serial;
    });

    // A second copy within one second gets the next serial number, so that names sort as the copies were made.
    int serial = 1;
    for (const DatedCopy& c : copies)
        if (c.stamp == stamp)
            serial = std::max(serial, c.serial + 1);
    RotatedBackup result;
    for (;; ++serial) {
        const QString name = QStringLiteral("%1-%2Z%3%4")
                                 .arg(base, stamp, serial == 1 ? QString() : QStringLiteral("-%1").arg(serial), suffix);
        result.path = dir.filePath(name);
        if (!QFileInfo::exists(result.path) && !QFileInfo(result.path).isSymLink())
            break;
    }
    BackupLibrary(source, result.path, progress);

    // The new copy is one of those kept, whatever the clock said.
    const size_t remove = copies.size() + 1 > size_t(keep) ? copies.size() + 1 - size_t(keep) : 0;
    for (size_t i = 0; i < remove; ++i) {
        const QString path = dir.filePath(copies[i].name);
        if (!QFile::remove(path))
            throw Failure(QStringLiteral("The library %1 was backed up to %2, but the old copy %3 cannot be removed.")
                              .arg(source, result.path, path));
        result.removed << path;
    }
    return result;
}
