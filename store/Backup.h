#pragma once

#include "store/ProgressReport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Copies the library at source into a new file at destination through the
// engine's online backup: a consistent copy even while another program writes,
// which waits for the copy to finish. The copy appears under its name only
// when it is complete and on the disk (SafeFile), with the library's read and
// write bits; a file already at destination is never replaced, and the
// library's own name and those of the engine's files beside it (-journal,
// -wal, -shm) are refused, through whatever path.
void BackupLibrary(const QString& source, const QString& destination, const ProgressReport& progress = {});

struct RotatedBackup {
    QString path; // the new copy
    QStringList removed; // older copies removed beyond the number to keep
};

// Backs the library up into folder under the library's name, a tag of its
// canonical path and the time (UTC), "Tessary-1a2b3c4d-20240131-235959Z.mdb",
// then removes the oldest copies of the same library so that keep of them
// remain. Only a regular file of this user's with such a name that opens as a
// template library counts as a copy; nothing else in the folder is touched,
// except what a killed backup left half made (SafeFile::RemoveLeftovers).
RotatedBackup BackupInto(const QString& source, const QString& folder, int keep, const QDateTime& now,
                         const ProgressReport& progress = {});

// The two halves of BackupInto, for a copy made another way (SteppedBackup).
// The name of the next copy of the library at source in folder, and the copies
// of it there already, oldest first; what killed copies left is removed.
struct BackupPlan {
    QString path;
    QStringList older;
};
BackupPlan PlanBackupInto(const QString& source, const QString& folder, int keep, const QDateTime& now);
// Once the new copy is in place: removes the oldest copies so that keep remain.
RotatedBackup RotateBackups(const QString& source, const BackupPlan& plan, int keep);
// A backup's name, "Tessary-1a2b3c4d-20240131-235959Z.mdb": whether name is
// one of a copy of the library at source, and the time it tells.
std::optional<QDateTime> BackupTime(const QString& source, const QString& name);
