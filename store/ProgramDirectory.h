#pragma once

#include <QString>

// The directory that holds the program file, without a trailing separator.
// Every file Tessary reads, writes or starts is found there.
QString ProgramDirectory();
// Tests and tools point the program at another directory.
void SetProgramDirectory(const QString& directory);

// The library file in the program's directory.
QString LibraryPath();
