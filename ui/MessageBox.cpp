/*
 * Routes every box through Ask, which either shows a real QMessageBox or, in test mode, records
 * the box and answers it from shared globals. Test mode holds while auto-answer is on or an answer
 * is queued. SetNextAnswer, SetAutoAnswer, WhileNextIsShown and ClearShown set that state, and
 * ShownBoxes reads what was recorded.
 */
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <utility>

namespace ui {

namespace {
// Queued test answers, one per box, taken from the front.
QList<MessageBox::Answer> gQueue;
bool gAuto = false;
QList<MessageBox::Shown> gShown;
// The one-shot action: exchange empties it before it runs, so a box that the action itself raises
// does not run it again.
std::function<void()> gWhileShown;

QMessageBox::StandardButton ToButton(MessageBox::Answer a)
{
    switch (a) {
    case MessageBox::Ok: return QMessageBox::Ok;
    case MessageBox::Cancel: return QMessageBox::Cancel;
    case MessageBox::Yes: return QMessageBox::Yes;
    case MessageBox::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon ToIcon(MessageBox::Icon i)
{
    switch (i) {
    case MessageBox::NoIcon: return QMessageBox::NoIcon;
    case MessageBox::Information: return QMessageBox::Information;
    case MessageBox::Exclamation: return QMessageBox::Warning;
    case MessageBox::Critical: return QMessageBox::Critical;
    case MessageBox::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

MessageBox::Answer MessageBox::Ask(QWidget* parent, const Shown& box, QList<Answer> buttons, Answer defaultAnswer)
{
    // Only a test that answers the boxes keeps a record of them.
    if (gAuto || !gQueue.isEmpty()) {
        gShown.append(box);
        if (auto act = std::exchange(gWhileShown, {}))
            act();
        return gQueue.isEmpty() ? defaultAnswer : gQueue.takeFirst();
    }

    QMessageBox mb(ToIcon(box.icon), box.title, box.text, QMessageBox::NoButton, parent);
    for (Answer a : buttons)
        mb.addButton(ToButton(a));
    mb.setDefaultButton(ToButton(defaultAnswer));
    // Escape and closing the box both give the last listed button, which is Cancel or No in the
    // two-button boxes.
    mb.setEscapeButton(ToButton(buttons.last()));
    // exec returns the StandardButton that was clicked, and it is matched back to an Answer;
    // anything unmatched falls to the last button.
    const auto clicked = mb.exec();
    for (Answer a : buttons)
        if (clicked == ToButton(a))
            return a;
    return buttons.last();
}

bool MessageBox::OkCancel(QWidget* parent, const QString& text, const QString& title)
{
    return Ask(parent, {text, title, NoIcon}, {Ok, Cancel}, Ok) == Ok;
}

bool MessageBox::YesNo(QWidget* parent, const QString& text, const QString& title)
{
    return Ask(parent, {text, title, Question}, {Yes, No}, Yes) == Yes;
}

void MessageBox::Exclaim(QWidget* parent, const QString& text, const QString& title)
{
    Ask(parent, {text, title, Exclamation}, {Ok}, Ok);
}

void MessageBox::Inform(QWidget* parent, const QString& text, const QString& title)
{
    Ask(parent, {text, title, Information}, {Ok}, Ok);
}

void MessageBox::Error(QWidget* parent, const QString& text)
{
    Ask(parent, {text, QCoreApplication::applicationName(), Critical}, {Ok}, Ok);
}

void MessageBox::SetNextAnswer(Answer answer) { gQueue.append(answer); }
void MessageBox::SetAutoAnswer(bool on) { gAuto = on; }
const QList<MessageBox::Shown>& MessageBox::ShownBoxes() { return gShown; }
void MessageBox::ClearShown()
{
    // Clearing the queue as well means leftover answers cannot put a later test into answering
    // mode.
    gShown.clear();
    gQueue.clear();
    gWhileShown = {};
}

void MessageBox::WhileNextIsShown(std::function<void()> act) { gWhileShown = std::move(act); }

} // namespace ui
