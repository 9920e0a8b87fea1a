#include "TwipsDialog.h"

#include <QTest>

// The outer size a dialog lays its controls out for, from its first showing on:
// before the window system has framed it, its owner's frame stands in.
class TestTwipsDialog : public QObject
{
    Q_OBJECT
private slots:
    void outerSize_data();
    void outerSize();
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

QTEST_APPLESS_MAIN(TestTwipsDialog)
#include "tst_twipsdialog.moc"
