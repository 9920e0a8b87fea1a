// add, change, edit, delete and create: the editor's rules from the command line.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/TextEditor.h"
#include "store/CTemplates.h"
#include "store/Engines.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Quotes.h"
#include "store/Transfer.h"
#include "transfer/PageText.h"

namespace {

// True when the text would come from standard input (no --file, or --file -) and that input is an
// interactive terminal. The callers turn this case into a usage error before any text is read.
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
    // Holds the single template. Number and Origin ignore their index because there is only one
    // entry.
    explicit OneTemplate(IncomingTemplate t)
        : mTemplate(std::move(t))
    {
    }
    qint64 Count() const override { return 1; }
    std::optional<qint32> Number(qint64) const override { return mTemplate.number; }
    QString Origin(qint64) const override { return mTemplate.origin; }
    // Returns a copy on every call, so the held template stays intact.
    IncomingTemplate Next() override { return mTemplate; }

private:
    IncomingTemplate mTemplate;
};

} // namespace

// All arguments are checked and the text is read before the library is opened, so a usage or
// argument error leaves the library untouched.
int RunAdd(const Invocation& inv)
{
    if (!inv.IsSet(QStringLiteral("description")))
        return inv.Usage(QStringLiteral("give the description with --description TEXT"));
    if (TextFromTerminal(inv))
        return inv.Usage(NoTextOnTerminal);
    const QString purpose = QStringLiteral("add the template");
    IncomingTemplate t;
    // Without --number, t.number stays empty and the import chooses the number.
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
    // Prints the number the added template got, so a script learns it even when --number was left
    // out.
    console::OutLine(QString::number(added.front().number));
    return exitcode::Done;
}

// At least one of --number, --description and --file must be given. Whatever is not given is taken
// from the record as loaded.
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
    // Without --number, renumbered equals the current number, so the clash check below finds only
    // records other than this one that share that number.
    const qint32 renumbered =
        newNumber ? NumberArgument(inv.Value(QStringLiteral("number")), QStringLiteral("The new number")) : number;
    const QString description =
        newDescription ? DescriptionArgument(inv.Value(QStringLiteral("description")), purpose) : QString();
    const QString text = newText ? TextArgument(inv, purpose) : QString();

    CTemplates store(inv.library);
    store.Load();
    // TemplateMeant resolves the number (and --expect when given) to one record. Its UID is what
    // tells this template apart from another record with the same number.
    const auto shown = TemplateMeant(store, number, inv.Value(QStringLiteral("expect")), purpose);
    // A clash is a different record, compared by UID, that already holds the target number.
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

// Each number is parsed and checked before the library is opened. A number given twice is a usage
// error; for example, "delete 5 5" is rejected.
int RunDelete(const Invocation& inv)
{
    QList<qint32> numbers;
    for (const QString& argument : inv.arguments) {
        const qint32 number = NumberArgument(argument, QStringLiteral("The template number"));
        if (numbers.contains(number))
            return inv.Usage(QStringLiteral("the number %1 is given twice").arg(number));
        numbers << number;
    }
    const QStringList expected = inv.parser->values(QStringLiteral("expect"));
    // --expect values pair with the numbers by position. For "delete 5 7 --expect A --expect B", A
    // is checked against 5 and B against 7.
    if (!expected.isEmpty() && expected.size() != numbers.size())
        return inv.Usage(QStringLiteral("give --expect once for each number, in the same order, or not at all"));
    CTemplates store(inv.library);
    // With one number, the store is loaded with that number given and the record goes through
    // Remove. Several numbers go through one batch below.
    if (numbers.size() == 1) {
        const qint32 number = numbers.front();
        store.Load(true, true, QString::number(number));
        const auto shown =
            TemplateMeant(store, number, expected.value(0), QStringLiteral("delete template number %1").arg(number));
        store.Remove(*shown);
        return exitcode::Done;
    }
    store.Load();
    QStringList listed;
    for (const qint32 number : numbers)
        listed << QString::number(number);
    const QString purpose = QStringLiteral("delete the templates %1").arg(listed.join(QStringLiteral(", ")));
    const QString cannot = QStringLiteral("Cannot %1 from the library %2: ").arg(purpose, store.LibraryFile());
    // Each as it was read, text and all: a template another program changed meanwhile keeps all of them.
    std::vector<StoredRow> shown;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const auto record = TemplateMeant(store, numbers[i], expected.value(i), purpose);
        // Reading the stored texts can fail as Outdated. That failure is rethrown as Changed with
        // the template's number; no row has been written yet, so the message says nothing was.
        try {
            shown.push_back({record->UID(), record->Number(), record->StoredDescription(), record->StoredTemplate()});
        } catch (const Failure& f) {
            if (f.WhatKind() != Failure::Kind::Outdated)
                throw;
            throw Failure(cannot
                              + QStringLiteral("another program changed or deleted template number %1 since it was "
                                               "read. Nothing was written.")
                                    .arg(numbers[i]),
                          Failure::Kind::Changed);
        }
    }
    // Every row is deleted inside one WriteBatch call, and cannot serves as the prefix of its
    // failure messages.
    store.Session()->WriteBatch(cannot, [&](Storage::Batch& batch) {
        for (const StoredRow& row : shown)
            batch.Delete(row, true);
    });
    return exitcode::Done;
}

