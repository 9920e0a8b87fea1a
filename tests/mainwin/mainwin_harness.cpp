// Shows the main window on a temporary library, to be looked at under Xvfb.
// HARNESS_PALETTE=dark for a dark desktop; MAINWIN_DIALOG=add or search opens
// that dialog over it; history, deleted or backup opens that one (the library
// has a history then: changes by both programs and a deleted template); find
// opens Find in Templates with a term typed; import shows the confirmation of
// an import (a folder of web pages and a JSON export with a taken number);
// progress shows an import's progress dialog half way; menu opens the template
// list's menu.
// MAINWIN_FRAMELESS=1 shows the main window without a frame, so a dialog's
// frame is not the one its owner has.
#include "mainwin/FImport.h"
#include "mainwin/FTessary.h"
#include "mainwin/WorkProgress.h"
#include "store/Library.h"
#include "store/LibraryFile.h"
#include "tests/common/HarnessPalette.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "transfer/JsonTransfer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// What the import confirmation is shown with: a folder of pages, with a file
// it passes over, and an export whose first template has a number the library holds.
QStringList MakeSources(const QTemporaryDir& dir)
{
    const QString pages = dir.filePath(QStringLiteral("Site pages"));
    QDir().mkpath(pages + QStringLiteral("/news"));
    probe::WriteBytes(pages + QStringLiteral("/contact.html"), "<title>Contact form</title><form></form>");
    probe::WriteBytes(pages + QStringLiteral("/news/index.html"), "<title>News</title><p>news</p>");
    probe::WriteBytes(pages + QStringLiteral("/notes.txt"), "notes");
    const QString library = dir.filePath(QStringLiteral("theirs.mdb"));
    CreateLibrary(library);
    TestLibrary::InsertBulk(library, {{2, "Their footer", "<p>theirs</p>"}, {9, "Menu", "<ul></ul>"}});
    const QString json = dir.filePath(QStringLiteral("shared.json"));
    Library source(library);
    jsontransfer::WriteFile(source, json, {});
    return {pages, json};
}

} // namespace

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
    QTemporaryDir sources;
    if (dialog == "find")
        QTimer::singleShot(300, &window,
                           [&window] { window.findChild<QAction*>(QStringLiteral("mnuFindInTemplates"))->trigger(); });
    if (dialog == "import")
        QTimer::singleShot(300, &window, [&window, &sources] {
            FImport confirm([](qint32 number) { return number == 1 || number == 2 || number == 4 || number == 7; },
                            &window);
            confirm.SetSources(MakeSources(sources));
            confirm.exec();
        });
    if (dialog == "progress")
        QTimer::singleShot(300, &window, [&window] {
            WorkProgress progress(&window, QStringLiteral("Importing 2,400 templates..."));
            progress.Reporter()(1000, 2400);
            QEventLoop().exec();
        });
    if (dialog == "menu")
        QTimer::singleShot(300, &window, [&window] {
            auto* menu = window.findChild<QMenu*>(QStringLiteral("mnuList"));
            menu->popup(window.mapToGlobal(QPoint(120, window.height() - 120)));
        });
    // The term is typed once the dialog is up.
    if (dialog == "find")
        QTimer::singleShot(800, &window, [] {
            QWidget* find = QApplication::activeModalWidget();
            if (auto* term = find ? find->findChild<QLineEdit*>(QStringLiteral("txtTerm")) : nullptr)
                term->setText(QStringLiteral("Bob"));
        });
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
