/*
 * Starts Pigmora: it chooses the window system, then shows the chart window and runs the event
 * loop.
 */
#include "chartviewer/FHexChart.h"
#include "chartviewer/WindowSystem.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Must come before the QApplication is built.
    chartviewer::ChooseWindowSystem(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pigmora"));
    QGuiApplication::setDesktopFileName(QStringLiteral(PIGMORA_DESKTOP_ID));
    FHexChart window;
    window.show();
    return app.exec();
}
