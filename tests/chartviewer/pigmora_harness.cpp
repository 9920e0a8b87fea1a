// Shows Pigmora's window to be looked at under Xvfb: HARNESS_PALETTE=dark for a
// dark desktop, PIGMORA_STAYONTOP=unavailable for the box as a native Wayland
// window shows it.
#include "chartviewer/FHexChart.h"
#include "tests/common/HarnessPalette.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    ApplyHarnessPalette();
    FHexChart window;
    if (qgetenv("PIGMORA_STAYONTOP") == "unavailable")
        window.OfferStayOnTop(false);
    window.show();
    return app.exec();
}
