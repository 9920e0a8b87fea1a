/*
 * Reads the command line twice. The first pass, over the raw argv, prints help or the version and
 * exits with code 0 before a display is needed. The second pass runs after QApplication has
 * removed the window system's own options, and refuses bad options with exit code 2. The window
 * for the chosen library then opens. When Main gives no window, the program ends with 0 without
 * entering the event loop.
 */
#include "mainwin/CommandLine.h"
#include "mainwin/FTessary.h"
#include "mainwin/Start.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QStringList RawArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}

// Writes in the local 8-bit encoding and returns exitCode, so a caller can print and leave in one
// statement.
int Print(std::FILE* to, const QString& text, int exitCode)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    return exitCode;
}

} // namespace

int main(int argc, char* argv[])
{
    // Help and the version are printed before anything needs a display.
    const QString program = argc > 0 ? QFileInfo(QFile::decodeName(argv[0])).fileName() : QStringLiteral("Tessary");
    const CommandLine asked = CommandLine::Parse(RawArguments(argc, argv));
    if (asked.action == CommandLine::Action::Help)
        return Print(stdout, CommandLine::HelpText(program), 0);
    if (asked.action == CommandLine::Action::Version)
        return Print(stdout, CommandLine::VersionText(), 0);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARY_DESKTOP_ID));
    Q_INIT_RESOURCE(artwork);
    // Read again without the options the window system took for itself.
    const CommandLine line = CommandLine::Parse(QApplication::arguments());
    if (line.action == CommandLine::Action::Refused)
        return Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, line.message), 2);
    const auto window = Main(line.library);
    if (!window)
        return 0;
    return QApplication::exec();
}
