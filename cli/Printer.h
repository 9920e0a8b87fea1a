#pragma once

#include <QByteArray>

// Standard output gathered in blocks, not written line by line. What a failure
// cut short is not added to: a block still held when an exception unwinds is
// dropped, so a refused command prints nothing after its last whole block.
class Printer
{
public:
    Printer() = default;
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    QByteArray& Block() { return mBlock; }
    // After each piece added to Block: writes the block once it is large.
    void Written();

private:
    QByteArray mBlock;
};
