#pragma once

#include "store/ProgressReport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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
