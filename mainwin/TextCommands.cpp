#include "mainwin/TextCommands.h"

#include "mainwin/FFindText.h"
#include "mainwin/ListCommands.h"
#include "mainwin/TemplateList.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>

TextCommands::TextCommands(Window window, ListCommands* commands)
    : QObject(window.widget)
    , mWindow(std::move(window))
{
    const auto add = [this, commands](const char* name, const QString& text, const QKeySequence& shortcut,
                                      void (TextCommands::*command)()) {
        commands->Add(QString::fromLatin1(name), text, shortcut,
                      [this, command] { mWindow.whenSettled([this, command] { (this->*command)(); }); });
    };
    add("mnuFindInTemplates", QStringLiteral("&Find in Templates..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
        &TextCommands::FindInTemplates);
    add("mnuCopyFormatted", QStringLiteral("&Copy Formatted"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C),
        &TextCommands::CopyFormatted);
}

void TextCommands::FindInTemplates()
{
    FFindText find(mWindow.library, mWindow.widget);
    find.exec();
    if (find.Chosen()) {
        mWindow.showChosen(find.UID());
        mWindow.list.ScrollToSelected();
    }
}

void TextCommands::CopyFormatted()
{
    // The template as a web page fragment for programs that take formatted text
    // (a mail or office program shows it formatted), and the same text as Copy
    // gives for those that take plain text. The fragment says it is UTF-8, which
    // some programs would not assume.
    const QString text = mWindow.copiedText();
    auto* both = new QMimeData;
    both->setText(text);
    both->setHtml(QStringLiteral(R"(<meta http-equiv="content-type" content="text/html; charset=utf-8">)") + text);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(both);
}
