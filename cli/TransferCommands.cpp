// export and import: every template in or out, byte for byte.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Progress.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Transfer.h"
#include "transfer/FilesTransfer.h"
#include "transfer/FolderTransfer.h"
#include "transfer/InputBytes.h"
#include "transfer/JsonTransfer.h"

#include <QFile>

#include <cstdio>

namespace {

// Unknown stands for any other --format value, so each command can name that value in its own
// usage message.
enum class Format { Json, Folder, Files, Unknown };

Format FormatOption(const Invocation& inv)
{
    // Without --format, the format is json.
    const QString format =
        inv.IsSet(QStringLiteral("format")) ? inv.Value(QStringLiteral("format")) : QStringLiteral("json");
    if (format == QLatin1String("json"))
        return Format::Json;
    if (format == QLatin1String("folder"))
        return Format::Folder;
    if (format == QLatin1String("files"))
        return Format::Files;
    return Format::Unknown;
}

void ExportJson(Library& library, const QString& target)
{
    Progress progress(QStringLiteral("export"));
    // "-" means standard output; any other target is handed to jsontransfer::WriteFile.
    if (target != QLatin1String("-")) {
        jsontransfer::WriteFile(library, target, progress.Reporter());
        return;
    }
    // stdio's buffered output is flushed first, so whatever was already printed comes before the
    // export's bytes.
    std::fflush(stdout);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot write the export to standard output: %1.").arg(out.errorString()));
    jsontransfer::Write(
        library,
        [&](QByteArrayView bytes) {
            // A short write throws, which ends the export with the device's message.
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
    // Passes every call through to the wrapped source; only Next differs, and its Failure is
    // rethrown with the same refusal wording used when reading the input fails.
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
    // files is a form for import only; export takes json or folder.
    if (format == Format::Unknown || format == Format::Files)
        return inv.Usage(
            QStringLiteral("the format must be json or folder, not \"%1\"").arg(inv.Value(QStringLiteral("format"))));
    const QString target = inv.arguments.value(0);
    // Only the json export can go to standard output.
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
        return inv.Usage(QStringLiteral("the format must be json, folder or files, not \"%1\"")
                             .arg(inv.Value(QStringLiteral("format"))));
    const bool renumber = inv.IsSet(QStringLiteral("renumber")), replace = inv.IsSet(QStringLiteral("replace"));
    if (renumber && replace)
        return inv.Usage(QStringLiteral("give --renumber or --replace, not both"));
    // A files import chooses the numbers itself, so there is no clash for these flags to settle.
    if (format == Format::Files && (renumber || replace))
        return inv.Usage(QStringLiteral("a files import gives every page the smallest free number; --renumber and "
                                        "--replace go with json and folder"));
    const QString source = inv.arguments.value(0);
    // Only json can be read from standard input, which is read whole before judging.
    if (format != Format::Json && source == QLatin1String("-"))
        return inv.Usage(QStringLiteral("a %1 import needs a folder, not standard input")
                             .arg(format == Format::Files ? "files" : "folder"));
    const bool dryRun = inv.IsSet(QStringLiteral("dry-run"));

    std::unique_ptr<TemplateSource> templates;
    // A failure while first reading the input gets the same refusal wording as one raised later by
    // Next, so both read alike.
    try {
        // The whole input is judged before anything is written; it is taken
        // again one template at a time as it is written.
        if (format == Format::Files) {
            auto pages = filestransfer::Read(source);
            // Skipped files are reported as messages, and the import goes on with the rest.
            for (const filestransfer::Skipped& skipped : pages->SkippedFiles())
                console::Message(QStringLiteral("skipped %1: %2.").arg(skipped.file, skipped.why));
            templates = std::move(pages);
        } else if (format == Format::Folder) {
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

    ImportOptions options;
    // Without --renumber or --replace, a number already in the library is refused.
    options.clash = renumber ? NumberClash::Renumber : replace ? NumberClash::Replace : NumberClash::Refuse;
    options.purpose = QStringLiteral("import the templates into the library");
    options.clashAdvice =
        QStringLiteral("Give --renumber to give such templates the smallest free numbers, or --replace "
                       "to overwrite the library's templates that have those numbers.");
    Library library(inv.library);
    // A dry run draws no bar: the printed lines show the progress, and the same options run with
    // nothing written.
    if (dryRun) {
        // What would come in, a line each as it is taken; the lines are the progress.
        options.dryRun = true;
        qint64 added = 0, replaced = 0;
        ImportTemplates(library, input, options, [&](const ImportedTemplate& t, const IncomingTemplate& incoming) {
            (t.outcome == ImportedTemplate::Outcome::Replaced ? replaced : added)++;
            console::Out((ListLine(t.number, incoming.description.bytes) + QLatin1Char('\t') + incoming.origin
                          + QLatin1Char('\n'))
                             .toUtf8());
        });
        console::Message(QStringLiteral("A dry run: nothing was written. %1 template%2 would be added%3.")
                             .arg(added)
                             .arg(added == 1 ? "" : "s")
                             .arg(replaced > 0 ? QStringLiteral(", %1 replaced").arg(replaced) : QString()));
        return exitcode::Done;
    }
    Progress progress(QStringLiteral("import"));
    options.progress = progress.Reporter();
    const auto imported = ImportTemplates(library, input, options);
    // The bar is cleared before the result lines, so they start on a clean line.
    progress.Finish();
    // input.Origin(i) takes the same index, which relies on imported[i] being the input's i-th
    // template.
    for (qint64 i = 0; i < qint64(imported.size()); ++i) {
        const ImportedTemplate& t = imported[size_t(i)];
        // Renumbered templates show both numbers, for example "added 7 (numbered 3 in the input)"
        // when --renumber moved 3 to 7; a files import shows where each page came from.
        if (t.outcome == ImportedTemplate::Outcome::Replaced)
            console::OutLine(QStringLiteral("replaced %1").arg(t.number));
        else if (t.requested && *t.requested != t.number)
            console::OutLine(QStringLiteral("added %1 (numbered %2 in the input)").arg(t.number).arg(*t.requested));
        else if (format == Format::Files)
            console::OutLine(QStringLiteral("added %1 (%2)").arg(t.number).arg(input.Origin(i)));
        else
            console::OutLine(QStringLiteral("added %1").arg(t.number));
    }
    return exitcode::Done;
}
