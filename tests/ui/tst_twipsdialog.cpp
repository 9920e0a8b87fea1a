#include "ui/TwipsDialog.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// The smallest dialog of this kind: its controls are of no interest here.
class PlainDialog : public ui::TwipsDialog
{
public:
    explicit PlainDialog(QWidget* owner)
        : ui::TwipsDialog(owner)
    {
    }

protected:
    void ApplyLayout(double, double) override { }
};

} // namespace

// The outer size a dialog lays its controls out for, from its first showing on:
// before the window system has framed it, its owner's frame stands in. Where it
// opens: its frame centred on its owner's, inside the screen.
class TestTwipsDialog : public QObject
{
    Q_OBJECT
private slots:
    void outerSize_data();
    void outerSize();
    void centredPosition_data();
    void centredPosition();
    void opensCentredOnItsOwner_data();
    void opensCentredOnItsOwner();
};

void TestTwipsDialog::outerSize_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QMargins>("ownerFrame");
    QTest::addColumn<QSize>("outer");
    // The editor opens 475 x 351 pixels inside (7125 x 5265 twips).
    QTest::newRow("not framed yet: the owner's frame")
        << QSize(475, 351) << QMargins() << QMargins(1, 20, 1, 5) << QSize(477, 376);
    QTest::newRow("framed: its own frame")
        << QSize(475, 351) << QMargins(2, 24, 2, 2) << QMargins(1, 20, 1, 5) << QSize(479, 377);
    QTest::newRow("no window manager") << QSize(475, 351) << QMargins() << QMargins() << QSize(475, 351);
}

void TestTwipsDialog::outerSize()
{
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QMargins, ownerFrame);
    QFETCH(QSize, outer);
    QCOMPARE(ui::TwipsDialog::OuterSize(client, frame, ownerFrame), outer);
}

void TestTwipsDialog::centredPosition_data()
{
    QTest::addColumn<QRect>("ownerFrame");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("position"); // of the client area
    const QRect screen(0, 0, 1280, 1024);
    // Measured under a window manager: the editor over the main window.
    QTest::newRow("editor over the main window")
        << QRect(341, 298, 597, 428) << QSize(475, 351) << QMargins(1, 20, 1, 5) << screen << QPoint(402, 344);
    // 97 pixels to spare across: 48 on the left, 49 on the right.
    QTest::newRow("odd room to spare") << QRect(341, 298, 597, 428) << QSize(498, 247) << QMargins(1, 20, 1, 5)
                                       << screen << QPoint(390, 396);
    QTest::newRow("no window manager") << QRect(100, 100, 500, 300) << QSize(300, 200) << QMargins() << screen
                                       << QPoint(200, 150);
    QTest::newRow("frame unlike the owner's")
        << QRect(100, 100, 500, 300) << QSize(300, 200) << QMargins(4, 30, 4, 4) << screen << QPoint(200, 163);
    QTest::newRow("dialog larger than its owner")
        << QRect(500, 400, 200, 100) << QSize(400, 300) << QMargins() << screen << QPoint(400, 300);
    QTest::newRow("larger by an odd amount")
        << QRect(500, 400, 200, 100) << QSize(401, 301) << QMargins() << screen << QPoint(399, 299);
    QTest::newRow("owner at the right and bottom edges")
        << QRect(1000, 800, 400, 300) << QSize(475, 351) << QMargins(1, 20, 1, 5) << screen << QPoint(804, 668);
    QTest::newRow("owner past the left and top edges")
        << QRect(-300, -200, 400, 300) << QSize(475, 351) << QMargins(1, 20, 1, 5) << screen << QPoint(1, 20);
    QTest::newRow("a panel takes the top of the screen")
        << QRect(100, 0, 500, 300) << QSize(475, 351) << QMargins(1, 20, 1, 5) << QRect(0, 30, 1280, 994)
        << QPoint(112, 50);
    QTest::newRow("second screen") << QRect(1380, 100, 500, 300) << QSize(300, 200) << QMargins()
                                   << QRect(1280, 0, 1920, 1080) << QPoint(1480, 150);
    QTest::newRow("dialog larger than the screen: title bar in reach")
        << QRect(0, 0, 800, 600) << QSize(900, 700) << QMargins(1, 20, 1, 5) << QRect(0, 0, 800, 600) << QPoint(1, 20);
    QTest::newRow("no screen known: no limit")
        << QRect(-300, -200, 400, 300) << QSize(300, 200) << QMargins() << QRect() << QPoint(-250, -150);
}

void TestTwipsDialog::centredPosition()
{
    QFETCH(QRect, ownerFrame);
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, position);
    QCOMPARE(ui::TwipsDialog::CentredPosition(ownerFrame, client, frame, available), position);
}

void TestTwipsDialog::opensCentredOnItsOwner_data()
{
    QTest::addColumn<QRect>("owner"); // its client area
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("frameless"); // a dialog whose frame is not its owner's
    QTest::newRow("smaller dialog") << QRect(100, 100, 500, 300) << QSize(300, 200) << false;
    QTest::newRow("larger dialog") << QRect(200, 150, 200, 100) << QSize(300, 200) << false;
    QTest::newRow("dialog without a frame") << QRect(100, 100, 500, 300) << QSize(300, 200) << true;
}

void TestTwipsDialog::opensCentredOnItsOwner()
{
    // The offscreen windows have a frame of a few pixels, known before they are
    // shown: enough to tell a frame position from a client position, and a dialog
    // without one from its owner.
    QFETCH(QRect, owner);
    QFETCH(QSize, client);
    QFETCH(bool, frameless);
    QWidget window;
    window.setGeometry(owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    PlainDialog dialog(&window);
    dialog.resize(client);
    if (frameless)
        dialog.setWindowFlag(Qt::FramelessWindowHint);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect ownerFrame = window.frameGeometry();
    const QMargins frame = dialog.windowHandle()->frameMargins();
    QCOMPARE(frame.isNull(), frameless);
    QCOMPARE(dialog.geometry(),
             QRect(ui::TwipsDialog::CentredPosition(ownerFrame, client, frame, window.screen()->availableGeometry()),
                   client));
    // Both frames' centres within half a pixel, as a user sees them.
    const QRect f = dialog.frameGeometry();
    QVERIFY2(qAbs(2 * f.x() + f.width() - 2 * ownerFrame.x() - ownerFrame.width()) <= 1
                 && qAbs(2 * f.y() + f.height() - 2 * ownerFrame.y() - ownerFrame.height()) <= 1,
             qPrintable(QStringLiteral("dialog frame at %1,%2").arg(f.x()).arg(f.y())));
}

QTEST_MAIN(TestTwipsDialog)
#include "tst_twipsdialog.moc"
