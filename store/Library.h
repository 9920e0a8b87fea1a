#pragma once

#include <QString>

// Makes a new, empty template library at path. Refuses to touch a file that is
// already there, so an existing library can never be replaced by accident.
void CreateLibrary(const QString& path);
