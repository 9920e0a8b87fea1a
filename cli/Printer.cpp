#include "cli/Printer.h"

#include "cli/Console.h"

#include <exception>

Printer::~Printer()
{
    if (std::uncaught_exceptions() == 0)
        console::Out(mBlock);
}

void Printer::Written()
{
    if (mBlock.size() >= 64 * 1024) {
        console::Out(mBlock);
        mBlock.truncate(0); // the room stays for the next block
    }
}
