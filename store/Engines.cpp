/*
 * Picks the engine for a library by the form of its location, a PostgreSQL address or else a file
 * path, both to open a library and to create one. It also tells whether a file is a SQLite
 * database from its first bytes, without opening it as a library.
 */
#include "store/Engines.h"

#include "store/LibraryFile.h"
#include "store/PgConnection.h"
#include "store/PgStorage.h"
#include "store/SqliteStorage.h"

#include <QFile>
#include <QFileInfo>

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

bool IsLibraryFile(const QString& path)
{
    // Every SQLite database file begins with these 16 bytes.
    static const QByteArray header("SQLite format 3\0", 16);
    // Checked before opening, so that a FIFO or device is never opened and read, which could
    // block.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    // A file shorter than 16 bytes reads fewer bytes, so it compares unequal and is no library.
    return file.open(QIODevice::ReadOnly) && file.read(header.size()) == header;
}
