#pragma once

#include <QString>

// Makes a new, empty template library at path. Refuses to touch a file that is
// already there, so an existing library can never be replaced by accident.
void CreateLibrary(const QString& path);

// What keeps the path from being a library file, in words for a message ("it is
// a folder"); empty when nothing does, the path naming a file or nothing at all.
QString NotALibraryFile(const QString& path);
