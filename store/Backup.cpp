#include "store/Backup.h"

#include "store/Failure.h"
#include "store/LibraryConnection.h"
#include "store/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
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

// Removes the journal the engine may have made beside a copy that failed.
struct PartialJournal {
    QString path;
    bool done = false;
    ~PartialJournal()
    {
        if (!done && !path.isEmpty())
            QFile::remove(path + QStringLiteral("-journal"));
    }
};

bool SameFolder(const QString& a, const QString& b)
{
    struct stat x {
    }, y{};
    return ::stat(QFile::encodeName(a).constData(), &x) == 0 && ::stat(QFile::encodeName(b).constData(), &y) == 0
        && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Why destination must not be the copy's name: the library itself, or a file
// the engine keeps beside it and removes or rolls back on its next reading,
// also when named through another path to the same folder. Empty when free.
QString LibrarysOwnName(const QString& source, const QString& destination)
{
    // The folders as the system finds them: "link/.." is where the link leads, then up.
    const QFileInfo target(destination);
    for (const QString& library : {source, QFileInfo(source).canonicalFilePath()}) {
        if (library.isEmpty())
            continue;
        const QFileInfo lib(library);
        if (!SameFolder(target.path(), lib.path()))
            continue;
        if (target.fileName() == lib.fileName())
            return QStringLiteral("a file is already there: it is the library itself.");
        for (const char* companion : {"-journal", "-wal", "-shm"})
            if (target.fileName() == lib.fileName() + QLatin1String(companion))
                return QStringLiteral("that is the library's own %1 file, which the engine removes or rolls back "
                                      "the next time the library is read. Give another name.")
                    .arg(QLatin1String(companion));
    }
    return {};
}

} // namespace

