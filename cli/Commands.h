#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// The program's exit codes.
namespace exitcode {
inline constexpr int Done = 0;
inline constexpr int Refused = 1; // refused, or invalid input: the message says what and why
inline constexpr int Usage = 2; // the command line itself is wrong
inline constexpr int Internal = 3; // a fault in the program itself, not in what it was given
} // namespace exitcode

// One run of a command: the library, the options and the arguments after the command word.
struct Invocation {
    QString command;
    QString library;
    const QCommandLineParser* parser = nullptr;
    QStringList arguments;

    bool IsSet(const QString& option) const { return parser->isSet(option); }
    QString Value(const QString& option) const { return parser->value(option); }
    // Reports a wrong command line and gives the exit code for it.
    int Usage(const QString& message) const;
};

struct Command {
    QString name;
    QString syntax; // the arguments after the command word: "NUMBER...", "[DEST]"
    QString summary; // its line in the program's help
    QString description; // the command's own help
    QList<QCommandLineOption> options;
    int minArguments = 0;
    int maxArguments = 0; // Many: any number
    int (*run)(const Invocation&) = nullptr;
    QString argument; // what the arguments are, for the command's help
};

inline constexpr int Many = 1 << 30;

// Every command, in the order the help lists them.
const std::vector<Command>& Commands();

int RunList(const Invocation&);
int RunShow(const Invocation&);
int RunSearch(const Invocation&);
int RunAdd(const Invocation&);
int RunChange(const Invocation&);
int RunDelete(const Invocation&);
int RunHistory(const Invocation&);
int RunDeleted(const Invocation&);
int RunRestore(const Invocation&);
int RunPurge(const Invocation&);
int RunExport(const Invocation&);
int RunImport(const Invocation&);
int RunBackup(const Invocation&);
int RunCheck(const Invocation&);
int RunCreate(const Invocation&);
int RunCopy(const Invocation&);
int RunEdit(const Invocation&);
