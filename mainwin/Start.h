#pragma once

#include <QString>
#include <memory>

class FTessary;

// The program's start: makes sure there is a library, loads it into the main
// window and shows it. library: the file named on the command line (an
// absolute path); empty for the one beside the program. Returns nothing when
// the program is to end instead.
std::unique_ptr<FTessary> Main(const QString& library = {});
