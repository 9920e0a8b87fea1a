#include "mainwin/Browser.h"
#include "mainwin/WebSite.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QTemporaryDir>

// The preview and the web link against stub programs registered with the
// desktop the way real ones are: desktop entries, their MIME index and
// mimeapps.list in XDG folders of the test's own. GIO reads those folders once per process, so each
// desktop set-up runs in a process of its own: TST_BROWSER_DESKTOP names it
// (CTest runs every one; without it, htmlDefault).
namespace {

struct Stub {
    const char* name; // its desktop entry is name.desktop, its log name.log
    const char* mimeTypes;
    const char* categories;
};

struct Desktop {
    const char* name;
    std::vector<Stub> stubs;
    const char* mimeapps;
    // The stub expected to open the preview and the web link; empty: the
    // browser message; "!" the message that the page failed to open.
    const char* preview;
    const char* link;
    bool launcherBroken = false; // GIO's own launcher program is missing: nothing can start
};

const Stub WebBrowser{"stub-browser", "text/html;x-scheme-handler/http;x-scheme-handler/https;", "Network;WebBrowser;"};
const Stub HtmlBrowser{"stub-browser", "text/html;", "Network;WebBrowser;"};
const Stub HttpsHandler{"stub-browser", "x-scheme-handler/https;", ""};
const Stub TextEditor{"stub-editor", "text/html;text/plain;", "Utility;TextEditor;"};

const Desktop Desktops[] = {
    {"htmlDefault",
     {HtmlBrowser},
     "[Default Applications]\ntext/html=stub-browser.desktop\n",
     "stub-browser",
     "stub-browser"},
    {"httpsOnly",
     {HttpsHandler},
     "[Default Applications]\nx-scheme-handler/https=stub-browser.desktop\n",
     "stub-browser",
     "stub-browser"},
    // No default, a text editor listed before the browser for web pages.
    {"editorFirst", {TextEditor, HtmlBrowser}, "", "stub-browser", "stub-browser"},
    // The user made the editor the default for web pages; the browser is still the browser.
    {"editorDefault",
     {TextEditor, WebBrowser},
     "[Default Applications]\ntext/html=stub-editor.desktop\n",
     "stub-browser",
     "stub-browser"},
    // No web browser at all: a page on disk still opens with what opens such files.
    {"editorOnly", {TextEditor}, "", "stub-editor", ""},
    {"nothing", {}, "", "", ""},
    {"launcherBroken", {WebBrowser}, "", "!", "!", true},
};

const Desktop& CurrentDesktop()
{
    const QByteArray name = qgetenv("TST_BROWSER_DESKTOP");
    for (const Desktop& d : Desktops) {
        if (name.isEmpty() ? qstrcmp(d.name, "htmlDefault") == 0 : name == d.name)
            return d;
    }
    qFatal("TST_BROWSER_DESKTOP names no desktop set-up of this test: %s", name.constData());
}

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        mLib = std::make_unique<TestLibrary>();
        ui::MessageBox::ClearShown();
        for (const Stub& s : mDesktop.stubs)
            QFile::remove(Log(s.name));
    }
    void cleanup() { mLib.reset(); }

    void previewOpensInTheBrowser();
    void secondPreviewReplacesTheFileAndStartsTheBrowserAgain();
    void linkOpensWebSiteAndFlashesRed();
    void openReportsTheProgramOrWhyNot_data();
    void openReportsTheProgramOrWhyNot();
    void unwritableProgramDirectoryIsReported();

