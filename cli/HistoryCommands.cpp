// history, deleted, restore and purge: what the library's history keeps.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "store/CTemplates.h"
#include "store/CareSettings.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/TemplateRestore.h"
#include "transfer/TemplateJson.h"

#include <QJsonObject>

#include <exception>
#include <optional>

namespace {

// Lines prints tab-separated lines, Json one array, and JsonLines one object per line. FormOf
// picks the form from --json or --jsonl.
enum class Form { Lines, Json, JsonLines };

// Versions as they are read, in blocks: a line each, a JSON list or JSON lines.
class VersionPrinter
{
public:
    explicit VersionPrinter(Form form)
        : mForm(form)
    {
        if (mForm == Form::Json)
            mBlock += '[';
    }
    // While an exception is unwinding, the buffered rest and the closing bracket are dropped.
    // Blocks already written at the 64 KiB mark stay written.
    ~VersionPrinter()
    {
        if (std::uncaught_exceptions() > 0)
            return;
        // An empty list prints "[]". Otherwise the closing bracket goes on its own line, for
        // example "[\n{…},\n{…}\n]\n".
        if (mForm == Form::Json)
            mBlock += mCount == 0 ? "]\n" : "\n]\n";
        console::Out(mBlock);
    }
    VersionPrinter(const VersionPrinter&) = delete;
    VersionPrinter& operator=(const VersionPrinter&) = delete;

    // mCount is raised first. In Json form, entry 1 is then preceded only by a newline after '[',
    // and each later entry by ",\n".
    void Add(const StoredVersion& v)
    {
        ++mCount;
        if (mForm == Form::Lines) {
            // Lines form prints id, ISO time, program, "deleted" or "changed", then the template's
            // list line built from its number and description.
            mBlock += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                          .arg(v.id)
                          .arg(v.time.toString(Qt::ISODate), v.program,
                               v.deleted ? QStringLiteral("deleted") : QStringLiteral("changed"),
                               ListLine(v.row.number, v.row.description.bytes))
                          .toUtf8();
        } else {
            QJsonObject entry;
            entry.insert(QStringLiteral("version"), v.id);
            entry.insert(QStringLiteral("time"), v.time.toString(Qt::ISODateWithMs));
            entry.insert(QStringLiteral("program"), v.program);
            entry.insert(QStringLiteral("was"), v.deleted ? QStringLiteral("deleted") : QStringLiteral("changed"));
            entry.insert(QStringLiteral("number"), v.row.number);
            templatejson::PutText(entry, QStringLiteral("description"), v.row.description);
            templatejson::PutText(entry, QStringLiteral("template"), v.row.text);
            if (mForm == Form::Json)
                mBlock += mCount == 1 ? "\n" : ",\n";
            mBlock += templatejson::Line(entry);
            if (mForm == Form::JsonLines)
                mBlock += '\n';
        }
        // The buffer is written out at 64 KiB, so a long history is not held whole in memory.
        if (mBlock.size() >= 64 * 1024) {
            console::Out(mBlock);
            mBlock.truncate(0);
        }
    }
    qint64 Count() const { return mCount; }

private:
    Form mForm;
    QByteArray mBlock;
    qint64 mCount = 0;
};

// Giving both flags yields nullopt, which the callers report as a usage error.
std::optional<Form> FormOf(const Invocation& inv)
{
    const bool json = inv.IsSet(QStringLiteral("json")), lines = inv.IsSet(QStringLiteral("jsonl"));
    if (json && lines)
        return std::nullopt;
    return json ? Form::Json : lines ? Form::JsonLines : Form::Lines;
}

// A version's id from the command line: a whole number from 1 up.
qint64 VersionArgument(const QString& text)
{
    // toLongLong fails on empty or non-numeric text. Zero and negatives are rejected too, for
    // example "0" or "-3".
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 1)
        throw Failure(QStringLiteral("The version \"%1\" is not a version's id: give one that history or deleted "
                                     "lists.")
                          .arg(text));
    return id;
}

} // namespace

int RunHistory(const Invocation& inv)
{
    const auto form = FormOf(inv);
    if (!form)
        return inv.Usage(QStringLiteral("give --json or --jsonl, not both"));
    const qint32 number = NumberArgument(inv.arguments.value(0), QStringLiteral("The template number"));
    CTemplates store(inv.library);
    store.Load(true, true, QString::number(number));
    const auto shown = TemplateMeant(store, number, inv.Value(QStringLiteral("expect")),
                                     QStringLiteral("show the history of template number %1").arg(number));
    // The printer lives in its own scope, so its destructor writes the last block and the closing
    // bracket before the message below.
    qint64 versions = 0;
    {
        VersionPrinter printer(*form);
        store.Session()->ReadHistory(shown->UID(), *form != Form::Lines,
                                     [&](const StoredVersion& v) { printer.Add(v); });
        versions = printer.Count();
    }
    // The no-versions note goes to standard error only in Lines form. The JSON forms print "[]" or
    // nothing.
    if (versions == 0 && *form == Form::Lines)
        console::Message(QStringLiteral("Template number %1 has no earlier versions in the history.").arg(number));
    return exitcode::Done;
}

