#include "CharacterFilter.h"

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
    // The Delete key is a key, not a character, even where the platform gives it text.
    if (event->key() == Qt::Key_Delete || event->text().isEmpty())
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
