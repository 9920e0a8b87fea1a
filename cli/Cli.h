#pragma once

#include <QStringList>

// Runs the command line (the program's name first) and gives the exit code:
// 0 done, 1 refused or invalid input, 2 a wrong command line, 3 an internal error.
int RunCli(const QStringList& arguments);
// The same from main's arguments, which must be UTF-8: a description or a file
// name is taken exactly as given, never with a character replaced.
int RunCli(int argc, char* argv[]);
