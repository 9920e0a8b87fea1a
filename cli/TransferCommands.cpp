// export and import: every template in or out, byte for byte.
#include "CTemplates.h"
#include "Commands.h"
#include "Console.h"
#include "Failure.h"
#include "FolderTransfer.h"
#include "JsonTransfer.h"
#include "Progress.h"
#include "SafeFile.h"
#include "Transfer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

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

void ExportJson(const CTemplates& store, const QString& target, mode_t mode)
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
    const QString refused = QStringLiteral("Will not export to %1: ").arg(target);
    const QFileInfo info(target);
    if (info.isDir() && !info.isSymLink())
        throw Failure(refused + QStringLiteral("it is a folder (for a folder export give --format folder)."));
    SafeFile::CheckTarget(target, refused);
    if (QFileInfo::exists(target) && !jsontransfer::IsExport(target, refused))
        throw Failure(refused + QStringLiteral("a file is already there that is no earlier export."));
    // What an export that was killed left beside this file.
    SafeFile::RemoveLeftovers(info.path(), target);

    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    jsontransfer::Write(store, bytes, progress.Reporter());
    // The file appears, or replaces an earlier export, only once it is complete and on the disk.
    SafeFile out(target, mode, QStringLiteral("Cannot export to %1: ").arg(target));
    out.Write(bytes.data());
    out.Commit();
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
    // Written files are as private as the library: a library only its owner may read gives such exports.
    const mode_t mode = SafeFile::PermissionsOf(inv.library);
    if (format == Format::Json) {
        ExportJson(store, target, mode);
    } else {
        Progress progress(QStringLiteral("export"));
        foldertransfer::Write(store, target, mode, progress.Reporter());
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
