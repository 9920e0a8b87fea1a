// add, change, delete and create: the editor's rules from the command line.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "store/CTemplates.h"
#include "store/Engines.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Quotes.h"
#include "store/Transfer.h"

namespace {

bool TextFromTerminal(const Invocation& inv)
{
    return (!inv.IsSet(QStringLiteral("file")) || inv.Value(QStringLiteral("file")) == QLatin1String("-"))
        && console::InIsTerminal();
}

const QString NoTextOnTerminal =
    QStringLiteral("give the text with --file FILE, or on standard input from a file or a pipe");

// The one template an add writes.
class OneTemplate final : public TemplateSource
{
public:
    explicit OneTemplate(IncomingTemplate t)
        : mTemplate(std::move(t))
    {
    }
    qint64 Count() const override { return 1; }
    std::optional<qint32> Number(qint64) const override { return mTemplate.number; }
    QString Origin(qint64) const override { return mTemplate.origin; }
    IncomingTemplate Next() override { return mTemplate; }

private:
    IncomingTemplate mTemplate;
};

} // namespace

int RunAdd(const Invocation& inv)
{
    if (!inv.IsSet(QStringLiteral("description")))
        return inv.Usage(QStringLiteral("give the description with --description TEXT"));
    if (TextFromTerminal(inv))
        return inv.Usage(NoTextOnTerminal);
    const QString purpose = QStringLiteral("add the template");
    IncomingTemplate t;
    if (inv.IsSet(QStringLiteral("number")))
        t.number = NumberArgument(inv.Value(QStringLiteral("number")), QStringLiteral("The template number"));
    const QString description = DescriptionArgument(inv.Value(QStringLiteral("description")), purpose);
    const QString text = TextArgument(inv, purpose);
    // Stored exactly as the windows store it: UTF-8, apostrophes as markers.
    t.description = {EncodeQuotes(description).toUtf8(), false};
    t.text = {EncodeQuotes(text).toUtf8(), false};

    ImportOptions options;
    options.purpose = QStringLiteral("add the template to the library");
    options.clashAdvice = QStringLiteral("Choose another number, or leave out --number for the smallest free one.");
    OneTemplate source(std::move(t));
    Library library(inv.library);
    const auto added = ImportTemplates(library, source, options);
    console::OutLine(QString::number(added.front().number));
    return exitcode::Done;
}

int RunChange(const Invocation& inv)
{
    const bool newNumber = inv.IsSet(QStringLiteral("number")),
               newDescription = inv.IsSet(QStringLiteral("description")), newText = inv.IsSet(QStringLiteral("file"));
    if (!newNumber && !newDescription && !newText)
        return inv.Usage(QStringLiteral("give what to change: --number N, --description TEXT or --file FILE"));
    if (newText && TextFromTerminal(inv))
        return inv.Usage(NoTextOnTerminal);
    const qint32 number = NumberArgument(inv.arguments.value(0), QStringLiteral("The template number"));
    const QString purpose = QStringLiteral("change template number %1").arg(number);
    const qint32 renumbered =
        newNumber ? NumberArgument(inv.Value(QStringLiteral("number")), QStringLiteral("The new number")) : number;
    const QString description =
        newDescription ? DescriptionArgument(inv.Value(QStringLiteral("description")), purpose) : QString();
    const QString text = newText ? TextArgument(inv, purpose) : QString();

    CTemplates store(inv.library);
    store.Load();
    const auto shown = TemplateMeant(store, number, inv.Value(QStringLiteral("expect")), purpose);
    for (const auto& record : store)
        if (record->Number() == renumbered && record->UID() != shown->UID())
            throw Failure(QStringLiteral("Cannot %1 in the library %2: the number %3 is assigned to another template.")
                              .arg(purpose, store.LibraryFile())
                              .arg(renumbered));
    // What is not given stays as it was read, and the store writes it back byte for byte.
    store.UpdateTemplate(*shown, QString::number(renumbered), newDescription ? description : shown->Description(),
                         newText ? text : shown->Template());
    return exitcode::Done;
}

int RunDelete(const Invocation& inv)
{
    const qint32 number = NumberArgument(inv.arguments.value(0), QStringLiteral("The template number"));
    CTemplates store(inv.library);
    store.Load(true, true, QString::number(number));
    const auto shown = TemplateMeant(store, number, inv.Value(QStringLiteral("expect")),
                                     QStringLiteral("delete template number %1").arg(number));
    store.Remove(*shown);
    return exitcode::Done;
}

int RunCreate(const Invocation& inv)
{
    CreateLibraryAt(inv.library);
    return exitcode::Done;
}
