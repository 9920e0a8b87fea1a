#include "FolderTransfer.h"

#include "CTemplates.h"
#include "Failure.h"
#include "FileBatch.h"
#include "Quotes.h"
#include "SafeFile.h"
#include "TemplateJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstring>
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
// the index is there but not one of ours.
QSet<QString> EarlierFiles(const QString& index, const QString& cannot)
{
    QSet<QString> files;
    const auto bytes = SafeFile::ReadExisting(index, cannot);
    if (!bytes)
        return files;
    QJsonObject document;
    try {
        document = templatejson::ParseDocument(*bytes, index, QString::fromLatin1(Format));
    } catch (const Failure& e) {
        throw Failure(cannot
                      + QStringLiteral("it holds an %1 that no earlier export wrote (%2)")
                            .arg(QString::fromLatin1(IndexName), e.Message()));
    }
    for (const QJsonValue& entry : document.value(QStringLiteral("templates")).toArray())
        files.insert(entry.toObject().value(QStringLiteral("file")).toString());
    return files;
}

bool IsThere(const QString& path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

void Write(const CTemplates& templates, const QString& folder, mode_t mode, const ProgressReport& progress)
{
    const QString cannot = QStringLiteral("Will not export into the folder %1: ").arg(folder);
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
    }
    const QDir dir(folder);
    // The temporary files of an export that was killed; the names it recorded are taken as its own.
    SafeFile::RemoveLeftovers(folder);
    const QString index = dir.filePath(QString::fromLatin1(IndexName));
    const QString pending = dir.filePath(QString::fromLatin1(PendingName));
    const QSet<QString> unfinished = PendingFiles(pending, cannot);
    const QSet<QString> indexed = EarlierFiles(index, cannot);
    const QSet<QString> earlier = indexed | unfinished;

    // Names first: every file this export writes must be free or its own from before.
    struct Planned {
        std::shared_ptr<CTemplate> record;
        QString file;
        bool stored;
    };
    std::vector<Planned> plan;
    QSet<QString> names;
    for (const auto& record : templates) {
        QString name = QStringLiteral("%1.html").arg(record->Number());
        for (int serial = 2; names.contains(name); ++serial)
            name = QStringLiteral("%1-%2.html").arg(record->Number()).arg(serial);
        names.insert(name);
        const QString path = dir.filePath(name);
        if (IsThere(path) && !earlier.contains(name))
            throw Failure(cannot
                          + QStringLiteral("%1 is already there and does not come from an earlier export. "
                                           "Nothing was written.")
                                .arg(path));
        const StoredText& text = record->StoredTemplate();
        const bool stored = text.blob || EncodeQuotesInBytes(DecodeQuotesInBytes(text.bytes)) != text.bytes;
        plan.push_back({record, name, stored});
    }

    // Every changed file to its temporary file; a file that already holds its
    // bytes is left alone, so that version control sees only real changes.
    const QString failed = QStringLiteral("Cannot export into the folder %1: ").arg(folder);
    FileBatch batch(folder, mode, failed);
    auto put = [&](const QString& name, const QByteArray& bytes) {
        const auto existing = SafeFile::ReadExisting(dir.filePath(name), failed);
        if (!existing || *existing != bytes)
            batch.Add(name, bytes);
    };
    QByteArray lines;
    qint64 done = 0;
    for (const Planned& p : plan) {
        const StoredText& text = p.record->StoredTemplate();
        put(p.file, p.stored ? text.bytes : p.record->PlainTemplateBytes());
        QJsonObject entry;
        entry.insert(QStringLiteral("number"), p.record->Number());
        entry.insert(QStringLiteral("file"), p.file);
        templatejson::PutText(entry, QStringLiteral("description"), p.record->StoredDescription());
        if (p.stored)
            entry.insert(QStringLiteral("template_stored"), true);
        if (text.blob)
            entry.insert(QStringLiteral("template_blob"), true);
        lines += templatejson::Line(entry) + (++done < qint64(plan.size()) ? ",\n" : "\n");
        if (progress)
            progress(done, qint64(plan.size()));
    }
    put(QString::fromLatin1(IndexName),
        QByteArray(R"({"format":")") + Format + "\",\"version\":1,\"templates\":[\n" + lines + "]}\n");

    // Files of templates that are gone since the earlier export: only regular files of the export's names.
    QStringList stale;
    for (const QString& name : earlier) {
        const QFileInfo file(dir.filePath(name));
        if (!names.contains(name) && OwnName().match(name).hasMatch() && file.isFile() && !file.isSymLink())
            stale << name;
    }
    stale.sort();

    if (!batch.IsEmpty() || !stale.isEmpty()) {
        batch.Flush();
        // A name placed that the index does not list yet, or a file removed, is
        // recorded first, so that a run that stops half way blocks no later one.
        bool record = !stale.isEmpty();
        for (const QString& name : batch.Names())
            record = record || (name != QLatin1String(IndexName) && !indexed.contains(name));
        if (record) {
            QStringList ours;
            for (const QString& name : earlier | names)
                if (OwnName().match(name).hasMatch())
                    ours << name;
            ours.sort();
            SafeFile list(pending, mode, failed);
            list.Write(QByteArray(PendingHeader) + '\n' + ours.join(QLatin1Char('\n')).toUtf8() + '\n');
            list.Commit();
        }
        try {
            batch.Place();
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
        batch.FlushFolder();
    }
    // Everything the record named is in the index or gone now.
    if (IsThere(pending) && ::unlink(QFile::encodeName(pending).constData()) != 0)
        throw Failure(
            failed
            + QStringLiteral("%1 cannot be removed: %2.").arg(pending, QString::fromLocal8Bit(std::strerror(errno))));
}

std::vector<IncomingTemplate> Read(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        throw Failure(QStringLiteral("%1 %2.").arg(
            folder, info.exists() ? QStringLiteral("is not a folder") : QStringLiteral("does not exist")));
    const QDir dir(folder);
    const QString index = dir.filePath(QString::fromLatin1(IndexName));
    if (!QFileInfo(index).isFile())
        throw Failure(QStringLiteral("the folder %1 has no %2, so it is no folder export.")
                          .arg(folder, QString::fromLatin1(IndexName)));
    const QJsonObject document =
        templatejson::ParseDocument(FileBytes(index, folder), index, QString::fromLatin1(Format));

    std::vector<IncomingTemplate> templates;
    QSet<QString> files;
    for (auto& taken : templatejson::TakeEntries(document, index)) {
        const QString& where = taken.where;
        const QJsonObject& entry = taken.object;
        IncomingTemplate t;
        t.number = taken.number;
        t.description = std::move(taken.description);

        const QJsonValue fileValue = entry.value(QStringLiteral("file"));
        if (!fileValue.isString())
            throw Failure(QStringLiteral("%1: it has no file name.").arg(where));
        const QString name = fileValue.toString();
        // Only a file of this folder: no path, no link out of it.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".")
            || name == QLatin1String("..") || name == QLatin1String(IndexName))
            throw Failure(QStringLiteral("%1: the file name %2 does not name a template file in the folder.")
                              .arg(where, fileValue.toString()));
        if (files.contains(name))
            throw Failure(QStringLiteral("%1: the file %2 is named by another entry too.").arg(where, name));
        files.insert(name);
        const QFileInfo file(dir.filePath(name));
        if (file.isSymLink())
            throw Failure(
                QStringLiteral("%1: %2 is a link; only files in the folder are read.").arg(where, file.filePath()));
        if (!file.exists())
            throw Failure(QStringLiteral("%1: the file %2 does not exist.").arg(where, file.filePath()));
        if (!file.isFile())
            throw Failure(QStringLiteral("%1: %2 is not a file.").arg(where, file.filePath()));

        for (const char* flag : {"template_stored", "template_blob"}) {
            const QJsonValue value = entry.value(QLatin1String(flag));
            if (!value.isUndefined() && !value.isBool())
                throw Failure(QStringLiteral("%1: %2 must be true or false.").arg(where, QLatin1String(flag)));
        }
        const bool stored = entry.value(QStringLiteral("template_stored")).toBool();
        const bool blob = entry.value(QStringLiteral("template_blob")).toBool();
        if (blob && !stored)
            throw Failure(QStringLiteral("%1: template_blob goes only with template_stored.").arg(where));
        const QByteArray bytes = FileBytes(file.filePath(), where);
        t.text = {stored ? bytes : EncodeQuotesInBytes(bytes), blob};
        t.origin = where;
        templates.push_back(std::move(t));
    }
    return templates;
}

} // namespace foldertransfer
