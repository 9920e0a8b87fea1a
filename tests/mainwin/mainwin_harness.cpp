// Shows the main window on a temporary library, to be looked at under Xvfb.
// HARNESS_PALETTE=dark for a dark desktop; MAINWIN_DIALOG=add, search,
// history, deleted or backup opens that dialog over it (the library has a
// history then: changes by both programs and a deleted template).
// MAINWIN_FRAMELESS=1 shows the main window without a frame, so a dialog's
// frame is not the one its owner has.
#include "mainwin/FTessary.h"
#include "store/Library.h"
#include "tests/common/HarnessPalette.h"
#include "tests/common/TestLibrary.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(artwork);
    ApplyHarnessPalette();
    TestLibrary library;
    library.Create(
        {{1, QStringLiteral("Header block"), QStringLiteral("<div class=\"head\">\n  <h1>Title</h1>\n</div>")},
         {2, QStringLiteral("Bob's page footer"), QStringLiteral("<p>Bob's page</p>")},
         {4, QStringLiteral("Image link"), QStringLiteral("<a href=\"#\"><img src=\"x.png\"></a>")},
         {7, QStringLiteral("Signature block"), QStringLiteral("<p>-- Bob</p>")}});
    {
        // Earlier versions: two changes of template 1, one by each program, and template 7 deleted.
        Library past(library.Path());
        auto row = [&](qint32 number) {
            const auto list = past.Current();
            return *past.RowAt(*list, list->WithNumber(number).front());
        };
        past.SetProgram(QStringLiteral("tessary-cli"));
        past.Update(row(1), true, 1, {"Header", false}, {"<div class=\"head\">Title</div>", false});
        past.SetProgram(QStringLiteral("Tessary"));
        past.Update(row(1), true, 1, {"Header block", false},
                    {"<div class=\"head\">\n  <h1>Title</h1>\n</div>", false});
        past.Delete(row(7), true);
    }
    FTessary window;
    window.InitializeWindow();
    if (qgetenv("MAINWIN_FRAMELESS") == "1")
        window.setWindowFlag(Qt::FramelessWindowHint);
    window.show();
    const QByteArray dialog = qgetenv("MAINWIN_DIALOG");
    if (dialog == "add" || dialog == "search")
        QTimer::singleShot(300, &window, [&window, dialog] {
            window
                .findChild<QAction*>(
                    FTessary::ActionName(dialog == "add" ? FTessary::Command::Add : FTessary::Command::Search))
                ->trigger();
        });
    const QByteArray action = dialog == "history" ? "actHistory"
        : dialog == "deleted"                     ? "actDeleted"
        : dialog == "backup"                      ? "actBackUp"
                                                  : "";
    if (!action.isEmpty())
        QTimer::singleShot(300, &window,
                           [&window, action] { window.findChild<QAction*>(QString::fromLatin1(action))->trigger(); });
    return QApplication::exec();
}
