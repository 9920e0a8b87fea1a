// Shows the editor dialog on a temporary library so it can be looked at.
// FADD_MODE=add (default), revise or taken.
#include "editor/FAdd.h"
#include "store/CTemplates.h"
#include "tests/common/HarnessOwner.h"
#include "tests/common/TestLibrary.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestLibrary library;
    library.Create(
        {{1, QStringLiteral("Header block"), QStringLiteral("<div class=\"head\">\n  <h1>Title</h1>\n</div>")},
         {2, QStringLiteral("Bob's page footer"), QStringLiteral("<p>Bob's page</p>")},
         {4, QStringLiteral("Image link"), QStringLiteral("<a href=\"#\"><img src=\"x.png\"></a>")}});
    auto templates = std::make_shared<CTemplates>();
    templates->Load();

    QWidget owner;
    ShowHarnessOwner(owner);

    const QByteArray mode = qgetenv("FADD_MODE");
    FAdd dialog(&owner);
    if (mode == "revise")
        dialog.Prepare(templates, false, QString::number(templates->Item(2)->UID()));
    else
        dialog.Prepare(templates, true, QString());
    if (mode == "taken")
        QTimer::singleShot(100, &dialog, [&dialog] {
            dialog.findChild<QLineEdit*>(QStringLiteral("txtFields(0)"))->setText(QStringLiteral("4"));
        });
    // Where Save stands when the dialog first shows and once the window manager has
    // framed it: the two must agree (FADD_REPORT=1 prints them).
    const bool report = qEnvironmentVariableIsSet("FADD_REPORT");
    auto print = [&dialog](const char* when) {
        const QWidget* save = dialog.findChild<QWidget*>(QStringLiteral("cmdSave"));
        const QWidget* text = dialog.findChild<QWidget*>(QStringLiteral("rtbTemplate"));
        std::fprintf(stderr, "%s: Save at %d,%d; template box %dx%d; frame %d,%d,%d,%d\n", when, save->x(), save->y(),
                     text->width(), text->height(), dialog.windowHandle()->frameMargins().left(),
                     dialog.windowHandle()->frameMargins().top(), dialog.windowHandle()->frameMargins().right(),
                     dialog.windowHandle()->frameMargins().bottom());
    };
    // The owner is on screen and framed before the dialog opens, as the main window is.
    QTimer::singleShot(800, &dialog, [&] {
        if (report) {
            QTimer::singleShot(0, &dialog, [&] { print("shown"); });
            QTimer::singleShot(1500, &dialog, [&] { print("framed"); });
        }
        dialog.exec();
        app.quit();
    });
    return app.exec();
}
