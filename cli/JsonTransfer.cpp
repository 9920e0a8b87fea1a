/*
 * Writes the collection as one JSON document, piece by piece: a header line, one line per template
 * and a closing line. It also tells whether a file begins with that same header, and reads a
 * document back into incoming templates. Header is shared by Write and IsExport, so the check
 * compares against exactly what an export begins with.
 */
#include "JsonTransfer.h"

#include "CTemplates.h"
#include "Failure.h"
#include "SafeFile.h"
#include "TemplateJson.h"

#include <QIODevice>
#include <QJsonArray>

namespace jsontransfer {

namespace {

QByteArray Header() { return QByteArray(R"({"format":")") + Format + R"(","version":1,"templates":[)"; }

void Put(QIODevice& out, const QByteArray& bytes)
{
    // A short write fails the export at once with the device's error, so cut-off output is never
    // passed over in silence.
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
        // done is counted before the compare: with 3 templates the lines end ",\n", ",\n" and
        // "\n", so the last one has no comma before "]}".
        Put(out, templatejson::Line(entry) + (++done < templates.Count() ? ",\n" : "\n"));
        if (progress)
            progress(done, templates.Count());
    }
    Put(out, "]}\n");
}

bool IsExport(const QString& path, const QString& cannot)
{
    const auto start = SafeFile::ReadExisting(path, cannot, Header().size());
    return start && *start == Header();
}

std::vector<IncomingTemplate> Read(const QByteArray& bytes, const QString& file)
{
    const QJsonObject document = templatejson::ParseDocument(bytes, file, QString::fromLatin1(Format));
    std::vector<IncomingTemplate> templates;
    for (auto& entry : templatejson::TakeEntries(document, file)) {
        IncomingTemplate t;
        t.number = entry.number;
        t.description = std::move(entry.description);
        t.text = templatejson::TakeText(entry.object, QStringLiteral("template"), entry.where);
        t.origin = entry.where;
        templates.push_back(std::move(t));
    }
    return templates;
}

} // namespace jsontransfer
