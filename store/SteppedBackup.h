#pragma once

#include "store/Backup.h"
#include "store/Storage.h"

#include <QDateTime>
#include <QString>
#include <memory>

class Library;
class SafeFile;

// A backup of a library file into a folder of copies, named and rotated as
// BackupInto does, but made a few pages at a time through the library's own
// connection (Storage::StartFileCopy), so that a window goes on between steps
// and its own writes meanwhile go into the copy too. The copy appears under its
// name only once it is complete and on the disk; until then it is a hidden
// temporary file, removed when the backup is given up.
class SteppedBackup
{
public:
    // Prepares the copy into folder, made when it is missing, to keep the last
    // keep copies. Fails with a Failure (also for a library that is no file).
    SteppedBackup(Library& library, const QString& folder, int keep, const QDateTime& now);
    ~SteppedBackup();
    SteppedBackup(const SteppedBackup&) = delete;
    SteppedBackup& operator=(const SteppedBackup&) = delete;

    // Copies up to pages more pages; true while more remain. The last step puts
    // the copy in place and removes the oldest copies beyond keep. Fails with a
    // Failure; the backup is over then.
    bool Step(int pages);
    int Done() const { return mDone; }
    int Total() const { return mTotal; }
    // The copy made and the copies removed, once Step said it is complete.
    const RotatedBackup& Result() const { return mResult; }
    const QString& Target() const { return mPlan.path; }

private:
    QString mSource;
    int mKeep;
    BackupPlan mPlan;
    std::unique_ptr<SafeFile> mFile; // before the copy: the copy closes first
    std::unique_ptr<Storage::FileCopy> mCopy;
    RotatedBackup mResult;
    int mDone = 0;
    int mTotal = 0;
};
