#pragma once

#include "store/Storage.h"

// The settings for a library's care, read through OpenSettings (never from a
// library): how long the history keeps what it holds, and the automatic
// backups of the windows. A value that is missing or makes no sense gives the
// default.
//
//   [History]
//   KeepDays=90          every version younger than this
//   KeepVersions=10      and at least this many of each template
//   KeepDeletedDays=90   a deleted template, this long after its deletion
//   [AutomaticBackups]
//   Enabled=true         false: no automatic backups
//   Keep=14              the number of copies kept in the Backups folder
Retention RetentionSetting();

struct AutomaticBackupSetting {
    bool enabled = true;
    int keep = 14;
};
AutomaticBackupSetting AutomaticBackups();