void BackupLibrary(const QString& source, const QString& destination, const ProgressReport& progress)
{
    const QString cannot = QStringLiteral("Cannot back up the library %1 to %2: ").arg(source, destination);
    const QString own = LibrarysOwnName(source, destination);
    if (!own.isEmpty())
        throw Failure(cannot + own);
    const QFileInfo target(destination);
    if (target.isDir())
        throw Failure(cannot + QStringLiteral("it is a folder; give the name of the copy to make."));
    if (target.exists() || target.isSymLink())
        throw Failure(cannot + QStringLiteral("a file is already there."));
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw Failure(cannot + QStringLiteral("the folder %1 does not exist.").arg(folder));

    // What a copy to this name that was killed half way left.
    SafeFile::RemoveLeftovers(target.path(), destination);

    const auto from = library::Open(source, cannot, LockWaitMs);
    std::unique_ptr<SafeFile> partial;
    PartialJournal journal;
    try {
        if (const auto problem = library::TableShapeProblem(*from, library::Use::Read))
            throw Failure(cannot + *problem + QLatin1Char('.'));
        // A read transaction holds the library as it is now for the whole copy:
        // writers wait for it, and every write that returned before is in the copy.
        from->exec("BEGIN");
        from->execAndGet("SELECT count(*) FROM sqlite_master");

        // The copy may be read by whoever may read the library, and by no one
        // else; its owner may write it, as the engine must while it copies.
        partial = std::make_unique<SafeFile>(destination, SafeFile::PermissionsOf(source) | 0600, cannot);
        journal.path = partial->TemporaryPath();
        {
            SQLite::Database to(QFile::encodeName(partial->TemporaryPath()).toStdString(), SQLite::OPEN_READWRITE);
            // The copy is removed if anything fails; it needs no journal of its own.
            to.exec("PRAGMA journal_mode = OFF");
            sqlite3_backup* backup = sqlite3_backup_init(to.getHandle(), "main", from->getHandle(), "main");
            if (!backup)
                throw SQLite::Exception(to.getHandle(), sqlite3_errcode(to.getHandle()));
            int step = SQLITE_OK;
            for (int waited = 0; step == SQLITE_OK
                 || ((step == SQLITE_BUSY || step == SQLITE_LOCKED) && waited < library::LockWaitMs());) {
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
    // Under its name only when complete and on the disk, and never over a file that appeared meanwhile.
    partial->Commit(SafeFile::Existing::Keep);
    journal.done = true;
}

namespace {

struct DatedCopy {
    QString name;
    QString stamp;
    int serial = 1;
};

// What tells this library's copies from those of another library of the same
// name: a short hash of its absolute, canonical path.
QString LibraryTag(const QString& source)
{
    const QFileInfo info(source);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex().left(8));
}

// Whether the file really is a copy this user made of a template library: a
// regular file of this user's that opens as a library with the table Kovell.
// Nothing else is ever removed, whatever its name.
bool IsLibraryCopy(const QString& path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    try {
        // Read only, and without the locks and side files of a library in use: only a look at the file.
        const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFile::encodeName(path), "/") + "?immutable=1";
        SQLite::Database db(uri.toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI | SQLite::OPEN_NOFOLLOW);
        return !library::TableShapeProblem(db, library::Use::Read);
    } catch (const SQLite::Exception&) {
        return false;
    }
}

} // namespace

namespace {

QRegularExpression CopyName(const QString& source)
{
    const QFileInfo library(source);
    const QString base = library.completeBaseName() + QLatin1Char('-') + LibraryTag(source);
    const QString suffix = library.suffix().isEmpty() ? QString() : QLatin1Char('.') + library.suffix();
    return QRegularExpression(QStringLiteral("^%1-(\\d{8}-\\d{6})Z(?:-(\\d+))?%2$")
                                  .arg(QRegularExpression::escape(base), QRegularExpression::escape(suffix)));
}

} // namespace

std::optional<QDateTime> BackupTime(const QString& source, const QString& name)
{
    const auto match = CopyName(source).match(name);
    if (!match.hasMatch())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

BackupPlan PlanBackupInto(const QString& source, const QString& folder, int keep, const QDateTime& now)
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
    const QString base = library.completeBaseName() + QLatin1Char('-') + LibraryTag(source);
    const QString suffix = library.suffix().isEmpty() ? QString() : QLatin1Char('.') + library.suffix();
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QDir dir(folder);

    // What copies that were killed half way left; they are no copies to count.
    SafeFile::RemoveLeftovers(folder);

    // The copies of this library already there, oldest first.
    const QRegularExpression dated = CopyName(source);
    std::vector<DatedCopy> copies;
    int serial = 1;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const auto match = dated.match(entry.fileName());
        if (!match.hasMatch())
            continue;
        const DatedCopy copy{entry.fileName(), match.captured(1),
                             match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()};
        // A second copy within one second gets the next serial number, so that names sort as the copies were made.
        if (copy.stamp == stamp)
            serial = std::max(serial, copy.serial + 1);
        if (IsLibraryCopy(dir.filePath(copy.name)))
            copies.push_back(copy);
    }
    std::sort(copies.begin(), copies.end(), [](const DatedCopy& a, const DatedCopy& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.serial < b.serial;
    });

    BackupPlan plan;
    for (;; ++serial) {
        const QString name = QStringLiteral("%1-%2Z%3%4")
                                 .arg(base, stamp, serial == 1 ? QString() : QStringLiteral("-%1").arg(serial), suffix);
        plan.path = dir.filePath(name);
        if (!QFileInfo::exists(plan.path) && !QFileInfo(plan.path).isSymLink())
            break;
    }
    for (const DatedCopy& copy : copies)
        plan.older << dir.filePath(copy.name);
    return plan;
}

RotatedBackup RotateBackups(const QString& source, const BackupPlan& plan, int keep)
{
    RotatedBackup result;
    result.path = plan.path;
    // The new copy is one of those kept, whatever the clock said.
    const qsizetype remove = plan.older.size() + 1 > keep ? plan.older.size() + 1 - keep : 0;
    for (qsizetype i = 0; i < remove; ++i) {
        const QString& path = plan.older[i];
        if (!QFile::remove(path))
            throw Failure(QStringLiteral("The library %1 was backed up to %2, but the old copy %3 cannot be removed.")
                              .arg(source, result.path, path));
        result.removed << path;
    }
    return result;
}

RotatedBackup BackupInto(const QString& source, const QString& folder, int keep, const QDateTime& now,
                         const ProgressReport& progress)
{
    const BackupPlan plan = PlanBackupInto(source, folder, keep, now);
    BackupLibrary(source, plan.path, progress);
    return RotateBackups(source, plan, keep);
}
