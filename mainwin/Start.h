#pragma once

#include <memory>

class FTessary;

// The program's start: makes sure there is a library, loads it into the main
// window and shows it. Returns nothing when the program is to end instead.
std::unique_ptr<FTessary> Main();
