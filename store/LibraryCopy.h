#pragma once

#include "store/ProgressReport.h"

#include <QString>

// Copies every template of the library at source into the library at
// destination (files or server addresses, in any pairing): UIDs, numbers and
// texts exactly as they are, in one transaction at the destination, from one
// state of the source. A destination where nothing is yet is made (a new
// file, or the tables in an empty database); one that holds templates is
// refused. When the copy fails, nothing is left at the destination that was
// not there before. Returns the number of templates copied.
qint64 CopyLibrary(const QString& source, const QString& destination, const ProgressReport& progress = {});
