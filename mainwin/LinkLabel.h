#pragma once

#include <QLabel>

// A label that opens something: blue at rest, red while a mouse button is held
// down on it, a pointing hand over it. Enter or Space opens it from the keyboard.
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

private:
    void SetTextColor(std::uint32_t oleColor);
};
