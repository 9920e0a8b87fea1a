#include "store/SteppedBackup.h"

#include "store/Failure.h"
#include "store/Library.h"
#include "store/SafeFile.h"

#include <QDir>
#include <QFileInfo>

SteppedBackup::SteppedBackup(Library& library, const QString& folder, int keep, const QDateTime& now)
    : mSource(library.Location())
    , mKeep(keep)
{
    const QString cannot = QStringLiteral("Cannot back up the library %1 into the folder %2: ").arg(mSource, folder);
    const QFileInfo where(folder);
    if (!where.exists() && !where.isSymLink() && !QDir().mkdir(folder))
        throw Failure(cannot + QStringLiteral("the folder cannot be made."));
    mPlan = PlanBackupInto(mSource, folder, keep, now);
    // Readable by whoever may read the library and no one else; its owner may write it, as the engine must.
    mFile =
        std::make_unique<SafeFile>(mPlan.path, SafeFile::PermissionsOf(mSource) | 0600,
                                   QStringLiteral("Cannot back up the library %1 to %2: ").arg(mSource, mPlan.path));
    mCopy = library.StartFileCopy(mFile->TemporaryPath());
    if (!mCopy)
        throw Failure(cannot + QStringLiteral("the library is no file; its database keeps its own backups."));
}

SteppedBackup::~SteppedBackup() = default;

bool SteppedBackup::Step(int pages)
{
    if (!mCopy)
        return false;
    const bool more = mCopy->Step(pages);
    mDone = mCopy->Done();
    mTotal = mCopy->Total();
    if (more)
        return true;
    mCopy.reset();
    // Under its name only when complete and on the disk, and never over a file that appeared meanwhile.
    mFile->Commit(SafeFile::Existing::Keep);
    mResult = RotateBackups(mSource, mPlan, mKeep);
    return false;
}
