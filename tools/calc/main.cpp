/*
 * Names the application, sets its desktop file and theme icon, then returns Run's result as the
 * exit code.
 */
#include "tools/calc/Calculator.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Calc"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARY_DESKTOP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(TESSARY_DESKTOP_ID)));
    return calc::Run();
}
