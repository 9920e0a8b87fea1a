#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// All of the programs' message boxes go through here, so that tests can answer
// them without a modal loop ever waiting for a person.
class MessageBox
{
public:
    enum Answer { Ok, Cancel, Yes, No };
    enum Icon { NoIcon, Information, Exclamation, Critical, Question };

    struct Shown {
        QString text;
        QString title;
        Icon icon = NoIcon;
    };

    // OK and Cancel, no icon, OK the default button; true for OK.
    static bool OkCancel(QWidget* parent, const QString& text, const QString& title);
    // Yes and No with a question icon; true for Yes.
    static bool YesNo(QWidget* parent, const QString& text, const QString& title);
    // OK with an exclamation icon.
    static void Exclaim(QWidget* parent, const QString& text, const QString& title);
    // OK with an information icon: what a command did, and what came of it.
    static void Inform(QWidget* parent, const QString& text, const QString& title);
    // OK with an error icon, titled with the application's name.
    static void Error(QWidget* parent, const QString& text);

    // Test hooks: answers are taken from the queue first; with auto-answer on and
    // an empty queue a box answers with its default button. Either way nothing is
    // shown, and the box is recorded for the test to read.
    static void SetNextAnswer(Answer answer);
    static void SetAutoAnswer(bool on);
    static const QList<Shown>& ShownBoxes();
    static void ClearShown();
    // Runs once, while the next box a test answers is up: what happens while the
    // user reads a question (another program writing, say).
    static void WhileNextIsShown(std::function<void()> act);

private:
    static Answer Ask(QWidget* parent, const Shown& box, QList<Answer> buttons, Answer defaultAnswer);
};

} // namespace ui
