#pragma once

#include <QString>
#include <QStringList>

// Calc, the program behind Tessary's Calculator button: it starts the
// desktop's calculator, or tells the user how to install one.
namespace calc {

// The calculator programs looked for on the PATH, the preferred one first.
const QStringList& KnownCalculators();

// The calculator to start: a program file found on the PATH, else an
// installed desktop application of the Calculator category.
struct Choice {
    QString program; // absolute path of the program file
    QString desktopId; // the desktop entry's file name
    bool Found() const { return !program.isEmpty() || !desktopId.isEmpty(); }
};

// searchPath is a PATH value; empty and relative entries are passed over.
Choice FindCalculator(const QString& searchPath);

// What to tell the user when there is no calculator: which package to install
// and, when the system's package tool is on searchPath, the command for it.
// desktop is XDG_CURRENT_DESKTOP, which picks the package that fits.
QString InstallAdvice(const QString& searchPath, const QString& desktop);

// Starts the calculator detached, or shows why it cannot; the program's exit code.
int Run();

} // namespace calc
