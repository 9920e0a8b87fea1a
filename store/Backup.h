#pragma once

#include "ProgressReport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Copies the library at source into a new file at destination through the
// engine's online backup: a consistent copy even while another program writes,
// which waits for the copy to finish. The copy appears under its name only
// when it is complete; a file already at destination is never replaced.
void BackupLibrary(const QString& source, const QString& destination, const ProgressReport& progress = {});

struct RotatedBackup {
    QString path; // the new copy
    QStringList removed; // older copies removed beyond the number to keep
};

// Backs the library up into folder under the library's name and the time
// (UTC), "Tessary-20240131-235959Z.mdb", then removes the oldest such copies
// of the same library so that keep of them remain. Nothing else in the folder
// is touched.
RotatedBackup BackupInto(const QString& source, const QString& folder, int keep, const QDateTime& now,
                         const ProgressReport& progress = {});
