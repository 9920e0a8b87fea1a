#pragma once

#include "store/Storage.h"

#include <QString>
#include <memory>

// The engine for a library's location: a library file's path. Opens it; fails
// with a message naming the location.
std::unique_ptr<Storage> OpenStorage(const QString& location);

// Whether path is a regular file that an engine takes for a library, judged
// by its first bytes without opening it as one (a dropped file, say). Never
// fails and never waits: a FIFO or device is no library.
bool IsLibraryFile(const QString& path);
