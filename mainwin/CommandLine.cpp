/*
 * Parses the main program's arguments into one action and at most one library path, and supplies
 * the help and version texts. Parse gathers every file name given, bare or through --library,
 * keeps only the first thing found wrong, then picks the action: help, then version, then the
 * refusal, then a run with the named library made absolute.
 */
#include "mainwin/CommandLine.h"

#include <QDir>

namespace {

// Read against the current folder and tidied, so "lib/../x.mdb" becomes x.mdb in the current
// folder.
QString Absolute(const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); }

} // namespace

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    bool help = false, version = false;
    QString refusal;
    QStringList named; // each library named, in order
    // Only the first reason is kept; later ones are dropped.
    const auto refuse = [&refusal](const QString& why) {
        if (refusal.isEmpty())
            refusal = why;
    };
    bool options = true;
    // Index 0 is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // A lone - is a file name, not an option.
        if (!options || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            named << a;
        } else if (a == QLatin1String("--")) {
            options = false; // everything after it is a file, also one whose name starts with -
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            help = true;
        } else if (a == QLatin1String("--version")) {
            version = true;
        } else if (a == QLatin1String("--library")) {
            // --library as the last argument has nothing to take and is refused.
            if (i + 1 < arguments.size())
                named << arguments[++i];
            else
                refuse(QStringLiteral("--library needs the library file after it."));
        } else if (a.startsWith(QLatin1String("--library="))) {
            // sizeof counts the terminating zero, so the prefix skipped is 10 characters.
            named << a.mid(qsizetype(sizeof("--library=") - 1));
        } else {
            refuse(QStringLiteral("unknown option %1.").arg(a));
        }
    }
    // Two names are refused however they came: "a --library b" names both a and b. "--library="
    // with nothing after it gives the empty name.
    if (named.size() > 1)
        refuse(QStringLiteral("one library at a time: %1 and %2 are both named.").arg(named[0], named[1]));
    else if (named.size() == 1 && named[0].isEmpty())
        refuse(QStringLiteral("the library's file name is empty."));

    CommandLine line;
    // A refusal reaches message only when neither --help nor --version was given.
    if (help) {
        line.action = Action::Help;
    } else if (version) {
        line.action = Action::Version;
    } else if (!refusal.isEmpty()) {
        line.action = Action::Refused;
        line.message = refusal;
    } else if (!named.isEmpty()) {
        // With no name, library stays empty, which means the library beside the program.
        line.library = Absolute(named[0]);
    }
    return line;
}

QString CommandLine::HelpText(const QString& program)
{
    // arg fills every %1 with program.
    return QStringLiteral("Usage: %1 [FILE]\n"
                          "       %1 --library FILE\n"
                          "\n"
                          "Tessary keeps a library of numbered text templates, typically HTML fragments.\n"
                          "Without FILE it opens the library Tessary.mdb beside the program.\n"
                          "\n"
                          "  FILE, --library FILE  open the library FILE (read from the current folder);\n"
                          "                        when there is none, offer to make a new, empty one there\n"
                          "  -h, --help            print this help and end\n"
                          "  --version             print the version and end\n"
                          "  --                    what follows is FILE, even when it starts with -\n"
                          "\n"
                          "tessary-cli works on a library from the command line.\n")
        .arg(program);
}

// The same TESSARY_VERSION macro the command-line tool reports.
QString CommandLine::VersionText() { return QStringLiteral("Tessary %1\n").arg(QStringLiteral(TESSARY_VERSION)); }
