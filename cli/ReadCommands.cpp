// list, show and search: templates to standard output.
#include "CTemplates.h"
#include "CliSupport.h"
#include "Commands.h"
#include "Console.h"
#include "TemplateJson.h"

namespace {

void PrintTemplates(const CTemplates& store, bool json)
{
    if (!json) {
        for (const auto& record : store)
            console::OutLine(ListLine(*record));
        return;
    }
    // One template a line, so the output can be read by scripts and by people.
    console::Out("[");
    int n = 0;
    for (const auto& record : store)
        console::Out((++n == 1 ? "\n" : ",\n") + templatejson::Line(JsonEntry(*record, false)));
    console::Out(n == 0 ? "]\n" : "\n]\n");
}

} // namespace

int RunList(const Invocation& inv)
{
    const bool json = inv.IsSet(QStringLiteral("json"));
    CTemplates store(inv.library);
    store.Load();
    PrintTemplates(store, json);
    return exitcode::Done;
}

int RunSearch(const Invocation& inv)
{
    const bool byNumber = inv.IsSet(QStringLiteral("number"));
    const bool byDescription = inv.IsSet(QStringLiteral("description"));
    if (byNumber == byDescription)
        return inv.Usage(QStringLiteral("give either --number N or --description TERM"));
    const bool json = inv.IsSet(QStringLiteral("json"));
    const QString term = inv.Value(byNumber ? QStringLiteral("number") : QStringLiteral("description"));
    if (byNumber)
        NumberArgument(term, QStringLiteral("The number to search for"));
    CTemplates store(inv.library);
    store.Load(true, byNumber, term);
    PrintTemplates(store, json);
    return exitcode::Done;
}

int RunShow(const Invocation& inv)
{
    const qint32 number = NumberArgument(inv.arguments.value(0), QStringLiteral("The template number"));
    CTemplates store(inv.library);
    store.Load(true, true, QString::number(number));
    const auto record =
        TemplateMeant(store, number, inv.Value(QStringLiteral("expect")), QStringLiteral("show the template"));
    if (inv.IsSet(QStringLiteral("json")))
        console::Out(templatejson::Line(JsonEntry(*record, true)) + '\n');
    else
        console::Out(record->PlainTemplateBytes());
    return exitcode::Done;
}
