#include "JsonTransfer.h"

#include "CTemplates.h"
#include "Failure.h"
#include "TemplateJson.h"

#include <QFile>
#include <QIODevice>
#include <QJsonArray>

namespace jsontransfer {

namespace {

QByteArray Header() { return QByteArray(R"({"format":")") + Format + R"(","version":1,"templates":[)"; }

void Put(QIODevice& out, const QByteArray& bytes)
{
    if (out.write(bytes) != bytes.size())
        throw Failure(QStringLiteral("Cannot write the export: %1.").arg(out.errorString()));
}

} // namespace

void Write(const CTemplates& templates, QIODevice& out, const ProgressReport& progress)
{
    Put(out, Header() + '\n');
    qint64 done = 0;
    for (const auto& record : templates) {
        QJsonObject entry;
        entry.insert(QStringLiteral("number"), record->Number());
        templatejson::PutText(entry, QStringLiteral("description"), record->StoredDescription());
        templatejson::PutText(entry, QStringLiteral("template"), record->StoredTemplate());
        Put(out, templatejson::Line(entry) + (++done < templates.Count() ? ",\n" : "\n"));
        if (progress)
            progress(done, templates.Count());
    }
    Put(out, "]}\n");
}

bool IsExport(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(Header().size()) == Header();
}

std::vector<IncomingTemplate> Read(const QByteArray& bytes, const QString& file)
{
    const QJsonObject document = templatejson::ParseDocument(bytes, file, QString::fromLatin1(Format));
    const QJsonArray entries = document.value(QStringLiteral("templates")).toArray();
    std::vector<IncomingTemplate> templates;
    templates.reserve(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString where = QStringLiteral("entry %1 of %2").arg(i + 1).arg(file);
        if (!entries[i].isObject())
            throw Failure(QStringLiteral("%1: it is not an object {\"number\": ..., ...}.").arg(where));
        const QJsonObject entry = entries[i].toObject();
        IncomingTemplate t;
        t.number = templatejson::TakeNumber(entry, where);
        t.description = templatejson::TakeText(entry, QStringLiteral("description"), where);
        t.text = templatejson::TakeText(entry, QStringLiteral("template"), where);
        t.origin = where;
        templates.push_back(std::move(t));
    }
    return templates;
}

} // namespace jsontransfer
