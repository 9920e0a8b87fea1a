// Shows the search dialog on a temporary library so it can be looked at.
// FSEARCH_MODE=empty (default), number or description types a term first.
#include "search/FSearch.h"
#include "tests/common/HarnessOwner.h"
#include "tests/common/TestLibrary.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestLibrary library;
    // A temporary library with a few templates, so searches in the dialog have results to list.
    library.Create(
        {{1, QStringLiteral("Header block"), QStringLiteral("<h1>x</h1>")},
         {2, QStringLiteral("Bob's page footer"), QStringLiteral("<p>Bob's page</p>")},
         {12, QStringLiteral("Page title"), QStringLiteral("<title>t</title>")},
         {120, QStringLiteral("Front page banner with a long description that runs on"), QStringLiteral("b")},
         {121, QStringLiteral("Image link"), QStringLiteral("<img>")}});

    QWidget owner;
    // The shown owner becomes the dialog's parent, as in the program.
    ShowHarnessOwner(owner);

    const QByteArray mode = qgetenv("FSEARCH_MODE");
    FSearch dialog(&owner);
    // Runs 100 ms after scheduling, when the dialog is already inside exec. Any FSEARCH_MODE other
    // than "number" or "description" leaves both boxes empty. mode is captured by value.
    QTimer::singleShot(100, &dialog, [&dialog, mode] {
        if (mode == "number") {
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtNumber")), QStringLiteral("12"));
        } else if (mode == "description") {
            dialog.findChild<QRadioButton*>(QStringLiteral("optDescription"))->click();
            QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("txtDescription")), QStringLiteral("page"));
        }
    });
    // Blocks until the dialog is closed. The exit code is 0 whatever the dialog's result.
    dialog.exec();
    return 0;
}
