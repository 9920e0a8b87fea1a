#include "FHexChart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pigmora"));
    FHexChart window;
    window.show();
    return app.exec();
}
