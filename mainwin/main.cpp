#include "mainwin/FTessary.h"
#include "mainwin/Start.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessary"));
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSARY_DESKTOP_ID));
    Q_INIT_RESOURCE(artwork);
    const auto window = Main();
    if (!window)
        return 0;
    return QApplication::exec();
}
