#include "cli/Cli.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "store/Failure.h"
#include "store/ProgramDirectory.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <exception>

namespace {

const QString Program = QStringLiteral("tessary-cli");

// The default library as the help names it. Help is still given when the
// program's folder cannot be named; a command on the default library is refused.
QString DefaultLibraryShown()
{
    try {
        return LibraryPath();
    } catch (const Failure&) {
        return QStringLiteral("Tessary.mdb in the program's folder");
    }
}

QCommandLineOption LibraryOption()
{
    return QCommandLineOption(
        {QStringLiteral("l"), QStringLiteral("library")},
        QStringLiteral("The template library to work on: a file, or a server address postgresql://... (default: %1).")
            .arg(DefaultLibraryShown()),
        QStringLiteral("LIBRARY"));
}

QCommandLineOption HelpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
}

// A paragraph in lines of at most width characters, broken between words.
QString Wrapped(const QString& paragraph, int width = 79)
{
    QString text, line;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return text + line;
}

// A command's help from its parser, with the program's name as people type it
// and the command word: "Usage: tessary-cli [options] show NUMBER...".
QString HelpText(const QCommandLineParser& parser, const QString& command)
{
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
    if (text.startsWith(usage) && end > 0)
        text.replace(usage.size(), end - usage.size(), Program);
    const QString options = QStringLiteral("[options]");
    const qsizetype at = text.indexOf(options);
    if (at > 0 && at < text.indexOf(QLatin1Char('\n')))
        text.insert(at + options.size(), QLatin1Char(' ') + command);
    return text;
}

QString ProgramHelp()
{
    QString text = QStringLiteral(
        "Usage: tessary-cli [--library LIBRARY] COMMAND [OPTIONS] [ARGUMENTS]\n\n"
        "Works on a Tessary template library from the command line, by the same rules as Tessary's windows.\n"
        "The library is Tessary.mdb in the program's folder, or the file or server address given with --library.\n"
        "A server address is a PostgreSQL connection URI, postgresql://[user@]host[:port]/database, without a\n"
        "password: the password goes in ~/.pgpass or PGPASSWORD.\n\n"
        "Commands:\n");
    for (const Command& c : Commands())
        text += QStringLiteral("  %1 %2\n").arg((c.name + QLatin1Char(' ') + c.syntax).leftJustified(16), c.summary);
    text += QStringLiteral(
                "\nOptions:\n"
                "  -l, --library LIBRARY  The template library to work on: a file or a server address\n"
                "                      (default: %1).\n"
                "  -h, --help          Show this help, or a command's help after the command.\n"
                "  --version           Show the program's version.\n\n"
                "Run 'tessary-cli COMMAND --help' for a command's options.\n"
                "Exit codes: 0 done; 1 refused or invalid input, with a message that says what and why; 2 a wrong "
                "command line; 3 an internal error, a fault in tessary-cli itself.\n")
                .arg(DefaultLibraryShown());
    return text;
}

int ProgramUsage(const QString& message)
{
    QString said = message;
    if (said.endsWith(QLatin1Char('.')))
        said.chop(1);
    console::Message(QStringLiteral("%1 (see tessary-cli --help).").arg(said));
    return exitcode::Usage;
}

