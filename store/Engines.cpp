#include "store/Engines.h"

#include "store/LibraryFile.h"
#include "store/PgConnection.h"
#include "store/PgStorage.h"
#include "store/SqliteStorage.h"

std::unique_ptr<Storage> OpenStorage(const QString& location)
{
    if (IsServerLocation(location))
        return std::make_unique<PgStorage>(location);
    return std::make_unique<SqliteStorage>(location);
}

bool IsServerLocation(const QString& location) { return PgConnection::IsAddress(location); }

void CreateLibraryAt(const QString& location)
{
    if (IsServerLocation(location))
        PgStorage::Create(location);
    else
        CreateLibrary(location);
}
