#include "transfer/FolderTransfer.h"

#include "store/Failure.h"
#include "store/FileBatch.h"
#include "store/Library.h"
#include "store/Quotes.h"
#include "store/SafeFile.h"
#include "transfer/InputBytes.h"
#include "transfer/JsonEntryReader.h"
#include "transfer/TemplateJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace foldertransfer {

namespace {

// The names this export gives its template files; only such files are ever removed.
const QRegularExpression& OwnName()
{
    static const QRegularExpression name(QStringLiteral("^-?[0-9]+(-[0-9]+)?\\.html$"));
    return name;
}

QByteArray FileBytes(const QString& path, const QString& where)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("%1: cannot read %2: %3.").arg(where, path, file.errorString()));
    return file.readAll();
}

// An export that does not finish (killed, the power gone) may have placed some
// of its files and not yet the index that names them. Before it places any, it
// records here every name it places or removes; the next export takes them for
// its own as those of the index, and the file goes once the index is in place.
constexpr char PendingName[] = ".tessary-export-pending";
constexpr char PendingHeader[] = "tessary-folder-pending 1";

bool IsThere(const QString& path);

// The names a run that did not finish recorded.
QSet<QString> PendingFiles(const QString& path, const QString& cannot)
{
    const auto bytes = SafeFile::ReadExisting(path, cannot);
    if (!bytes)
        return {};
    const QList<QByteArray> lines = bytes->split('\n');
    QSet<QString> files;
    bool sound = lines.front() == PendingHeader;
    for (qsizetype i = 1; sound && i < lines.size(); ++i) {
        const QString name = QString::fromUtf8(lines[i]);
        if (OwnName().match(name).hasMatch())
            files.insert(name);
        else
            sound = lines[i].isEmpty() && i == lines.size() - 1;
    }
    if (!sound)
        throw Failure(cannot + QStringLiteral("%1 is there but no export wrote it.").arg(path));
    return files;
}

// The template files an earlier export listed in the folder's index; fails when
// the index is there but not one of ours. The index is walked, never held
// parsed; index keeps its bytes for the comparison with the new one.
QSet<QString> EarlierFiles(const QString& path, const QString& cannot, std::unique_ptr<InputBytes>& index)
{
    QSet<QString> files;
    SafeFile::CheckTarget(path, cannot);
    if (!IsThere(path))
        return files;
    QString why;
    index = InputBytes::File(path, &why);
    if (!index)
        throw Failure(cannot + QStringLiteral("%1 cannot be read (%2).").arg(path, why));
    try {
        JsonEntryReader reader(index->Data(), index->Size(), path, QString::fromLatin1(Format));
        reader.Judge([&](qint64 at, const QJsonValue& entry) {
            if (at == 0)
                files.clear();
            files.insert(entry.toObject().value(QStringLiteral("file")).toString());
        });
    } catch (const Failure& e) {
        throw Failure(cannot
                      + QStringLiteral("it holds an %1 that no earlier export wrote (%2)")
                            .arg(QString::fromLatin1(IndexName), e.Message()));
    }
    return files;
}

// Whether the bytes written come out as an earlier file's, compared as they are written.
class SameAsBefore
{
public:
    explicit SameAsBefore(InputBytes* before)
        : mBefore(before)
    {
    }
    void Compare(QByteArrayView bytes)
    {
        if (!mBefore || !mSame)
            return;
        mSame = mAt + bytes.size() <= mBefore->Size()
            && std::memcmp(mBefore->Data() + mAt, bytes.data(), size_t(bytes.size())) == 0;
        mAt += bytes.size();
        mBefore->Release(mAt);
    }
    bool Same() const { return mBefore && mSame && mAt == mBefore->Size(); }

private:
    InputBytes* mBefore;
    qint64 mAt = 0;
    bool mSame = true;
};

