#pragma once

#include <QString>
#include <QStringList>

// What Tessary's command line asks for: the library to open (FILE or
// --library FILE), or the help or the version printed instead of a window.
struct CommandLine {
    enum class Action {
        Run, // open the library and show the window
        Help, // print HelpText and end
        Version, // print VersionText and end
        Refused, // print message and end: the command line is wrong
    };

    Action action = Action::Run;
    // The library named, as an absolute path read against the current folder;
    // empty for the one beside the program.
    QString library;
    QString message; // what is wrong, for Refused

    // arguments as the program got them, its own name first. --help and
    // --version win over anything else on the line, a wrong option included,
    // so that they answer even beside options meant for the window system.
    static CommandLine Parse(const QStringList& arguments);
    static QString HelpText(const QString& program);
    static QString VersionText();
};
