// Shows the real window scrolled to the end of the chart, to look at that view.
#include "chartviewer/FHexChart.h"

#include <QApplication>
#include <QScrollBar>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FHexChart window;
    window.show();
    QTimer::singleShot(300, &window, [&window] {
        QScrollBar* bar = window.findChild<QScrollBar*>("VScroll1");
        bar->setValue(bar->maximum());
    });
    return app.exec();
}
