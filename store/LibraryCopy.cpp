#include "store/LibraryCopy.h"

#include "store/Engines.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/PgStorage.h"

#include <QFileInfo>
#include <sys/stat.h>

namespace {

// The file's identity, so that only the file made here is ever removed again.
std::pair<quint64, quint64> IdentityOf(const QString& path)
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

qint64 CopyLibrary(const QString& source, const QString& destination, const ProgressReport& progress)
{
    const QString cannot = QStringLiteral("Cannot copy the library %1 to %2: ").arg(source, destination);
    Library from(source);
    from.Current(); // a source that cannot be read is refused before anything is made

    bool made = false;
    std::pair<quint64, quint64> madeFile{0, 0};
    if (IsServerLocation(destination)) {
        made = !PgStorage::HasLibrary(destination);
        if (made)
            PgStorage::Create(destination);
    } else if (!QFileInfo::exists(destination) && !QFileInfo(destination).isSymLink()) {
        CreateLibraryAt(destination);
        made = true;
        madeFile = IdentityOf(destination);
    }
    qint64 copied = 0;
    try {
        Library to(destination);
        // A destination holding templates, or deleted ones whose history would
        // meet the ids coming along, is refused.
        const auto refuseWhenHolding = [&](qint64 count, const QString& what) {
            if (count > 0)
                throw Failure(cannot
                              + QStringLiteral("it holds %1 %2%3 already; copy into a new file or an empty "
                                               "database. Nothing was written.")
                                    .arg(count)
                                    .arg(what, count == 1 ? "" : "s"));
        };
        refuseWhenHolding(to.Current()->Count(), QStringLiteral("template"));
        qint64 deletedThere = 0;
        to.ReadDeleted(false, [&](const StoredVersion&) { ++deletedThere; });
        refuseWhenHolding(deletedThere, QStringLiteral("deleted template"));
        to.WriteBatch(cannot, [&](Storage::Batch& batch) {
            qint64 total = 0;
            from.ReadAll(
                [&](const StoredRow& row) {
                    batch.Insert(row.number, row.description, row.text, row.uid);
                    ++copied;
                    if (progress)
                        progress(copied, total);
                },
                [&](qint64 rows) { total = rows; });
            // Every earlier version and every deleted template, as the source keeps them.
            from.ReadVersions([&](const StoredVersion& version) { batch.InsertVersion(version); });
        });
    } catch (...) {
        // What this copy made goes again, and nothing else.
        if (made && IsServerLocation(destination))
            PgStorage::RemoveEmpty(destination);
        else if (made && IdentityOf(destination) == madeFile)
            QFile::remove(destination);
        throw;
    }
    return copied;
}
