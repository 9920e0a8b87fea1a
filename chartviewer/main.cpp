#include "FHexChart.h"
#include "WindowSystem.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    chartviewer::ChooseWindowSystem(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pigmora"));
    FHexChart window;
    window.show();
    return app.exec();
}
