// export and import: every template in or out, byte for byte.
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Progress.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Transfer.h"
#include "transfer/FolderTransfer.h"
#include "transfer/InputBytes.h"
#include "transfer/JsonTransfer.h"

#include <QFile>

#include <cstdio>

namespace {

enum class Format { Json, Folder, Unknown };

Format FormatOption(const Invocation& inv)
{
    const QString format =
        inv.IsSet(QStringLiteral("format")) ? inv.Value(QStringLiteral("format")) : QStringLiteral("json");
    if (format == QLatin1String("json"))
        return Format::Json;
    if (format == QLatin1String("folder"))
        return Format::Folder;
    return Format::Unknown;
}

void ExportJson(Library& library, const QString& target)
{
    Progress progress(QStringLiteral("export"));
    if (target != QLatin1String("-")) {
        jsontransfer::WriteFile(library, target, progress.Reporter());
        return;
    }
    std::fflush(stdout);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot write the export to standard output: %1.").arg(out.errorString()));
    jsontransfer::Write(
        library,
        [&](QByteArrayView bytes) {
            if (out.write(bytes.data(), bytes.size()) != bytes.size())
                throw Failure(QStringLiteral("Cannot write the export: %1.").arg(out.errorString()));
        },
        progress.Reporter());
}

// Each template the source gives that cannot be read is refused as the input is:
// the import writes nothing then.
class RefusedAsInput final : public TemplateSource
{
public:
    explicit RefusedAsInput(std::unique_ptr<TemplateSource> source)
        : mSource(std::move(source))
    {
    }
    qint64 Count() const override { return mSource->Count(); }
    std::optional<qint32> Number(qint64 index) const override { return mSource->Number(index); }
    QString Origin(qint64 index) const override { return mSource->Origin(index); }
    IncomingTemplate Next() override
    {
        try {
            return mSource->Next();
        } catch (const Failure& e) {
            throw Failure(Refusal(e));
        }
    }
    static QString Refusal(const Failure& e)
    {
        return QStringLiteral("Cannot import the templates: %1 Nothing was imported.").arg(e.Message());
    }

private:
    std::unique_ptr<TemplateSource> mSource;
};

} // namespace

int RunExport(const Invocation& inv)
{
    const Format format = FormatOption(inv);
    if (format == Format::Unknown)
        return inv.Usage(
            QStringLiteral("the format must be json or folder, not \"%1\"").arg(inv.Value(QStringLiteral("format"))));
    const QString target = inv.arguments.value(0);
    if (format == Format::Folder && target == QLatin1String("-"))
        return inv.Usage(QStringLiteral("a folder export needs a folder, not standard output"));
    Library library(inv.library);
    if (format == Format::Json) {
        ExportJson(library, target);
    } else {
        Progress progress(QStringLiteral("export"));
        foldertransfer::Write(library, target, progress.Reporter());
    }
    return exitcode::Done;
}

int RunImport(const Invocation& inv)
{
    const Format format = FormatOption(inv);
    if (format == Format::Unknown)
        return inv.Usage(
            QStringLiteral("the format must be json or folder, not \"%1\"").arg(inv.Value(QStringLiteral("format"))));
    const bool renumber = inv.IsSet(QStringLiteral("renumber")), replace = inv.IsSet(QStringLiteral("replace"));
    if (renumber && replace)
        return inv.Usage(QStringLiteral("give --renumber or --replace, not both"));
    const QString source = inv.arguments.value(0);
    if (format == Format::Folder && source == QLatin1String("-"))
        return inv.Usage(QStringLiteral("a folder import needs a folder, not standard input"));

    std::unique_ptr<TemplateSource> templates;
    try {
        // The whole input is judged before anything is written; it is taken
        // again one template at a time as it is written.
        if (format == Format::Folder) {
            templates = foldertransfer::Read(source);
        } else if (source == QLatin1String("-")) {
            templates = jsontransfer::Read(InputBytes::Whole(console::ReadAllIn()), QStringLiteral("standard input"));
        } else {
            templates = jsontransfer::ReadFile(source);
        }
    } catch (const Failure& e) {
        throw Failure(RefusedAsInput::Refusal(e));
    }
    RefusedAsInput input(std::move(templates));

    Progress progress(QStringLiteral("import"));
    ImportOptions options;
    options.clash = renumber ? NumberClash::Renumber : replace ? NumberClash::Replace : NumberClash::Refuse;
    options.purpose = QStringLiteral("import the templates into the library");
    options.clashAdvice =
        QStringLiteral("Give --renumber to give such templates the smallest free numbers, or --replace "
                       "to overwrite the library's templates that have those numbers.");
    options.progress = progress.Reporter();
    Library library(inv.library);
    const auto imported = ImportTemplates(library, input, options);
    progress.Finish();
    for (const auto& t : imported) {
        if (t.outcome == ImportedTemplate::Outcome::Replaced)
            console::OutLine(QStringLiteral("replaced %1").arg(t.number));
        else if (t.requested && *t.requested != t.number)
            console::OutLine(QStringLiteral("added %1 (numbered %2 in the input)").arg(t.number).arg(*t.requested));
        else
            console::OutLine(QStringLiteral("added %1").arg(t.number));
    }
    return exitcode::Done;
}