private:
    QString Log(const char* stub) const { return mXdg.path() + QLatin1Char('/') + QLatin1String(stub) + ".log"; }
    static void Write(const QString& path, const QByteArray& content);
    // Lines the stubs have written so far, one per argument they were started with.
    qsizetype StartsLogged() const
    {
        qsizetype lines = 0;
        for (const Stub& s : mDesktop.stubs)
            lines += TestLibrary::FileBytes(Log(s.name)).count('\n');
        return lines;
    }
    // After an open: the expected stub got exactly one start with target, or
    // the expected message was shown.
    void VerifyOpened(const char* expected, const QString& target, int starts = 1);

    QTemporaryDir mXdg;
    const Desktop& mDesktop = CurrentDesktop();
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
    const QString root = mXdg.path();
    // Only our folders count: the machine's own programs stay out of the test.
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_DATA_DIRS", (root + "/none").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_CONFIG_DIRS", (root + "/none").toUtf8());
    for (const Stub& s : mDesktop.stubs) {
        const QString script = root + "/" + s.name + ".sh";
        Write(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + Log(s.name).toUtf8() + "'\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Write(root + "/data/applications/" + s.name + ".desktop",
              QByteArray("[Desktop Entry]\nType=Application\nName=") + s.name + "\nExec=" + script.toUtf8()
                  + " %U\nMimeType=" + s.mimeTypes + "\nCategories=" + s.categories + "\n");
    }
    // The programs' MIME types reach the desktop through this index, as
    // update-desktop-database writes it: each type's programs in table order.
    QMap<QByteArray, QByteArray> programsFor;
    for (const Stub& s : mDesktop.stubs) {
        for (const QByteArray& type : QByteArray(s.mimeTypes).split(';'))
            if (!type.isEmpty())
                programsFor[type] += QByteArray(s.name) + ".desktop;";
    }
    QByteArray cache = "[MIME Cache]\n";
    for (auto i = programsFor.cbegin(); i != programsFor.cend(); ++i)
        cache += i.key() + '=' + i.value() + '\n';
    Write(root + "/data/applications/mimeinfo.cache", cache);
    Write(root + "/config/mimeapps.list", mDesktop.mimeapps);
    if (mDesktop.launcherBroken)
        qputenv("GIO_LAUNCH_DESKTOP", "/nonexistent/gio-launch-desktop");
    qInfo("desktop set-up: %s", mDesktop.name);
}

void TestBrowser::VerifyOpened(const char* expected, const QString& target, int starts)
{
    const auto& shown = ui::MessageBox::ShownBoxes();
    if (qstrlen(expected) == 0 || qstrcmp(expected, "!") == 0) {
        const bool failed = qstrcmp(expected, "!") == 0;
        QCOMPARE(shown.size(), starts);
        QCOMPARE(shown.last().text,
                 failed ? QStringLiteral("Web page fialed to be opened.")
                        : QStringLiteral("Could not open your browser!"));
        QCOMPARE(shown.last().title,
                 failed ? QStringLiteral("Website URL Failed...") : QStringLiteral("Browser Not Found..."));
        QCOMPARE(shown.last().icon, ui::MessageBox::Exclamation);
        return;
    }
    QVERIFY2(shown.isEmpty(), qPrintable(shown.isEmpty() ? QString() : shown.first().text));
    // Whichever stub was started, wait for it, then check it was the right one.
    QTRY_VERIFY_WITH_TIMEOUT(StartsLogged() >= starts, 30000);
    QCOMPARE(TestLibrary::FileBytes(Log(expected)).count('\n'), starts);
    const QStringList lines = QString::fromUtf8(TestLibrary::FileBytes(Log(expected))).split('\n', Qt::SkipEmptyParts);
    for (const QString& argument : lines) {
        // A page on disk arrives as a path or as a file address.
        QVERIFY2(argument == target || QUrl(argument).toLocalFile() == target || QUrl(argument) == QUrl(target),
                 qPrintable(argument));
    }
    for (const Stub& s : mDesktop.stubs) {
        if (qstrcmp(s.name, expected) != 0)
            QVERIFY2(!QFile::exists(Log(s.name)), s.name);
    }
}

void TestBrowser::previewOpensInTheBrowser()
{
    const QString body = QStringLiteral("<h1>Grüße</h1>\n<p>Bob's page</p>");
    mLib->Create({{1, "one", body}, {2, "two", "second"}});
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Preview);
    const QString preview = mLib->Dir() + QStringLiteral("/Preview.html");
    VerifyOpened(mDesktop.preview, preview);
    const QByteArray written = TestLibrary::FileBytes(preview);
    QVERIFY(written.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(written.mid(3)), body);
    QVERIFY(w->isVisible());
}

