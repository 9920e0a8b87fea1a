// list, show and search: templates to standard output.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/JsonRows.h"
#include "cli/Printer.h"
#include "store/CTemplates.h"
#include "store/DescriptionMatch.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/TextSearch.h"
#include "transfer/TemplateJson.h"

#include <functional>

namespace {

// Number, description and revision of each template that wanted accepts, one
// a line, as the library is read: the revision needs the texts, and they are
// never all held.
void PrintJson(Library& library, JsonRows::Form form, const std::function<bool(const StoredRow&)>& wanted)
{
    JsonRows rows(form);
    library.ReadAll([&](const StoredRow& row) {
        if (!wanted || wanted(row))
            rows.Add(JsonEntry(row, false));
    });
}

int BothForms(const Invocation& inv) { return inv.Usage(QStringLiteral("give --json or --jsonl, not both")); }

} // namespace

int RunList(const Invocation& inv)
{
    if (JsonRows::BothAsked(inv))
        return BothForms(inv);
    Library library(inv.library);
    if (const auto form = JsonRows::Asked(inv)) {
        PrintJson(library, *form, {});
        return exitcode::Done;
    }
    // Printed as the rows come, none kept.
    Printer printer;
    library.ReadList([&](qint32, qint32 number, QByteArrayView description, bool) {
        AppendListLine(printer.Block(), number, description);
        printer.Written();
    });
    return exitcode::Done;
}

int RunSearch(const Invocation& inv)
{
    const bool byNumber = inv.IsSet(QStringLiteral("number"));
    const bool byDescription = inv.IsSet(QStringLiteral("description"));
    const bool byText = inv.IsSet(QStringLiteral("text"));
    if (int(byNumber) + int(byDescription) + int(byText) != 1)
        return inv.Usage(QStringLiteral("give one of --number N, --description TERM and --text TERM"));
    if (JsonRows::BothAsked(inv))
        return BothForms(inv);
    const auto form = JsonRows::Asked(inv);
    const QString term = inv.Value(byNumber            ? QStringLiteral("number")
                                       : byDescription ? QStringLiteral("description")
                                                       : QStringLiteral("text"));
    const qint32 number = byNumber ? NumberArgument(term, QStringLiteral("The number to search for")) : 0;
    Library library(inv.library);
    if (byText) {
        // The window's search in the texts: every text read once, as one state, none kept.
        std::optional<JsonRows> rows;
        std::optional<Printer> printer;
        if (form)
            rows.emplace(*form);
        else
            printer.emplace();
        FindInTexts(library, term, [&](const StoredRow& row) {
            if (rows) {
                rows->Add(JsonEntry(row, false));
                return;
            }
            AppendListLine(printer->Block(), row.number, row.description.bytes);
            printer->Written();
        });
        return exitcode::Done;
    }
    const auto pattern = byNumber ? std::nullopt : std::optional(DescriptionPattern::ForTerm(term));
    if (form) {
        // The same match as the list's, on the same stored bytes.
        PrintJson(library, *form, [&](const StoredRow& row) {
            return byNumber ? row.number == number : pattern->Matches(row.description.bytes);
        });
        return exitcode::Done;
    }
    // Each row matched as it is read, by the search dialog's own matcher on the
    // same stored bytes, and printed when it matches; none is kept.
    Printer printer;
    library.ReadList([&](qint32, qint32 rowNumber, QByteArrayView description, bool) {
        if (byNumber ? rowNumber != number : !pattern->Matches(description))
            return;
        AppendListLine(printer.Block(), rowNumber, description);
        printer.Written();
    });
    return exitcode::Done;
}

int RunShow(const Invocation& inv)
{
    QList<qint32> numbers;
    for (const QString& argument : inv.arguments)
        numbers << NumberArgument(argument, QStringLiteral("The template number"));
    const QStringList expected = inv.parser->values(QStringLiteral("expect"));
    if (!expected.isEmpty() && expected.size() != numbers.size())
        return inv.Usage(QStringLiteral("give --expect once for each number, in the same order, or not at all"));
    CTemplates store(inv.library);
    if (numbers.size() == 1)
        store.Load(true, true, QString::number(numbers.front()));
    else
        store.Load();
    // Every template is found before any is written out: a number that is not there prints nothing.
    std::vector<std::shared_ptr<CTemplate>> records;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        records.push_back(TemplateMeant(store, numbers[i], expected.value(i), QStringLiteral("show the template")));
    const bool json = inv.IsSet(QStringLiteral("json"));
    for (const auto& record : records) {
        if (json)
            console::Out(templatejson::Line(JsonEntry(*record, true)) + '\n');
        else
            console::Out(record->PlainTemplateBytes());
    }
    return exitcode::Done;
}
