#pragma once

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ui {

// A dialog whose stretching controls follow its outer size, frame and title bar
// included: from its first showing on, on every size change, and again when the
// window system tells the real frame. It opens with its frame centred on its
// owner's. Escape does nothing: these dialogs have no Cancel button for it to
// stand for, and end by their own buttons or title bar.
class TwipsDialog : public QDialog
{
    Q_OBJECT
public:
    // The outer size of a window with this client size. Before the window system
    // has framed a new window its frame is unknown (zero); the frame of its owner,
    // framed by the same window system, stands in for it until then.
    static QSize OuterSize(QSize client, QMargins frame, QMargins ownerFrame);
    // Where the client area of a dialog goes so that its frame, with these
    // margins, is centred on its owner's frame; an odd pixel to spare goes to the
    // right and bottom. The frame is then kept inside the screen's available area
    // (none: no limit), its left and top edges first, so the title bar stays in reach.
    static QPoint CentredPosition(QRect ownerFrame, QSize client, QMargins frame, QRect available);

protected:
    explicit TwipsDialog(QWidget* parent);

    // Places the controls for an outer size of w x h twips.
    virtual void ApplyLayout(double w, double h) = 0;
    // Runs once, at the first showing, before the first layout.
    virtual void OpenDialog() { }

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Relayout();
    void PlaceOverOwner();
    void FrameKnown();
    bool mOpened = false;
    // Placed before the window system told the frame: the margins taken for it
    // then, and where the client area went.
    bool mFramePending = false;
    QMargins mPlacedFrame;
    QPoint mPlacedAt;
};

} // namespace ui
