#include "MessageBox.h"
#include "TestLibrary.h"
#include "WebSite.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

// Preview and the web link against a stub browser registered as the desktop's
// handler for web pages, or against none. Run twice: with "noBrowser" as the
// only argument the desktop has no browser at all.
class TestBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        mLib = std::make_unique<TestLibrary>();
        ui::MessageBox::ClearShown();
        QFile::remove(ArgsFile());
    }
    void cleanup() { mLib.reset(); }

    void previewOpensTextInBrowser();
    void linkOpensWebSiteAndFlashesRed();
    void unwritableProgramDirectoryIsReported();
    void noBrowser();

private:
    QString ArgsFile() const { return mXdg.path() + QStringLiteral("/args.txt"); }
    static void Write(const QString& path, const QByteArray& content);

    QTemporaryDir mXdg;
    bool mWithBrowser = true;
    std::unique_ptr<TestLibrary> mLib;
};

void TestBrowser::Write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TestBrowser::initTestCase()
{
    ui::MessageBox::SetAutoAnswer(true);
    mWithBrowser = !QCoreApplication::arguments().contains(QStringLiteral("noBrowser"));
    const QString root = mXdg.path();
    // Only our folders count: the machine's own browsers stay out of the test.
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_DATA_DIRS", (root + "/none").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_CONFIG_DIRS", (root + "/none").toUtf8());
    if (!mWithBrowser)
        return;
    const QString script = root + "/stub-browser.sh";
    Write(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + ArgsFile().toUtf8() + "'\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Write(root + "/data/applications/stub-browser.desktop",
          "[Desktop Entry]\nType=Application\nName=Stub Browser\nExec=" + script.toUtf8()
              + " %U\nMimeType=text/html;\n");
    Write(root + "/config/mimeapps.list", "[Default Applications]\ntext/html=stub-browser.desktop\n");
}

void TestBrowser::previewOpensTextInBrowser()
{
    if (!mWithBrowser)
        QSKIP("needs the stub browser");
    const QString body = QStringLiteral("<h1>Grüße</h1>\n<p>Bob's page</p>");
    mLib->Create({{1, "one", body}, {2, "two", "second"}});
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Preview);
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty());
    const QString preview = mLib->Dir() + QStringLiteral("/Preview.html");
    QTRY_VERIFY(QFile::exists(ArgsFile()));
    QTRY_VERIFY(TestLibrary::FileBytes(ArgsFile()).contains("Preview.html"));
    const QString argument = QString::fromUtf8(TestLibrary::FileBytes(ArgsFile())).trimmed();
    // The browser gets the page as a path or as a file address.
    QVERIFY2(argument == preview || QUrl(argument).toLocalFile() == preview, qPrintable(argument));
    QByteArray written = TestLibrary::FileBytes(preview);
    QVERIFY(written.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(written.mid(3)), body);

    // A second preview replaces the file and starts the browser again.
    w->SelectByNumber(QStringLiteral("2"));
    Trigger(w.get(), FTessary::Command::Preview);
    QTRY_COMPARE(TestLibrary::FileBytes(ArgsFile()).count("Preview.html"), 2);
    QCOMPARE(TestLibrary::FileBytes(preview), QByteArray("\xEF\xBB\xBFsecond"));
}

void TestBrowser::linkOpensWebSiteAndFlashesRed()
{
    if (!mWithBrowser)
        QSKIP("needs the stub browser");
    mLib->Create();
    auto w = OpenMainWindow();
    auto* link = w->findChild<QLabel*>(QStringLiteral("lblURL"));
    QCOMPARE(link->text(), QString::fromLatin1(WebSiteHost));
    QVERIFY(link->font().bold() && link->font().underline());
    auto colour = [link] { return link->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), QColor(0, 0, 255));
    QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(colour(), QColor(255, 0, 0));
    QVERIFY(!QFile::exists(ArgsFile())); // opens on release, not on press
    QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(colour(), QColor(0, 0, 255));
    QTRY_VERIFY(TestLibrary::FileBytes(ArgsFile()).contains(WebSiteAddress));
}

void TestBrowser::unwritableProgramDirectoryIsReported()
{
    mLib->Create({{1, "one", "text"}});
    // A folder where the preview file belongs cannot be written over, not even by root.
    QVERIFY(QDir(mLib->Dir()).mkdir(QStringLiteral("Preview.html")));
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Preview);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    QVERIFY(ui::MessageBox::ShownBoxes().first().text.contains(QStringLiteral("Preview.html")));
    QVERIFY(w->isVisible());
}

void TestBrowser::noBrowser()
{
    if (mWithBrowser)
        QSKIP("runs with the noBrowser argument");
    mLib->Create({{1, "one", "text"}});
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Preview);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    const auto shown = ui::MessageBox::ShownBoxes().first();
    QCOMPARE(shown.text, QStringLiteral("Could not open your browser!"));
    QCOMPARE(shown.title, QStringLiteral("Browser Not Found..."));
    QCOMPARE(shown.icon, ui::MessageBox::Exclamation);
}

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
