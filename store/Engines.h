#pragma once

#include "store/Storage.h"

#include <QString>
#include <memory>

// The engine for a library's location: a library file's path. Opens it; fails
// with a message naming the location.
std::unique_ptr<Storage> OpenStorage(const QString& location);
