#pragma once

#include <QObject>

class QWidget;

// Notices when a widget is painted, so a measurement can end at the frame the
// user sees instead of at the call that only asked for one.
class PaintProbe : public QObject
{
    Q_OBJECT
public:
    // With descendants, a paint of any widget inside counts too: a field
    // draws its text in an inner widget of whatever class it is made of.
    explicit PaintProbe(QWidget* watched, bool descendants = false);

    void Reset() { mPainted = false; }
    // Processes events until the widget has been painted; false after timeoutMs without a paint.
    bool WaitForPaint(int timeoutMs = 5000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mPainted = false;
};
