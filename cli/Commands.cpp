/*
 * Defines the program's command table. Each Command entry ties a command word to its help texts,
 * its Qt command-line options, the bounds on its positional arguments and the Run function that
 * carries it out. MakeCommands builds the table, and Commands hands out that same vector on every
 * call, in the order the entries are pushed. The small helpers build the options several commands
 * share, so --json, --jsonl, --expect, --file and --format are spelled alike everywhere.
 * Invocation::Usage is the shared way to report a wrong command line with exit code 2.
 */
#include "cli/Commands.h"

#include "cli/Console.h"

namespace {

// A QCommandLineOption given only a name and a description takes no value, so --json is a flag.
// list, search, history and deleted offer it alongside --jsonl; show offers it without --jsonl.
QCommandLineOption Json(const QString& what) { return QCommandLineOption(QStringLiteral("json"), what); }

// Also a flag. Only the per-command description differs between its four users: list, search,
// history and deleted.
QCommandLineOption JsonLines(const QString& what) { return QCommandLineOption(QStringLiteral("jsonl"), what); }

// Takes a value, named REVISION in the help. show, change, edit, delete, history and restore offer
// it; the help of show and delete asks for one value per number, in order.
QCommandLineOption Expect(const QString& what)
{
    return QCommandLineOption(QStringLiteral("expect"), what, QStringLiteral("REVISION"));
}

// Takes a FILE value. add and change offer it, and TextArgument reads it, treating - or an absent
// option as standard input.
QCommandLineOption TextFile(const QString& what)
{
    return QCommandLineOption(QStringLiteral("file"), what, QStringLiteral("FILE"));
}

// The formats string becomes the value name shown in the help, such as json|folder. json is the
// default value when --format is absent. export and import pass different lists.
QCommandLineOption Format(const QString& formats, const QString& what)
{
    return QCommandLineOption(QStringLiteral("format"), what, formats, QStringLiteral("json"));
}

std::vector<Command> MakeCommands()
{
    // Each entry is an aggregate in Command's field order: name, syntax, summary, description,
    // options, minimum and maximum argument counts, runner, and argument help. An empty syntax or
    // argument QString means the command takes no positional arguments.
    std::vector<Command> commands;
    // Both argument bounds are 0, so any word after list is a usage error. Its --jsonl help ties
    // the fields to those of --json, so the two options stay in step.
    commands.push_back(
        {QStringLiteral("list"),
         QString(),
         QStringLiteral("List every template: number and description, one a line."),
         QStringLiteral("Lists every template in number order: its number, a tab and its description, one template a "
                        "line (control characters in a description are shown as symbols)."),
         {Json(QStringLiteral("A JSON list instead, one template a line: number, description and revision.")),
          JsonLines(QStringLiteral("JSON lines instead: each line one JSON object, with the fields of --json."))},
         0,
         0,
         RunList,
         QString()});
    // Takes one to Many numbers; Many is 1 << 30, which is no practical upper bound. Its help
    // promises every template is found before anything is written, which matters when one of
    // several numbers fails.
    commands.push_back(
        {QStringLiteral("show"),
         QStringLiteral("NUMBER..."),
         QStringLiteral("Write templates' texts to standard output, byte for byte."),
         QStringLiteral("Writes the text of the template with this number to standard output exactly as Tessary shows "
                        "it, byte for byte, with nothing added; of several numbers, the texts one after the other. "
                        "Every template is found before anything is written."),
         {Json(QStringLiteral("A JSON object a line instead: number, description, template and revision.")),
          Expect(QStringLiteral("Of several templates with this number, the one with this revision; once for each "
                                "number, in the same order."))},
         1,
         Many,
         RunShow,
         QStringLiteral("The numbers of the templates to show.")});
    // Takes no positional arguments: the search term comes from the value options --number (value
    // N), --description or --text (value TERM). Its --json and --jsonl help points to list, so the
    // output shapes match those of list.
    commands.push_back(
        {QStringLiteral("search"),
         QString(),
         QStringLiteral("List the templates with a number, or whose description or text holds a term."),
         QStringLiteral("Lists the templates found as the search window finds them: by number, the templates with that "
                        "whole number; by description, those whose description holds the term in any case, with % "
                        "standing for any run of characters and _ for any one; by text, the same in the templates' "
                        "texts (a text that is not UTF-8 as Tessary shows it)."),
         {QCommandLineOption(QStringLiteral("number"), QStringLiteral("Find the templates with this number."),
                             QStringLiteral("N")),
          QCommandLineOption(QStringLiteral("description"),
                             QStringLiteral("Find the templates whose description holds TERM."),
                             QStringLiteral("TERM")),
          QCommandLineOption(QStringLiteral("text"), QStringLiteral("Find the templates whose text holds TERM."),
                             QStringLiteral("TERM")),
          Json(QStringLiteral("A JSON list instead, as list --json gives it.")),
          JsonLines(QStringLiteral("JSON lines instead, as list --jsonl gives them."))},
         0,
         0,
         RunSearch,
         QString()});
    // Both argument bounds are 0, because the number, description and text all come from options.
    // The help of --number gives the smallest free number from 1 up when the option is absent.
    commands.push_back(
        {QStringLiteral("add"),
         QString(),
         QStringLiteral("Add a template."),
         QStringLiteral("Adds a template with the editor's rules: a whole 32-bit number no other template has, a "
                        "description of one line and a text, neither empty. The text is UTF-8, read from --file or "
                        "standard input. Writes the new template's number to standard output."),
         {QCommandLineOption(QStringLiteral("number"),
                             QStringLiteral("The template's number; without it, the smallest free number from 1 up."),
                             QStringLiteral("N")),
          QCommandLineOption(QStringLiteral("description"), QStringLiteral("The template's description."),
                             QStringLiteral("TEXT")),
          TextFile(QStringLiteral("Read the text from FILE; - or no --file: from standard input."))},
         0,
         0,
         RunAdd,
         QString()});
    // Exactly one positional number selects the template, while --number gives its new number. The
    // same option name that sets a new template's number in add therefore sets a replacement
    // number here.
    commands.push_back(
        {QStringLiteral("change"),
         QStringLiteral("NUMBER"),
         QStringLiteral("Change a template's number, description or text."),
         QStringLiteral("Changes the template with this number; what is not given stays exactly as it is. What is "
                        "given follows the editor's rules, as for add. A change is refused when another program "
                        "changed the template since it was read: within the command, and, with --expect, since the "
                        "revision that show --json or list --json gave."),
         {QCommandLineOption(QStringLiteral("number"),
                             QStringLiteral("The new number, which no other template may have."), QStringLiteral("N")),
          QCommandLineOption(QStringLiteral("description"), QStringLiteral("The new description."),
                             QStringLiteral("TEXT")),
          TextFile(QStringLiteral("Read the new text from FILE (- for standard input).")),
          Expect(QStringLiteral("Change the template only while it still has this revision."))},
         1,
         1,
         RunChange,
         QStringLiteral("The number of the template to change.")});
    // Exactly one number, and --expect is the only option. Everything else about the editor and
    // the temporary copy is fixed by RunEdit and described only in this help.
    commands.push_back(
        {QStringLiteral("edit"),
         QStringLiteral("NUMBER"),
         QStringLiteral("Change a template's text in your editor."),
         QStringLiteral(
             "Opens the text of the template with this number in the editor $VISUAL names, else $EDITOR, on a "
             "private temporary copy that only you may read, removed afterwards. When the editor ends "
             "successfully with the text changed, the text is written exactly as saved, line ends and all, while "
             "the template still holds what was read; an unchanged text writes nothing. A text that is not UTF-8 "
             "(or binary data) is given as its stored bytes and written back exactly as saved. When another "
             "program changed the template meanwhile, nothing is written and the edited copy is kept, named in "
             "the message."),
         {Expect(QStringLiteral("Edit the template only while it still has this revision."))},
         1,
         1,
         RunEdit,
         QStringLiteral("The number of the template to edit.")});
    // Takes one to Many numbers, like show. --expect again asks for one revision per number, and
    // the help states that the deletion is all or nothing across the numbers given.
    commands.push_back(
        {QStringLiteral("delete"),
         QStringLiteral("NUMBER..."),
         QStringLiteral("Delete templates, all or nothing."),
         QStringLiteral("Deletes the templates with these numbers in one transaction: each only while it still holds "
                        "what was read (number, description and text), and with --expect only while it still has "
                        "the revision given. When one was changed or deleted meanwhile, none is deleted."),
         {Expect(QStringLiteral("Delete the template only while it still has this revision; once for each number, "
                                "in the same order."))},
         1,
         Many,
         RunDelete,
         QStringLiteral("The numbers of the templates to delete.")});
    // Exactly one number, with --json, --jsonl and --expect. --expect picks among several
    // templates sharing that number, the case TemplateMeant refuses when no revision is given.
    commands.push_back(
        {QStringLiteral("history"),
         QStringLiteral("NUMBER"),
         QStringLiteral("List the earlier versions of a template, newest first."),
         QStringLiteral("Lists the versions of the template now numbered NUMBER that writes of Tessary and tessary-cli "
                        "replaced, newest first, one a line: the version's id, the time (UTC), the program that "
                        "replaced it, whether it was changed or deleted, its number then and its description. A "
                        "template keeps its history when its number changes. Writes of other programs are not "
                        "recorded. restore NUMBER --version ID brings a version back."),
         {Json(QStringLiteral("A JSON list instead, one version a line: version, time, program, was, number, "
                              "description and template (the text as an export writes it).")),
          JsonLines(QStringLiteral("The same objects one a line, without the list around them.")),
          Expect(QStringLiteral("Of several templates with this number, the one with this revision."))},
         1,
         1,
         RunHistory,
         QStringLiteral("The number of the template whose versions to list.")});
    // No positional arguments. --json and --jsonl refer to history's output, so both commands list
    // versions in the same shape.
    commands.push_back(
        {QStringLiteral("deleted"),
         QString(),
         QStringLiteral("List the deleted templates, most recently deleted first."),
         QStringLiteral("Lists the templates that writes of Tessary and tessary-cli deleted and the history still "
                        "keeps, the most recently deleted first, as history lists versions: the id of the version "
                        "the deletion kept, the time it was deleted, the program, its number and its description. "
                        "restore NUMBER brings one back."),
         {Json(QStringLiteral("A JSON list instead, as history --json gives it.")),
          JsonLines(QStringLiteral("The same objects one a line, without the list around them."))},
         0,
         0,
         RunDeleted,
         QString()});
    // Exactly one number, with three value options: --version takes an ID, --number a new number
    // for a deleted template, and --expect a revision. Its argument help covers both meanings of
    // NUMBER.
    commands.push_back(
        {QStringLiteral("restore"),
         QStringLiteral("NUMBER"),
         QStringLiteral("Bring back an earlier version of a template, or a deleted template."),
         QStringLiteral("With a template numbered NUMBER in the library: gives it the description and text of its "
                        "version ID (--version, from history), byte for byte, as a change does: refused when "
                        "another program changed it since it was read; its number stays. Without one: brings back "
                        "the most recently deleted template that had the number (or the one --version names, from "
                        "deleted), exactly as it was, under its old UID when no template has it, and under NUMBER or "
                        "the number --number gives, which must be free. Writes the template's number."),
         {QCommandLineOption(QStringLiteral("version"), QStringLiteral("The version to bring back."),
                             QStringLiteral("ID")),
          QCommandLineOption(QStringLiteral("number"),
                             QStringLiteral("A deleted template comes back under this number."), QStringLiteral("N")),
          Expect(QStringLiteral("Restore the template only while it still has this revision."))},
         1,
         1,
         RunRestore,
         QStringLiteral("The number of the template to restore, or the number a deleted template had.")});
    // Exactly one TARGET. --format is built with json|folder and defaults to json; the help gives
    // - for standard output in json form.
    commands.push_back(
        {QStringLiteral("export"),
         QStringLiteral("TARGET"),
         QStringLiteral("Write every template to a JSON file or a folder."),
         QStringLiteral(
             "Writes every template, byte for byte. json: one file (- for standard output); an existing file is "
             "replaced only when it is an earlier export. folder: one .html file per template named by its "
             "number and index.json (number, description, file name), for version control; a folder that "
             "holds an earlier export is brought up to date."),
         {Format(QStringLiteral("json|folder"), QStringLiteral("json (the default) or folder."))},
         1,
         1,
         RunExport,
         QStringLiteral("The JSON file to write (- for standard output), or the folder.")});
    // Exactly one SOURCE. --format adds files to export's json|folder pair and still defaults to
    // json, while --dry-run, --renumber and --replace are flags.
    commands.push_back(
        {QStringLiteral("import"),
         QStringLiteral("SOURCE"),
         QStringLiteral("Add the templates of an export, or web pages, all or nothing."),
         QStringLiteral(
             "Adds the templates of a JSON export (- for standard input) or a folder export in one transaction: "
             "all of them, or none when anything is wrong. It restores what a library can hold, byte for byte: "
             "unlike add it takes an empty description or text, a description of several lines and bytes that "
             "are not UTF-8. It refuses only an input that is no valid export and what would leave a row "
             "Tessary cannot read or a number taken twice: a number the library already has, or that comes "
             "twice in the input, is refused unless --renumber or --replace is given. Writes one line per "
             "template: what it added and what it replaced. With --format files, SOURCE is a folder of web pages: "
             "every .html and .htm file in it and its sub-folders (any case) becomes a template with the smallest "
             "free number, in the byte order of the files' paths within the folder (a.html before a/b.html before "
             "b.html). Its text is every byte of the file (bytes that are not UTF-8 as a blob); its description the "
             "page's title as plain text, read in the page's declared encoding (else UTF-8, else windows-1252), or "
             "without a title the file's name without its extension. Other files, empty files, hidden files and "
             "folders, links (never followed) and FIFOs or devices (never read) are skipped, each named on "
             "standard error."),
         {Format(QStringLiteral("json|folder|files"), QStringLiteral("json (the default), folder or files.")),
          QCommandLineOption(QStringLiteral("dry-run"),
                             QStringLiteral("Write nothing; list what would come in: number, description and file "
                                            "(or entry), one a line.")),
          QCommandLineOption(QStringLiteral("renumber"),
                             QStringLiteral("Give a template whose number is taken the smallest free number.")),
          QCommandLineOption(QStringLiteral("replace"),
                             QStringLiteral("Overwrite the library's template that has the number."))},
         1,
         1,
         RunImport,
         QStringLiteral("The JSON export (- for standard input), the folder export, or the folder of web pages.")});
    // Zero or one argument, matching the bracketed [DEST] in its syntax. --into (FOLDER) and
    // --keep (N) are value options, and the help ties --keep to --into.
    commands.push_back(
        {QStringLiteral("backup"),
         QStringLiteral("[DEST]"),
         QStringLiteral("Copy the library, consistently even while it is in use."),
         QStringLiteral(
             "Copies the library through the engine's online backup, consistent even while Tessary writes: "
             "its writes wait for the copy. The copy appears only when it is complete and never replaces a "
             "file, nor the library or its journal. It may be read by whoever may read the library. With --into, the "
             "copy is named by the library, a short tag of its path and the time "
             "(Tessary-1a2b3c4d-20240131-235959Z.mdb), and --keep removes the oldest such copies of this "
             "library beyond N. Writes the copy's path to standard output."),
         {QCommandLineOption(QStringLiteral("into"), QStringLiteral("Make a copy named by the time in FOLDER."),
                             QStringLiteral("FOLDER")),
          QCommandLineOption(QStringLiteral("keep"),
                             QStringLiteral("With --into: keep the newest N copies, remove older ones."),
                             QStringLiteral("N"))},
         0,
         1,
         RunBackup,
         QStringLiteral("The new file to copy the library to.")});
    // No positional arguments. --older-than takes a DAYS value, and without it the retention
    // figures named in the help apply.
    commands.push_back(
        {QStringLiteral("purge"),
         QString(),
         QStringLiteral("Remove what the history no longer needs to keep."),
         QStringLiteral("Removes from the history what its retention no longer keeps: a version older than the days "
                        "kept (90 by default) once at least the newest versions kept of its template (10) are "
                        "younger, and a template deleted longer ago than the days kept for deleted templates (90). "
                        "The settings file (Tessary.conf) may set other figures. Tessary and tessary-cli do the same "
                        "by themselves at most once a day, after a write. With --older-than, every version and "
                        "deleted template older than DAYS days goes, however few are left. Writes how many went."),
         {QCommandLineOption(QStringLiteral("older-than"),
                             QStringLiteral("Remove everything the history keeps that is older than DAYS days."),
                             QStringLiteral("DAYS"))},
         0,
         0,
         RunPurge,
         QString()});
    // No positional arguments and an empty option list. Its help makes exit code 0 mean that no
    // finding was written.
    commands.push_back(
        {QStringLiteral("check"),
         QString(),
         QStringLiteral("Check the library; exit code 0 only when it is sound."),
         QStringLiteral(
             "Runs the engine's integrity check and checks the table Tessary needs, rows Tessary cannot read "
             "and numbers that more than one template has. Writes each finding on a line of its own; the "
             "exit code is 0 only when there is none. Reads only, except that it first rolls back a write "
             "another program left unfinished, as every program that opens the library does."),
         {},
         0,
         0,
         RunCheck,
         QString()});
    // No positional arguments and no options. Its help says it refuses when a file already exists
    // at the library's path.
    commands.push_back(
        {QStringLiteral("create"),
         QString(),
         QStringLiteral("Make a new, empty library."),
         QStringLiteral(
             "Makes a new, empty template library at the library's path. Refuses when a file is already there."),
         {},
         0,
         0,
         RunCreate,
         QString()});
    // Exactly two arguments, the only entry whose minimum is above 1. Its help states that
    // --library is not used, since both ends are given as arguments.
    commands.push_back(
        {QStringLiteral("copy"),
         QStringLiteral("SOURCE DEST"),
         QStringLiteral("Copy a library to another place: a file or a server."),
         QStringLiteral(
             "Copies every template of the library SOURCE into DEST, each a file or a server address "
             "(postgresql://...), numbers, UIDs and texts byte for byte, with the history of earlier versions and "
             "deleted templates, all or nothing. DEST is made when nothing is there yet (a new file, or the tables "
             "in an empty database); a DEST that holds templates or deleted templates is refused. --library is not used. Writes the number of templates copied to standard output."),
         {},
         2,
         2,
         RunCopy,
         QStringLiteral("The library to copy and where to copy it: each a file or a server address.")});
    return commands;
}

} // namespace

int Invocation::Usage(const QString& message) const
{
    // One trailing full stop is chopped so the message fits inside the sentence built here. For
    // show, "Too many arguments." becomes "show: Too many arguments (see tessary-cli show
    // --help)."
    QString said = message;
    if (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    console::Message(QStringLiteral("%1: %2 (see tessary-cli %1 --help).").arg(command, said));
    return exitcode::Usage;
}

const std::vector<Command>& Commands()
{
    // A function-local static is built on the first call only, with initialisation that is
    // thread-safe since C++11. Every later call returns a reference to the same vector.
    static const std::vector<Command> commands = MakeCommands();
    return commands;
}
