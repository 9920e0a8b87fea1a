#include "store/Engines.h"

#include "store/SqliteStorage.h"

#include <QFile>
#include <QFileInfo>

std::unique_ptr<Storage> OpenStorage(const QString& location) { return std::make_unique<SqliteStorage>(location); }

bool IsLibraryFile(const QString& path)
{
    // Every SQLite database file begins with these 16 bytes.
    static const QByteArray header("SQLite format 3\0", 16);
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(header.size()) == header;
}
