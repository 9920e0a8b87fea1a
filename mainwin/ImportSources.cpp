/*
 * Turns the paths handed over for an import into one template source. Each path is made absolute,
 * judged by what it is on disk, and read whole with the matching reader, and any Failure is thrown
 * again with a message that names the path. The sources are kept in the order given, and mStarts
 * holds the running index of each one's first template, so Find can map an index over all of them
 * to one source and an index within it by binary search. Next takes the templates from one source
 * after the other, moving on once it has taken as many from a source as that source counts.
 */
#include "mainwin/ImportSources.h"

#include "store/Engines.h"
#include "store/Failure.h"
#include "transfer/FilesTransfer.h"
#include "transfer/FolderTransfer.h"
#include "transfer/JsonTransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

namespace {

QString Templates(qint64 count)
{
    // One template gives "1 template"; any other count is written with the locale's grouping, so
    // 1234 gives "1,234 templates" in an English locale.
    return count == 1 ? QStringLiteral("1 template") : QStringLiteral("%1 templates").arg(QLocale().toString(count));
}

bool IsPageName(const QString& path)
{
    // Only the ending is checked, in any case, so "Index.HTM" counts as a page as well.
    return path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
}

} // namespace

ImportSources::ImportSources(const QStringList& paths)
{
    for (const QString& given : paths) {
        // A relative path is resolved against the current directory, so every message and every
        // origin names the absolute path.
        const QString path = QFileInfo(given).absoluteFilePath();
        const QString shown = QDir::toNativeSeparators(path);
        const QString cannot = QStringLiteral("Cannot import from %1: ").arg(shown);
        const QFileInfo info(path);
        std::unique_ptr<TemplateSource> source;
        QString kind;
        try {
            // exists() follows links, so a link whose target is gone lands here, and isSymLink
            // tells that case apart so the message can name the missing target.
            if (!info.exists()) {
                throw Failure(
                    info.isSymLink()
                        ? QStringLiteral("it is a link to %1, which does not exist.").arg(info.symLinkTarget())
                        : QStringLiteral("there is no such file or folder."));
            } else if (info.isDir()) {
                // A folder export has its index; any other folder is taken as web pages.
                const QFileInfo index(QDir(path).filePath(QString::fromLatin1(foldertransfer::IndexName)));
                // An index that is a dangling link still makes the folder a folder export rather
                // than a folder of web pages.
                if (index.exists() || index.isSymLink()) {
                    source = foldertransfer::Read(path);
                    kind = QStringLiteral("the folder export %1");
                } else {
                    std::unique_ptr<filestransfer::Pages> pages = filestransfer::Read(path);
                    // A folder with no pages fails here, before any start or count is recorded for
                    // it.
                    if (pages->Count() == 0)
                        throw Failure(QStringLiteral("the folder holds no web pages (.html or .htm files) and no %1, "
                                                     "so it is neither a folder of web pages nor a folder export.")
                                          .arg(QString::fromLatin1(foldertransfer::IndexName)));
                    // Each skipped file is listed with its full native path, for example
                    // "/x/pages/notes.txt: " followed by the reason.
                    for (const filestransfer::Skipped& skipped : pages->SkippedFiles())
                        mSkipped << QDir::toNativeSeparators(QDir(path).filePath(skipped.file)) + QStringLiteral(": ")
                                + skipped.why;
                    source = std::move(pages);
                    kind = QStringLiteral("the web pages in %1");
                }
            } else if (!info.isFile()) {
                throw Failure(QStringLiteral("it is not a regular file."));
            } else if (IsLibraryFile(path)) {
                throw Failure(QStringLiteral("it is a template library, not an export. Open it with Open Library, "
                                             "or drop it on the window alone."));
            } else if (IsPageName(path)) {
                throw Failure(QStringLiteral("it is a single web page. Import the folder that holds it: every page "
                                             "in the folder comes in."));
            } else {
                source = jsontransfer::ReadFile(path);
                kind = QStringLiteral("the JSON export %1");
            }
        } catch (const Failure& e) {
            // A reader's message that names the source already is kept whole.
            if (e.Message().contains(path) || e.Message().contains(shown))
                throw Failure(QStringLiteral("Cannot import the templates: ") + e.Message());
            // A reader's message that does not name the source gets the "Cannot import from
            // <path>: " prefix instead.
            throw Failure(cannot + e.Message());
        }
        // The start is taken before the count grows: sources of 3, 0 and 5 templates give starts
        // 0, 3 and 3 and a count of 8.
        mStarts.push_back(mCount);
        mCount += source->Count();
        mDescribed << kind.arg(shown) + QStringLiteral(": ") + Templates(source->Count());
        mSources.push_back(std::move(source));
    }
}

ImportSources::~ImportSources() = default;

std::pair<TemplateSource*, qint64> ImportSources::Find(qint64 index) const
{
    // upper_bound passes over equal starts, so an empty source is never chosen. With starts 0, 3
    // and 3, index 3 gives the third source at index 0, and index 2 gives the first source at
    // index 2. The index must lie below Count.
    const auto after = std::upper_bound(mStarts.begin(), mStarts.end(), index);
    const size_t source = size_t(after - mStarts.begin()) - 1;
    return {mSources[source].get(), index - mStarts[source]};
}

std::optional<qint32> ImportSources::Number(qint64 index) const
{
    const auto [source, there] = Find(index);
    return source->Number(there);
}

QString ImportSources::Origin(qint64 index) const
{
    const auto [source, there] = Find(index);
    return source->Origin(there);
}

IncomingTemplate ImportSources::Next()
{
    // mTakenThere counts what was taken from the current source, and empty sources are skipped
    // over in the same loop.
    while (mTaking < mSources.size() && mTakenThere == mSources[mTaking]->Count()) {
        ++mTaking;
        mTakenThere = 0;
    }
    ++mTakenThere;
    return mSources[mTaking]->Next();
}
