#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;

namespace ui {

// Discards typed characters that a text box must not receive. Keys that type no
// character (arrows, Delete, Home...) and text pasted from the context menu pass.
class CharacterFilter : public QObject
{
    Q_OBJECT
public:
    using Accept = std::function<bool(char16_t)>;
    CharacterFilter(QObject* watched, Accept accept);

    // The character a key press types, or 0 when it types none.
    static char16_t TypedCharacter(const QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Accept mAccept;
};

} // namespace ui
