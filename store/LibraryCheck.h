#pragma once

#include <QString>
#include <QStringList>

// Everything that keeps Tessary from working with the library file, one
// finding a line, each naming what and where: the engine's integrity check,
// the shape of the table Kovell, rows Tessary cannot read, rows that share a
// UID and templates that share a number. Empty when the library is sound.
// Reads only. Fails when the file cannot be opened at all.
QStringList CheckLibrary(const QString& path);
