/*
 * Sets up a Qt core application named tessary-cli with its version, then returns what RunCli
 * returns.
 */
#include "cli/Cli.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessary-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    return RunCli(argc, argv);
}