int Run(const QStringList& arguments)
{
    const QCommandLineOption library = LibraryOption(), help = HelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the program's version."));

    // First only what comes before the command word; the command's own parser reads it all again.
    QCommandLineParser global;
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOptions({library, help, version});
    global.addPositionalArgument(QStringLiteral("command"), QStringLiteral("What to do."));
    if (!global.parse(arguments))
        return ProgramUsage(global.errorText());
    QStringList words = global.positionalArguments();
    if (words.isEmpty()) {
        if (global.isSet(help)) {
            console::Out(ProgramHelp().toUtf8());
            return exitcode::Done;
        }
        if (global.isSet(version)) {
            console::OutLine(QStringLiteral("tessary-cli %1").arg(QCoreApplication::applicationVersion()));
            return exitcode::Done;
        }
        return ProgramUsage(QStringLiteral("no command given"));
    }
    // The command's own parser reads the whole line again without the command
    // word, which is where the first word that is no option stands: from there
    // on the parser above took every word as it is.
    QStringList commandLine = arguments;
    commandLine.removeAt(arguments.size() - words.size());
    // "help COMMAND" is "COMMAND --help".
    if (words.front() == QLatin1String("help")) {
        if (words.size() == 1) {
            console::Out(ProgramHelp().toUtf8());
            return exitcode::Done;
        }
        commandLine = QStringList{arguments.front(), QStringLiteral("--help")};
        words = {words.at(1)};
    }
    const auto& commands = Commands();
    const auto command =
        std::find_if(commands.begin(), commands.end(), [&](const Command& c) { return c.name == words.front(); });
    if (command == commands.end())
        return ProgramUsage(QStringLiteral("there is no command \"%1\"").arg(words.front()));

    QCommandLineParser parser;
    parser.setApplicationDescription(Wrapped(command->description));
    parser.addOptions({library, help});
    parser.addOptions(command->options);
    // The arguments by name ("NUMBER"), and as the usage line shows them ("NUMBER...").
    QString argumentName = command->syntax;
    argumentName.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1String("..."));
    if (!command->syntax.isEmpty())
        parser.addPositionalArgument(argumentName, command->argument, command->syntax);
    Invocation invocation;
    invocation.command = command->name;
    invocation.parser = &parser;
    if (!parser.parse(commandLine))
        return invocation.Usage(parser.errorText());
    if (parser.isSet(help)) {
        console::Out(HelpText(parser, command->name).toUtf8());
        return exitcode::Done;
    }
    invocation.arguments = parser.positionalArguments();
    if (invocation.arguments.size() < command->minArguments)
        return invocation.Usage(QStringLiteral("%1 is missing").arg(argumentName));
    if (invocation.arguments.size() > command->maxArguments)
        return invocation.Usage(
            QStringLiteral("too many arguments: %1").arg(invocation.arguments.join(QLatin1Char(' '))));
    invocation.library = parser.isSet(library) ? parser.value(library) : LibraryPath();
    if (invocation.library.isEmpty())
        return invocation.Usage(QStringLiteral("--library needs a file name or a server address"));
    return command->run(invocation);
}

} // namespace

int RunCli(const QStringList& arguments)
{
    int code = exitcode::Refused;
    try {
        code = Run(arguments);
    } catch (const Failure& e) {
        console::Message(e.Message());
        code = exitcode::Refused;
    } catch (const std::exception& e) {
        // A fault of ours: a script must not take it for a refusal of what it gave.
        console::Message(QStringLiteral("internal error: %1").arg(QString::fromUtf8(e.what())));
        code = exitcode::Internal;
    } catch (...) {
        console::Message(QStringLiteral("internal error: an unknown exception"));
        code = exitcode::Internal;
    }
    // Data that did not reach standard output is a failure, said once.
    if (!console::Flush() && code == exitcode::Done) {
        console::Message(QStringLiteral("Cannot write to standard output."));
        return exitcode::Refused;
    }
    return code;
}

int RunCli(int argc, char* argv[])
{
    // The program's own name is no data: its folder is judged where it is used.
    QStringList arguments{QFile::decodeName(argv[0])};
    for (int i = 1; i < argc; ++i) {
        // A byte order mark at the start belongs to the text, as everywhere in Tessary.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QByteArray bytes(argv[i]);
        arguments << utf8.decode(bytes);
        if (utf8.hasError() || arguments.back().toUtf8() != bytes) {
            console::Message(QStringLiteral("The argument \"%1\" is not UTF-8 text; give every argument in UTF-8.")
                                 .arg(QString::fromUtf8(bytes)));
            return exitcode::Refused;
        }
    }
    return RunCli(arguments);
}
