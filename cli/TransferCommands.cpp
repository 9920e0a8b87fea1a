// export and import: every template in or out, byte for byte.
#include "CTemplates.h"
#include "Commands.h"
#include "Console.h"
#include "Failure.h"
#include "FolderTransfer.h"
#include "JsonTransfer.h"
#include "Progress.h"
#include "Transfer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

void ExportJson(const CTemplates& store, const QString& target)
{
    Progress progress(QStringLiteral("export"));
    if (target == QLatin1String("-")) {
        std::fflush(stdout);
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            throw Failure(QStringLiteral("Cannot write the export to standard output: %1.").arg(out.errorString()));
        jsontransfer::Write(store, out, progress.Reporter());
        return;
    }
    const QFileInfo info(target);
    if (info.isDir())
        throw Failure(
            QStringLiteral("Will not export to %1: it is a folder (for a folder export give --format folder).")
                .arg(target));
    if ((info.exists() || info.isSymLink()) && !jsontransfer::IsExport(target))
        throw Failure(
            QStringLiteral("Will not export to %1: a file is already there that is no earlier export.").arg(target));
    // The file appears, or replaces an earlier export, only once it is complete.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("Cannot export to %1: %2.").arg(target, out.errorString()));
    jsontransfer::Write(store, out, progress.Reporter());
    if (!out.commit())
        throw Failure(QStringLiteral("Cannot export to %1: %2.").arg(target, out.errorString()));
}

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
    CTemplates store(inv.library);
    store.Load();
    if (format == Format::Json) {
        ExportJson(store, target);
    } else {
        Progress progress(QStringLiteral("export"));
        foldertransfer::Write(store, target, progress.Reporter());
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

    std::vector<IncomingTemplate> templates;
    try {
        if (format == Format::Folder) {
            templates = foldertransfer::Read(source);
        } else if (source == QLatin1String("-")) {
            templates = jsontransfer::Read(console::ReadAllIn(), QStringLiteral("standard input"));
        } else {
            QFile file(source);
            if (!file.open(QIODevice::ReadOnly))
                throw Failure(QStringLiteral("%1 cannot be read: %2.").arg(source, file.errorString()));
            templates = jsontransfer::Read(file.readAll(), source);
        }
    } catch (const Failure& e) {
        // The whole input is read and judged before anything is written.
        throw Failure(QStringLiteral("Cannot import the templates: %1 Nothing was imported.").arg(e.Message()));
    }

    Progress progress(QStringLiteral("import"));
    ImportOptions options;
    options.clash = renumber ? NumberClash::Renumber : replace ? NumberClash::Replace : NumberClash::Refuse;
    options.purpose = QStringLiteral("import the templates into the library");
    options.clashAdvice =
        QStringLiteral("Give --renumber to give such templates the smallest free numbers, or --replace "
                       "to overwrite the library's templates that have those numbers.");
    options.progress = progress.Reporter();
    const auto imported = ImportTemplates(inv.library, templates, options);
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
