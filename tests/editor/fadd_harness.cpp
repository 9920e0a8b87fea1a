// Shows the editor dialog on a temporary library so it can be looked at.
// FADD_MODE=add (default), revise or taken.
#include "CTemplates.h"
#include "FAdd.h"
#include "HarnessOwner.h"
#include "TestLibrary.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestLibrary library;
    library.Create({{1, QStringLiteral("Header block"), QStringLiteral("<div class=\"head\">\n  <h1>Title</h1>\n</div>")},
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
    dialog.exec();
    return 0;
}
