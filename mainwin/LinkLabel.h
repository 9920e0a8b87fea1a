#pragma once

#include <QCursor>
#include <QLabel>
#include <cstdint>

// A label that opens something: blue at rest, red while a mouse button is held
// down on it, a pointing hand over it. Enter or Space opens it from the keyboard,
// and assistive technology sees a link whose press action opens it. On a dark
// window the blue and red are lightened until they read well.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    QColor TextColor() const;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void SetTextColor(std::uint32_t oleColor);
    void ShowTextColor();
    void FitCursor();

    std::uint32_t mColor = 0;
    qreal mCursorRatio = 0;
};

// The pointing hand for a screen of this device pixel ratio: our 32 x 32 picture
// (or its 64 x 64 version on a high-density screen) with the hot spot at the
// fingertip; the desktop's own hand when the picture is missing.
QCursor LinkCursor(qreal devicePixelRatio, const QString& platformName);
