#include "FolderTransfer.h"

#include "CTemplates.h"
#include "Failure.h"
#include "Quotes.h"
#include "TemplateJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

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

void Save(const QString& path, const QByteArray& bytes)
{
    // A file that already holds these bytes is left alone, so version control sees only real changes.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes)
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QStringLiteral("Cannot write %1: %2.").arg(path, file.errorString()));
}

// The template files an earlier export listed in the folder's index; fails when
// the index is there but not one of ours.
QSet<QString> EarlierFiles(const QString& index)
{
    QSet<QString> files;
    if (!QFileInfo::exists(index) && !QFileInfo(index).isSymLink())
        return files;
    QFile file(index);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("Cannot export into the folder: %1 cannot be read: %2.").arg(index, file.errorString()));
    QJsonObject document;
    try {
        document = templatejson::ParseDocument(file.readAll(), index, QString::fromLatin1(Format));
    } catch (const Failure& e) {
        throw Failure(
            QStringLiteral("Will not export into the folder %1: it holds an %2 that no earlier export wrote (%3)")
                .arg(QFileInfo(index).path(), QString::fromLatin1(IndexName), e.Message()));
    }
    for (const QJsonValue& entry : document.value(QStringLiteral("templates")).toArray())
        files.insert(entry.toObject().value(QStringLiteral("file")).toString());
    return files;
}

} // namespace

void Write(const CTemplates& templates, const QString& folder, const ProgressReport& progress)
{
    const QString cannot = QStringLiteral("Will not export into the folder %1: ").arg(folder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw Failure(cannot + QStringLiteral("it is a file, not a folder."));
    if (!info.exists()) {
        if (!QFileInfo(info.absolutePath()).isDir())
            throw Failure(cannot + QStringLiteral("its parent folder %1 does not exist.").arg(info.absolutePath()));
        if (!QDir().mkdir(folder))
            throw Failure(QStringLiteral("Cannot make the folder %1.").arg(folder));
    }
    const QDir dir(folder);
    const QString index = dir.filePath(QString::fromLatin1(IndexName));
    const QSet<QString> earlier = EarlierFiles(index);

    // Names first: every file this export writes must be free or its own from before.
    struct Planned {
        const CTemplate* record;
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
        if ((QFileInfo::exists(path) || QFileInfo(path).isSymLink()) && !earlier.contains(name))
            throw Failure(cannot
                          + QStringLiteral("%1 is already there and does not come from an earlier export. "
                                           "Nothing was written.")
                                .arg(path));
        const StoredText& text = record->StoredTemplate();
        const bool stored = text.blob || EncodeQuotesInBytes(DecodeQuotesInBytes(text.bytes)) != text.bytes;
        plan.push_back({record.get(), name, stored});
    }

    QByteArray lines;
    qint64 done = 0;
    for (const Planned& p : plan) {
        const StoredText& text = p.record->StoredTemplate();
        Save(dir.filePath(p.file), p.stored ? text.bytes : p.record->PlainTemplateBytes());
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
    Save(index, QByteArray(R"({"format":")") + Format + "\",\"version\":1,\"templates\":[\n" + lines + "]}\n");

    // Files of templates that are gone since the earlier export.
    for (const QString& name : earlier) {
        const QFileInfo stale(dir.filePath(name));
        if (!names.contains(name) && OwnName().match(name).hasMatch() && stale.isFile() && !stale.isSymLink()
            && !QFile::remove(stale.filePath()))
            throw Failure(QStringLiteral("Cannot remove %1, the file of a template that is no longer in the library.")
                              .arg(stale.filePath()));
    }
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
