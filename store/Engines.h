#pragma once

#include "store/Storage.h"

#include <QString>
#include <memory>

// The engine for a library's location: a PostgreSQL server for a
// postgresql:// address, otherwise the library file at that path. Opens it;
// fails with a message naming the location.
std::unique_ptr<Storage> OpenStorage(const QString& location);

// Whether a location names a library on a server rather than a file.
bool IsServerLocation(const QString& location);

// Makes a new, empty library at location: a file, or the tables in a
// server's database. Refuses a location that holds one already.
void CreateLibraryAt(const QString& location);

// Whether path is a regular file that an engine takes for a library, judged
// by its first bytes without opening it as one (a dropped file, say). Never
// fails and never waits: a FIFO or device is no library.
bool IsLibraryFile(const QString& path);