int RunEdit(const Invocation& inv)
{
    const qint32 number = NumberArgument(inv.arguments.value(0), QStringLiteral("The template number"));
    const QString purpose = QStringLiteral("edit template number %1").arg(number);
    // The editor is looked up before the library is loaded, so a missing VISUAL or EDITOR fails
    // before anything is read.
    const auto command = TextEditor::Command();
    if (!command)
        throw Failure(QStringLiteral("Cannot %1: no editor is set. Name one in the environment variable VISUAL or "
                                     "EDITOR, for example EDITOR=nano.")
                          .arg(purpose));
    CTemplates store(inv.library);
    store.Load(true, true, QString::number(number));
    const auto shown = TemplateMeant(store, number, inv.Value(QStringLiteral("expect")), purpose);
    // A snapshot of the row as read. The final Update is given this snapshot along with the new
    // text.
    const StoredRow read{shown->UID(), shown->Number(), shown->StoredDescription(), shown->StoredTemplate()};
    const StoredText& stored = read.text;
    // As Tessary shows it where that gives the stored bytes back exactly, otherwise the stored bytes themselves:
    // either way a byte the user does not edit is written back as it was.
    const bool plain = !stored.blob && pagetext::IsUtf8(stored.bytes)
        && EncodeQuotesInBytes(DecodeQuotesInBytes(stored.bytes)) == stored.bytes;
    const QByteArray before = plain ? DecodeQuotesInBytes(stored.bytes) : stored.bytes;
    if (!plain)
        console::Message(QStringLiteral("The text of template number %1 is no UTF-8 text as Tessary writes it: the "
                                        "editor gets its stored bytes, and they are written back exactly as saved.")
                             .arg(number));

    // The second argument gives the temporary file's name prefix, for example "tessary-12-" for
    // template 12.
    TextEditor editor(before, QStringLiteral("tessary-%1-").arg(number));
    const QString cannot = QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, store.LibraryFile());
    // Marks the temporary file to stay on disk and appends its path to the message. It is used
    // wherever the user may have saved work that is not written.
    const auto kept = [&](const QString& message) {
        editor.Keep();
        return message + QStringLiteral(" The edited text is kept in %1.").arg(editor.Path());
    };
    try {
        editor.Run(*command);
    } catch (const Failure& f) {
        // What was saved before the editor failed is not lost.
        const QString message = f.Message() + QStringLiteral(" Nothing was written.");
        // If the file still holds the original bytes, there is nothing worth keeping, so the
        // temporary file is not kept.
        throw Failure(editor.Bytes() == before ? message : kept(message));
    }
    const QByteArray after = editor.Bytes();
    // Saving without changes writes nothing and still ends with success.
    if (after == before) {
        console::Message(QStringLiteral("Template number %1 is unchanged; nothing was written.").arg(number));
        return exitcode::Done;
    }
    // An empty text is rejected, and the file is kept so the user can recover it.
    if (after.isEmpty())
        throw Failure(kept(cannot
                           + QStringLiteral("the edited text is empty; a template needs a text. Nothing was "
                                            "written.")));
    // Only the plain form must be UTF-8. Raw stored bytes go back as saved, whatever they are.
    if (plain && !pagetext::IsUtf8(after))
        throw Failure(kept(cannot
                           + QStringLiteral("the edited text is not UTF-8; save it as UTF-8. Nothing was "
                                            "written.")));
    // Plain text gets its apostrophes turned back into markers. Raw bytes keep the blob flag they
    // were read with.
    const StoredText text = plain ? StoredText{EncodeQuotesInBytes(after), false} : StoredText{after, stored.blob};
    try {
        // Written only while the row still holds exactly what was read.
        store.Session()->Update(read, true, read.number, read.description, text);
    } catch (const Failure& f) {
        // On a write failure the edited file is kept, and the failure's kind is carried over
        // unchanged.
        throw Failure(kept(f.Message()), f.WhatKind());
    }
    return exitcode::Done;
}

int RunCreate(const Invocation& inv)
{
    CreateLibraryAt(inv.library);
    return exitcode::Done;
}
