#pragma once

#include <QByteArray>
#include <QString>

// The directory that holds the program file, without a trailing separator.
// Every file Tessary reads, writes or starts is found there. Fails (Failure)
// when that directory cannot be named exactly, for example when its name is
// not valid text in the file system's encoding: there is no other place to
// fall back to, so nothing may be read or written anywhere else instead.
QString ProgramDirectory();
// Tests and tools point the program at another directory.
void SetProgramDirectory(const QString& directory);

// The library file in the program's directory; fails as ProgramDirectory does.
QString LibraryPath();

// The directory for the program file at these file-system bytes (as
// /proc/self/exe gives them); fails with a message naming the folder when its
// name does not come through the conversion to text and back unchanged.
QString ProgramDirectoryFor(const QByteArray& programFile);
