#include "mainwin/FieldKeys.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>

FieldKeys::FieldKeys(QObject* field)
    : QObject(field)
{
    field->installEventFilter(this);
}

bool FieldKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))
            return false;
        // Tab and Shift+Tab move on to the next control.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        return key->key() == Qt::Key_Delete || !key->text().isEmpty();
    }
    case QEvent::ShortcutOverride:
        // A field's own undo would take back only what the field shows: Ctrl+Z
        // is the window's Undo, so the field never claims it.
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::InputMethod: return !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty();
    default: return QObject::eventFilter(watched, event);
    }
}
