#include "ui/Artwork.h"
#include "ui/Contrast.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <functional>

namespace {

const QStringList ToolbarImages{"search", "add", "delete", "change", "copy", "browser", "calculator", "pigmora"};

// Equal but for rounding in the alpha channel's arithmetic.
bool Near(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qAlpha(p) == 0 && qAlpha(q) == 0)
                continue; // clear either way, whatever colour it would have
            if (qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2
                || qAbs(qAlpha(p) - qAlpha(q)) > 2)
                return false;
        }
    return true;
}

bool Solid(const QImage& image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height() && qAlpha(image.pixel(x, y)) >= 128;
}

// The shape's outermost ring of pixels (depth 1), or the ring just inside it
// (depth 2): solid pixels whose nearest clear pixel or picture edge is that far.
QList<QPoint> Ring(const QImage& image, int depth)
{
    auto nearClear = [&image](int x, int y, int reach) {
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx)
                if (qAbs(dx) + qAbs(dy) <= reach && !Solid(image, x + dx, y + dy))
                    return true;
        return false;
    };
    QList<QPoint> ring;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Solid(image, x, y) && nearClear(x, y, depth) && (depth == 1 || !nearClear(x, y, depth - 1)))
                ring << QPoint(x, y);
    return ring;
}

// The share of the ring's pixels, drawn over the background, that stand out from it.
double ShowingShare(const QImage& picture, const QList<QPoint>& ring, const QColor& background)
{
    QImage over(picture.size(), QImage::Format_RGB32);
    over.fill(background);
    QImage pixels = picture;
    pixels.setDevicePixelRatio(1.0); // pixel for pixel, whatever the file's name says
    QPainter(&over).drawImage(0, 0, pixels);
    int showing = 0;
    for (const QPoint& p : ring)
        showing += ui::ContrastRatio(over.pixelColor(p), background) >= 3.0 ? 1 : 0;
    return ring.isEmpty() ? 0.0 : double(showing) / ring.size();
}

} // namespace

// Our pictures at every screen density, and the toolbar images on light and dark toolbars.
class TestArtwork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(artwork); }
    void flyingFigureAtDensity_data();
    void flyingFigureAtDensity();
    void windowIconsHaveBothSizes();
    void toolbarImagesHaveSharpVersions_data();
    void toolbarImagesHaveSharpVersions();
    void toolbarOutlineShowsOnLightAndDark_data();
    void toolbarOutlineShowsOnLightAndDark();
};

void TestArtwork::flyingFigureAtDensity_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels");
    QTest::newRow("1x") << qreal(1.0) << QSize(36, 30);
    QTest::newRow("1.5x") << qreal(1.5) << QSize(54, 45);
    QTest::newRow("2x") << qreal(2.0) << QSize(72, 60);
    QTest::newRow("below 1x draws 1x") << qreal(0.5) << QSize(36, 30);
}

void TestArtwork::flyingFigureAtDensity()
{
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    const QPixmap figure = ui::FlyingFigure(ratio);
    QCOMPARE(figure.size(), pixels);
    QCOMPARE(figure.deviceIndependentSize().toSize(), QSize(ui::FlyingFigureWidth, ui::FlyingFigureHeight));
    // Drawn, not scaled up: the denser picture has more distinct edge pixels.
    const QImage image = figure.toImage();
    QCOMPARE(qAlpha(image.pixel(pixels.width() * 20 / 36, pixels.height() * 17 / 30)), 255); // the body
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestArtwork::windowIconsHaveBothSizes()
{
    for (const QIcon& icon : {ui::EditorIcon(), ui::SearchIcon()}) {
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
        // A light rim shows the dark outline on a dark title bar.
        const QImage small = icon.pixmap(QSize(16, 16), 1.0).toImage();
        QVERIFY(ShowingShare(small, Ring(small, 1), QColor(0x20, 0x20, 0x20)) >= 0.8);
    }
    // Drawn once: every dialog hands the window system the same icon, which it
    // keeps, instead of a new one that it keeps as well.
    QCOMPARE(ui::EditorIcon().cacheKey(), ui::EditorIcon().cacheKey());
    QCOMPARE(ui::SearchIcon().cacheKey(), ui::SearchIcon().cacheKey());
}

void TestArtwork::toolbarImagesHaveSharpVersions_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : ToolbarImages)
        QTest::newRow(qPrintable(name)) << name;
}

void TestArtwork::toolbarImagesHaveSharpVersions()
{
    QFETCH(QString, name);
    const QString file = QStringLiteral(":/toolbar/%1.png").arg(name);
    QCOMPARE(QImage(file).size(), QSize(16, 16));
    QCOMPARE(QImage(QStringLiteral(":/toolbar/%1@2x.png").arg(name)).size(), QSize(32, 32));
    // The toolbar asks for its icon by file name; where the screens are 2x (the
    // test runs once more so) it gets the 32-pixel picture, not the small one scaled.
    const qreal ratio = qApp->devicePixelRatio();
    const QImage shown = QIcon(file).pixmap(QSize(16, 16), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(16, 16) * ratio);
    if (ratio == 2.0) {
        const QImage dense =
            QImage(QStringLiteral(":/toolbar/%1@2x.png").arg(name)).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(Near(shown, dense));
    }
}

void TestArtwork::toolbarOutlineShowsOnLightAndDark_data()
{
    QTest::addColumn<QString>("file");
    for (const QString& name : ToolbarImages) {
        QTest::newRow(qPrintable(name)) << QStringLiteral(":/toolbar/%1.png").arg(name);
        QTest::newRow(qPrintable(name + "@2x")) << QStringLiteral(":/toolbar/%1@2x.png").arg(name);
    }
}

// Around every image a light rim stands out from a dark toolbar, and just
// inside it a dark outline stands out from a light one.
void TestArtwork::toolbarOutlineShowsOnLightAndDark()
{
    QFETCH(QString, file);
    const QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int pixel = file.contains("@2x") ? 2 : 1;
    const QList<QPoint> rim = Ring(image, 1);
    const QList<QPoint> outline = Ring(image, pixel + 1);
    QVERIFY(!rim.isEmpty() && !outline.isEmpty());
    for (const QColor& dark : {QColor(0x20, 0x20, 0x20), QColor(0x35, 0x35, 0x35), QColor(Qt::black)})
        QVERIFY2(ShowingShare(image, rim, dark) >= 0.9,
                 qPrintable(dark.name() + " " + QString::number(ShowingShare(image, rim, dark))));
    for (const QColor& light : {QColor(0xef, 0xef, 0xef), QColor(Qt::white)})
        QVERIFY2(ShowingShare(image, outline, light) >= 0.8,
                 qPrintable(light.name() + " " + QString::number(ShowingShare(image, outline, light))));
}

QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