void TestBrowser::secondPreviewReplacesTheFileAndStartsTheBrowserAgain()
{
    mLib->Create({{1, "one", "first"}, {2, "two", "second"}});
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Preview);
    w->SelectByNumber(QStringLiteral("2"));
    Trigger(w.get(), FTessary::Command::Preview);
    const QString preview = mLib->Dir() + QStringLiteral("/Preview.html");
    VerifyOpened(mDesktop.preview, preview, 2);
    QCOMPARE(TestLibrary::FileBytes(preview), QByteArray("\xEF\xBB\xBFsecond"));
}

void TestBrowser::linkOpensWebSiteAndFlashesRed()
{
    mLib->Create();
    auto w = OpenMainWindow();
    auto* link = w->findChild<QLabel*>(QStringLiteral("lblURL"));
    QCOMPARE(link->text(), QString::fromLatin1(WebSiteHost));
    QVERIFY(link->font().bold() && link->font().underline());
    auto colour = [link] { return link->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), QColor(0, 0, 255));
    QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(colour(), QColor(255, 0, 0));
    QVERIFY(ui::MessageBox::ShownBoxes().isEmpty()); // opens on release, not on press
    for (const Stub& s : mDesktop.stubs)
        QVERIFY(!QFile::exists(Log(s.name)));
    QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(colour(), QColor(0, 0, 255));
    VerifyOpened(mDesktop.link, QString::fromUtf8(WebSiteAddress));
}

void TestBrowser::openReportsTheProgramOrWhyNot_data()
{
    QTest::addColumn<QString>("page"); // a file of the test's; empty: the web site
    QTest::addColumn<bool>("asFileAddress");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("web address") << QString() << false << QByteArray(mDesktop.link);
    QTest::newRow("page on disk") << QStringLiteral("Preview.html") << false << QByteArray(mDesktop.preview);
    QTest::newRow("page on disk, spaces, umlauts, #")
        << QStringLiteral("Mein Ordner/Grüße #1.html") << false << QByteArray(mDesktop.preview);
    QTest::newRow("file address") << QStringLiteral("Mein Ordner/Grüße #1.html") << true
                                  << QByteArray(mDesktop.preview);
}

void TestBrowser::openReportsTheProgramOrWhyNot()
{
    QFETCH(QString, page);
    QFETCH(bool, asFileAddress);
    QFETCH(QByteArray, expected);
    QString wanted = QString::fromUtf8(WebSiteAddress);
    QString target = wanted;
    if (!page.isEmpty()) {
        wanted = mXdg.path() + QLatin1Char('/') + page;
        Write(wanted, "<p>page</p>");
        target = asFileAddress ? QUrl::fromLocalFile(wanted).toString() : wanted;
    }
    const Browser::Result result = Browser::Open(target);
    if (expected.isEmpty()) {
        QCOMPARE(result.outcome, Browser::Outcome::NoBrowser);
        QVERIFY(result.program.isEmpty());
        return;
    }
    if (expected == "!") {
        QCOMPARE(result.outcome, Browser::Outcome::OpenFailed);
        QCOMPARE(result.program, QStringLiteral("stub-browser.desktop"));
        QVERIFY2(result.error.contains(QStringLiteral("/nonexistent/gio-launch-desktop")), qPrintable(result.error));
        return;
    }
    QCOMPARE(result.outcome, Browser::Outcome::Opened);
    QCOMPARE(result.program, QString::fromLatin1(expected + ".desktop"));
    QVERIFY(result.error.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(StartsLogged() >= 1, 30000);
    QVERIFY(TestLibrary::FileBytes(Log(expected.constData())).endsWith('\n'));
    const QString argument = QString::fromUtf8(TestLibrary::FileBytes(Log(expected.constData()))).trimmed();
    QVERIFY2(argument == wanted || QUrl(argument).toLocalFile() == wanted || QUrl(argument) == QUrl(wanted),
             qPrintable(argument));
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
    for (const Stub& s : mDesktop.stubs)
        QVERIFY(!QFile::exists(Log(s.name)));
}

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
