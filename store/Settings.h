#pragma once

#include <QSettings>
#include <memory>

// Where the programs keep their settings: Tessary.conf beside the program when
// that file exists (a portable folder carries its settings along), otherwise
// the user's own configuration. Never a library file: opening a library
// writes nothing to it.
std::unique_ptr<QSettings> OpenSettings();