bool IsThere(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

namespace {

// A folder the export made, removed again when the export stops before it placed a file.
class MadeFolder
{
public:
    ~MadeFolder()
    {
        if (!mPath.isEmpty())
            ::rmdir(mPath.constData());
    }
    void Made(const QString& folder) { mPath = QFile::encodeName(folder); }
    void Keep() { mPath.clear(); }

private:
    QByteArray mPath;
};

} // namespace

void Write(Library& library, const QString& folder, const ProgressReport& progress)
{
    // Files as private as the library: a library only its owner may read gives such exports.
    const mode_t mode = SafeFile::PermissionsOf(library.Location());
    const QString cannot = QStringLiteral("Will not export into the folder %1: ").arg(folder);
    const QString failed = QStringLiteral("Cannot export into the folder %1: ").arg(folder);
    const QDir dir(folder);
    const QString index = dir.filePath(QString::fromLatin1(IndexName));
    const QString pending = dir.filePath(QString::fromLatin1(PendingName));
    // Gone after the batch, which takes its temporary files with it.
    MadeFolder made;
    QSet<QString> indexed, earlier;
    QSet<QString> gone; // what is left of earlier once every name is made: files of templates that went
    std::unique_ptr<InputBytes> earlierIndex;
    std::unique_ptr<FileBatch> batch;
    std::unique_ptr<SafeFile> indexFile;
    std::optional<SameAsBefore> sameIndex;

    // The folder is touched only once the library is open and being read.
    const auto begin = [&] {
        const QFileInfo info(folder);
        if (info.exists() && !info.isDir())
            throw Failure(cannot + QStringLiteral("it is a file, not a folder."));
        if (!info.exists()) {
            if (!QFileInfo(info.absolutePath()).isDir())
                throw Failure(cannot + QStringLiteral("its parent folder %1 does not exist.").arg(info.absolutePath()));
            // As private as its files, searchable by whoever may read them, and always the owner's to write in.
            const mode_t owned = mode | 0600;
            if (::mkdir(QFile::encodeName(folder).constData(), owned | ((owned & 0444) >> 2)) != 0)
                throw Failure(QStringLiteral("Cannot make the folder %1: %2.")
                                  .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
            made.Made(folder);
        }
        // The temporary files of an export that was killed; the names it recorded are taken as its own.
        SafeFile::RemoveLeftovers(folder);
        const QSet<QString> unfinished = PendingFiles(pending, cannot);
        indexed = EarlierFiles(index, cannot, earlierIndex);
        earlier = indexed | unfinished;
        gone = earlier;
        // Each template as it is read: its file to a temporary file where it
        // changed (a file that already holds its bytes is left alone, so that
        // version control sees only real changes), its line to the new index.
        // Nothing replaces an earlier file before all are written.
        batch = std::make_unique<FileBatch>(folder, mode, failed);
        indexFile = batch->Begin(QString::fromLatin1(IndexName));
        sameIndex.emplace(earlierIndex.get());
    };
    QByteArray indexBytes;
    const auto putIndex = [&](QByteArrayView bytes, bool last) {
        indexBytes += bytes;
        if (last || indexBytes.size() >= 1024 * 1024) {
            sameIndex->Compare(indexBytes);
            indexFile->Write(indexBytes);
            indexBytes.clear();
        }
    };
    std::vector<std::string> names; // every file of this export, short names kept in place
    bool record = false;
    qint64 total = 0, done = 0;
    qint32 previous = 0;
    int serial = 1;
    library.ReadAll(
        [&](const StoredRow& row) {
            // The rows come in number order: those of one number follow each other.
            serial = done > 0 && row.number == previous ? serial + 1 : 1;
            previous = row.number;
            const QString name = serial == 1 ? QStringLiteral("%1.html").arg(row.number)
                                             : QStringLiteral("%1-%2.html").arg(row.number).arg(serial);
            const QString path = dir.filePath(name);
            // Every file this export writes must be free or its own from before.
            if (!earlier.contains(name) && IsThere(path))
                throw Failure(cannot
                              + QStringLiteral("%1 is already there and does not come from an earlier export. "
                                               "Nothing was written.")
                                    .arg(path));
            gone.remove(name);
            names.push_back(name.toStdString());

            const bool stored =
                row.text.blob || EncodeQuotesInBytes(DecodeQuotesInBytes(row.text.bytes)) != row.text.bytes;
            const QByteArray bytes = stored ? row.text.bytes : DecodeQuotesInBytes(row.text.bytes);
            const auto existing = SafeFile::ReadExisting(path, failed);
            if (!existing || *existing != bytes) {
                batch->Add(name, bytes);
                // A name placed that the index does not list yet is recorded first.
                record = record || !indexed.contains(name);
            }

            QJsonObject entry;
            entry.insert(QStringLiteral("number"), row.number);
            entry.insert(QStringLiteral("file"), name);
            templatejson::PutText(entry, QStringLiteral("description"), row.description);
            if (stored)
                entry.insert(QStringLiteral("template_stored"), true);
            if (row.text.blob)
                entry.insert(QStringLiteral("template_blob"), true);
            putIndex((done++ == 0 ? QByteArray() : QByteArray(",\n")) + templatejson::Line(entry), false);
            if (progress)
                progress(done, total);
        },
        [&](qint64 rows) {
            total = rows;
            begin();
            putIndex(QByteArray(R"({"format":")") + Format + "\",\"version\":1,\"templates\":[\n", false);
        });
    putIndex(done > 0 ? "\n]}\n" : "]}\n", true);
    if (sameIndex->Same())
        indexFile.reset();
    else
        batch->Add(QString::fromLatin1(IndexName), std::move(indexFile));
    earlierIndex.reset();

    // Files of templates that are gone since the earlier export: only regular files of the export's names.
    QStringList stale;
    for (const QString& name : gone) {
        const QFileInfo file(dir.filePath(name));
        if (OwnName().match(name).hasMatch() && file.isFile() && !file.isSymLink())
            stale << name;
    }
    stale.sort();
    gone.clear();

    if (!batch->IsEmpty() || !stale.isEmpty()) {
        batch->Flush();
        // A name placed that the index does not list yet, or a file removed, is
        // recorded first, so that a run that stops half way blocks no later one.
        if (record || !stale.isEmpty()) {
            for (const QString& name : earlier)
                if (OwnName().match(name).hasMatch())
                    names.push_back(name.toStdString());
            std::sort(names.begin(), names.end());
            names.erase(std::unique(names.begin(), names.end()), names.end());
            SafeFile list(pending, mode, failed);
            QByteArray lines = QByteArray(PendingHeader) + '\n';
            for (const std::string& name : names) {
                lines.append(name.data(), qsizetype(name.size()));
                lines += '\n';
                if (lines.size() >= 1024 * 1024) {
                    list.Write(lines);
                    lines.clear();
                }
            }
            list.Write(lines);
            list.Commit();
        }
        names.clear();
        names.shrink_to_fit();
        made.Keep();
        try {
            batch->Place();
        } catch (const Failure& e) {
            throw Failure(e.Message()
                          + QStringLiteral(" Part of the new export is in place; export again to complete it."));
        }
        for (const QString& name : stale) {
            if (::unlink(QFile::encodeName(dir.filePath(name)).constData()) != 0 && errno != ENOENT)
                throw Failure(
                    QStringLiteral("Cannot remove %1, the file of a template that is no longer in the library: %2.")
                        .arg(dir.filePath(name), QString::fromLocal8Bit(std::strerror(errno))));
        }
        batch->FlushFolder();
    }
    // Everything the record named is in the index or gone now.
    if (IsThere(pending) && ::unlink(QFile::encodeName(pending).constData()) != 0)
        throw Failure(
            failed
            + QStringLiteral("%1 cannot be removed: %2.").arg(pending, QString::fromLocal8Bit(std::strerror(errno))));
}

namespace {

// The templates of a folder export: the index judged whole, every file named
// checked, and each file read only when its template is taken.
class FolderSource final : public TemplateSource
{
public:
    explicit FolderSource(const QString& folder)
        : mDir(folder)
        , mIndex(mDir.filePath(QString::fromLatin1(IndexName)))
    {
        const QFileInfo info(folder);
        if (!info.isDir())
            throw Failure(QStringLiteral("%1 %2.").arg(
                folder, info.exists() ? QStringLiteral("is not a folder") : QStringLiteral("does not exist")));
        if (!QFileInfo(mIndex).isFile())
            throw Failure(QStringLiteral("the folder %1 has no %2, so it is no folder export.")
                              .arg(folder, QString::fromLatin1(IndexName)));
        QString why;
        mInput = InputBytes::File(mIndex, &why);
        if (!mInput)
            throw Failure(QStringLiteral("%1: cannot read %2: %3.").arg(folder, mIndex, why));
        mReader = std::make_unique<JsonEntryReader>(mInput->Data(), mInput->Size(), mIndex, QString::fromLatin1(Format),
                                                    [this](qint64 offset) { mInput->Release(offset); });
        QSet<QString> files;
        mReader->Judge([&](qint64 index, const QJsonValue& value) {
            if (index == 0) {
                mNumbers.clear();
                files.clear();
            }
            const Taken taken = Take(value, index);
            if (files.contains(taken.name))
                throw Failure(QStringLiteral("%1: the file %2 is named by another entry too.")
                                  .arg(taken.entry.where, taken.name));
            files.insert(taken.name);
            const QFileInfo file(mDir.filePath(taken.name));
            if (file.isSymLink())
                throw Failure(QStringLiteral("%1: %2 is a link; only files in the folder are read.")
                                  .arg(taken.entry.where, file.filePath()));
            if (!file.exists())
                throw Failure(
                    QStringLiteral("%1: the file %2 does not exist.").arg(taken.entry.where, file.filePath()));
            if (!file.isFile())
                throw Failure(QStringLiteral("%1: %2 is not a file.").arg(taken.entry.where, file.filePath()));
            mNumbers.push_back(taken.entry.number);
        });
    }

    qint64 Count() const override { return mReader->Count(); }
    std::optional<qint32> Number(qint64 index) const override { return mNumbers[size_t(index)]; }
    QString Origin(qint64 index) const override { return templatejson::Where(index, mIndex); }

    IncomingTemplate Next() override
    {
        const auto value = mReader->Next();
        if (!value)
            throw Failure(QStringLiteral("%1 changed while it was read.").arg(mIndex));
        Taken taken = Take(*value, mTaken++);
        const QByteArray bytes = FileBytes(mDir.filePath(taken.name), taken.entry.where);
        IncomingTemplate t;
        t.number = taken.entry.number;
        t.description = std::move(taken.entry.description);
        t.text = {taken.stored ? bytes : EncodeQuotesInBytes(bytes), taken.blob};
        t.origin = taken.entry.where;
        return t;
    }

private:
    struct Taken {
        templatejson::Entry entry;
        QString name;
        bool stored = false;
        bool blob = false;
    };

    // What an entry of the index says, judged.
    Taken Take(const QJsonValue& value, qint64 index) const
    {
        Taken taken{templatejson::TakeEntry(value, index, mIndex), {}, false, false};
        const QString& where = taken.entry.where;
        const QJsonObject& entry = taken.entry.object;
        const QJsonValue fileValue = entry.value(QStringLiteral("file"));
        if (!fileValue.isString())
            throw Failure(QStringLiteral("%1: it has no file name.").arg(where));
        taken.name = fileValue.toString();
        const QString& name = taken.name;
        // Only a file of this folder: no path, no link out of it.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".")
            || name == QLatin1String("..") || name == QLatin1String(IndexName))
            throw Failure(
                QStringLiteral("%1: the file name %2 does not name a template file in the folder.").arg(where, name));
        for (const char* flag : {"template_stored", "template_blob"}) {
            const QJsonValue flagValue = entry.value(QLatin1String(flag));
            if (!flagValue.isUndefined() && !flagValue.isBool())
                throw Failure(QStringLiteral("%1: %2 must be true or false.").arg(where, QLatin1String(flag)));
        }
        taken.stored = entry.value(QStringLiteral("template_stored")).toBool();
        taken.blob = entry.value(QStringLiteral("template_blob")).toBool();
        if (taken.blob && !taken.stored)
            throw Failure(QStringLiteral("%1: template_blob goes only with template_stored.").arg(where));
        return taken;
    }

    QDir mDir;
    QString mIndex;
    std::unique_ptr<InputBytes> mInput;
    std::unique_ptr<JsonEntryReader> mReader;
    std::vector<qint32> mNumbers;
    qint64 mTaken = 0;
};

} // namespace

std::unique_ptr<TemplateSource> Read(const QString& folder) { return std::make_unique<FolderSource>(folder); }

} // namespace foldertransfer
