#include "store/Engines.h"

#include "store/SqliteStorage.h"

std::unique_ptr<Storage> OpenStorage(const QString& location) { return std::make_unique<SqliteStorage>(location); }
