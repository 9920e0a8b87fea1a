// list, show and search: templates to standard output.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "store/CTemplates.h"
#include "store/DescriptionMatch.h"
#include "store/Library.h"
#include "transfer/TemplateJson.h"

#include <exception>
#include <functional>

namespace {

// Output gathered in blocks, not written line by line; what a failure cut short is not added to.
class Printer
{
public:
    ~Printer()
    {
        if (std::uncaught_exceptions() == 0)
            console::Out(mBlock);
    }
    QByteArray& Block() { return mBlock; }
    void Written()
    {
        if (mBlock.size() >= 64 * 1024) {
            console::Out(mBlock);
            mBlock.truncate(0); // the room stays for the next block
        }
    }

private:
    QByteArray mBlock;
};

// Number, description and revision of each template that wanted accepts, one
// a line, as the library is read: the revision needs the texts, and they are
// never all held.
void PrintJson(Library& library, const std::function<bool(const StoredRow&)>& wanted)
{
    Printer printer;
    printer.Block() += '[';
    qint64 n = 0;
    library.ReadAll([&](const StoredRow& row) {
        if (wanted && !wanted(row))
            return;
        printer.Block() += (++n == 1 ? "\n" : ",\n") + templatejson::Line(JsonEntry(row, false));
        printer.Written();
    });
    printer.Block() += n == 0 ? "]\n" : "\n]\n";
}

} // namespace

int RunList(const Invocation& inv)
{
    Library library(inv.library);
    if (inv.IsSet(QStringLiteral("json"))) {
        PrintJson(library, {});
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
    if (byNumber == byDescription)
        return inv.Usage(QStringLiteral("give either --number N or --description TERM"));
    const bool json = inv.IsSet(QStringLiteral("json"));
    const QString term = inv.Value(byNumber ? QStringLiteral("number") : QStringLiteral("description"));
    const qint32 number = byNumber ? NumberArgument(term, QStringLiteral("The number to search for")) : 0;
    Library library(inv.library);
    if (json) {
        // The same match as the list's, on the same stored bytes.
        const auto pattern = byNumber ? std::nullopt : std::optional(DescriptionPattern::ForTerm(term));
        PrintJson(library, [&](const StoredRow& row) {
            return byNumber ? row.number == number : pattern->Matches(row.description.bytes);
        });
        return exitcode::Done;
    }
    // Each row matched as it is read, by the search dialog's own matcher on the
    // same stored bytes, and printed when it matches; none is kept.
    const auto pattern = byNumber ? std::nullopt : std::optional(DescriptionPattern::ForTerm(term));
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
