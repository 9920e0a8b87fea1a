#include "ui/CharacterFilter.h"

#include <QKeyEvent>

namespace ui {

CharacterFilter::CharacterFilter(QObject* watched, Accept accept)
    : QObject(watched)
    , mAccept(std::move(accept))
{
    watched->installEventFilter(this);
}

char16_t CharacterFilter::TypedCharacter(const QKeyEvent* event)
{
    // Delete, Tab and Shift+Tab are keys, not characters, even where the platform
    // gives them text: a filtered box must still be left with Tab.
    const int key = event->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab || event->text().isEmpty())
        return 0;
    return event->text().at(0).unicode();
}

bool CharacterFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const char16_t c = TypedCharacter(static_cast<QKeyEvent*>(event));
        if (c != 0 && !mAccept(c))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