int RunDeleted(const Invocation& inv)
{
    const auto form = FormOf(inv);
    if (!form)
        return inv.Usage(QStringLiteral("give --json or --jsonl, not both"));
    Library library(inv.library);
    // The printer is destroyed on return, which writes the final block after ReadDeleted has
    // finished.
    VersionPrinter printer(*form);
    library.ReadDeleted(*form != Form::Lines, [&](const StoredVersion& v) { printer.Add(v); });
    return exitcode::Done;
}

int RunRestore(const Invocation& inv)
{
    const qint32 number = NumberArgument(inv.arguments.value(0), QStringLiteral("The template number"));
    // The version is parsed before the library is loaded, so a bad id fails before anything is
    // read.
    const std::optional<qint64> version = inv.IsSet(QStringLiteral("version"))
        ? std::optional(VersionArgument(inv.Value(QStringLiteral("version"))))
        : std::nullopt;
    // Built step by step: the optimiser takes the conditional form for one read uninitialised.
    const bool renumbered = inv.IsSet(QStringLiteral("number"));
    const qint32 target =
        renumbered ? NumberArgument(inv.Value(QStringLiteral("number")), QStringLiteral("The new number")) : number;
    CTemplates store(inv.library);
    store.Load(true, true, QString::number(number));
    const QString cannot =
        QStringLiteral("Cannot restore template number %1 in the library %2: ").arg(number).arg(store.LibraryFile());

    // A nonzero Count after loading by this number means a template with that number is present.
    // It takes one of its own versions, and --number is refused.
    if (store.Count() > 0) {
        // A template in the library gets the texts of one of its versions.
        if (!version)
            throw Failure(cannot
                          + QStringLiteral("it is in the library. Give the version to bring back with --version ID "
                                           "(tessary-cli history %1 lists them).")
                                .arg(number));
        if (renumbered)
            throw Failure(cannot
                          + QStringLiteral("it is in the library, and a restored version keeps its number; --number "
                                           "goes with a deleted template. Change the number with change."));
        const auto shown = TemplateMeant(store, number, inv.Value(QStringLiteral("expect")),
                                         QStringLiteral("restore template number %1").arg(number));
        RestoreVersion(store, *shown, *version);
        console::OutLine(QString::number(number));
        return exitcode::Done;
    }

    // No template has the number: the deleted template that had it, the most recently deleted first.
    if (inv.IsSet(QStringLiteral("expect")))
        throw Failure(
            cannot + QStringLiteral("there is no template number %1, so there is no revision to expect.").arg(number));
    const auto library = store.Session();
    std::optional<StoredVersion> chosen;
    // ReadDeleted goes through every deleted version. chosen is set only by the first match,
    // either by number alone or by number and id, and later matches are ignored.
    library->ReadDeleted(false, [&](const StoredVersion& v) {
        if (v.row.number == number && !chosen && (!version || v.id == *version))
            chosen = v;
    });
    // Two separate messages tell a wrong --version apart from no deleted template having that
    // number at all.
    if (!chosen && version)
        throw Failure(cannot
                      + QStringLiteral("there is no template number %1, and version %2 is no deleted template that "
                                       "had that number (tessary-cli deleted lists them).")
                            .arg(number)
                            .arg(*version));
    if (!chosen)
        throw Failure(cannot
                      + QStringLiteral("there is no template number %1, and no deleted template had that number "
                                       "(tessary-cli deleted lists them).")
                            .arg(number));
    // The restored template's final number is printed. It is target when --number was given.
    const auto back = RestoreDeleted(*library, chosen->id, target);
    console::OutLine(QString::number(back.back.number));
    return exitcode::Done;
}

int RunPurge(const Invocation& inv)
{
    // The retention setting is the default, and a valid --older-than replaces it.
    Retention keep = RetentionSetting();
    if (inv.IsSet(QStringLiteral("older-than"))) {
        bool ok = false;
        const QString given = inv.Value(QStringLiteral("older-than"));
        const int days = given.toInt(&ok);
        // toInt rejects text that is not a whole number. Zero is accepted, so every earlier
        // version goes.
        if (!ok || days < 0)
            return inv.Usage(
                QStringLiteral("--older-than needs a whole number of days from 0 up, not \"%1\"").arg(given));
        // Everything older goes, however few versions a template keeps then.
        keep = {days, 0, days};
    }
    Library library(inv.library);
    // The current UTC time is the point from which the retention ages are measured.
    const auto pruned = library.Prune(keep, QDateTime::currentDateTimeUtc());
    // A count of exactly 1 drops the plural "s". For example: "Removed 1 earlier version and 0
    // deleted templates …".
    console::OutLine(QStringLiteral("Removed %1 earlier version%2 and %3 deleted template%4 from the history of the "
                                    "library %5.")
                         .arg(pruned.versions)
                         .arg(pruned.versions == 1 ? "" : "s")
                         .arg(pruned.deleted)
                         .arg(pruned.deleted == 1 ? "" : "s")
                         .arg(inv.library));
    return exitcode::Done;
}
