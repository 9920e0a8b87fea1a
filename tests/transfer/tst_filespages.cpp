// Web pages from a folder as templates: the walk takes the pages in the byte order of their paths and names
// everything else it passes over; each page comes in as every byte of its file with its title as description;
// and a page that is no longer the file the walk found fails the import, which then writes nothing.
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Transfer.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "transfer/FilesTransfer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Checks the folder reader against real files on disk. Each test builds a tree with Write, hands
// its root to filestransfer::Read, and inspects the returned page list through Count, File,
// Number, Origin, SkippedFiles and Next. One test then alters the tree with a shell command and
// passes the list kept from the walk to ImportTemplates, which must compare it with the tree as it
// is now. Read's own refusals are compared as whole Failure messages, with the test folder's path
// in front.
class TestFilesPages : public QObject
{
    Q_OBJECT
private slots:
    void walkTakesPagesInPathOrder();
    void pageComesInWhole_data();
    void pageComesInWhole();
    void pageChangedSinceTheWalkFailsTheImport_data();
    void pageChangedSinceTheWalkFailsTheImport();
    void folderThatCannotBeWalkedIsRefused_data();
    void folderThatCannotBeWalkedIsRefused();
};

namespace {

// Creates any missing parent folders first, so nested paths such as sub/deeper/page.Html can be
// written into a fresh temporary folder.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    probe::WriteBytes(path, bytes);
}

} // namespace

void TestFilesPages::walkTakesPagesInPathOrder()
{
    QTemporaryDir dir;
    const QDir site(dir.filePath("site"));
    // Byte order: capitals before small letters, '-' before '.' before '/'.
    for (const char* page :
         {"b.html", "a/index.html", "a.html", "a-b.html", "Z.htm", "B.HTM", "sub/deeper/page.Html", "sub/index.htm"})
        Write(site.filePath(page), "<p>x</p>");
    // Each of these is a kind the walk must pass over and name: a wrong extension, an empty file,
    // a hidden file and a hidden folder.
    Write(site.filePath("notes.txt"), "notes");
    Write(site.filePath("sub/style.css"), "p {}");
    Write(site.filePath("empty.htm"), "");
    Write(site.filePath(".hidden.html"), "<p>x</p>");
    Write(site.filePath(".git/page.html"), "<p>x</p>");
    // outside.html lies beyond site, so link.html points out of the walked folder and its content
    // must not come in.
    Write(dir.filePath("outside.html"), "<p>secret</p>");
    QVERIFY(QFile::link(dir.filePath("outside.html"), site.filePath("link.html")));
    QVERIFY(QFile::link(site.filePath("a.html"), site.filePath("a-copy.html"))); // a link within the folder too
    // up points at the folder holding site, so following it would bring site into the walk again.
    QVERIFY(QFile::link(dir.path(), site.filePath("up")));
    // A FIFO named like a page: opening it for reading with no writer would block, so the walk
    // must judge it without reading it.
    QCOMPARE(::mkfifo(QFile::encodeName(site.filePath("pipe.html")).constData(), 0600), 0);

    const auto pages = filestransfer::Read(site.path());
    QStringList files;
    // Pages from a folder carry no number, and their origin is their path relative to the folder.
    for (qint64 i = 0; i < pages->Count(); ++i) {
        files << pages->File(i);
        QCOMPARE(pages->Number(i), std::optional<qint32>());
        QCOMPARE(pages->Origin(i), pages->File(i));
    }
    // Traced byte order: 'B' (0x42) < 'Z' (0x5A) < 'a' (0x61), and among the a pages '-' (0x2D) <
    // '.' (0x2E) < '/' (0x2F). .HTM and .Html are still taken, so the extension is matched without
    // regard to case.
    QCOMPARE(files,
             (QStringList{"B.HTM", "Z.htm", "a-b.html", "a.html", "a/index.html", "b.html", "sub/deeper/page.Html",
                          "sub/index.htm"}));
    QStringList skipped;
    for (const filestransfer::Skipped& s : pages->SkippedFiles())
        skipped << s.file + ": " + s.why;
    // The skipped entries come in the same byte order, and .git is a single entry because nothing
    // inside it is looked at.
    QCOMPARE(skipped,
             (QStringList{
                 ".git: it is a hidden folder; nothing in it was read",
                 ".hidden.html: it is a hidden file",
                 "a-copy.html: it is a symbolic link; links are not followed",
                 "empty.htm: it is empty",
                 "link.html: it is a symbolic link; links are not followed",
                 "notes.txt: it is not an .html or .htm file",
                 "pipe.html: it is a FIFO, not a file; it was not read",
                 "sub/style.css: it is not an .html or .htm file",
                 "up: it is a symbolic link; links are not followed",
             }));
}

void TestFilesPages::pageComesInWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("description"); // stored form
    QTest::addColumn<QByteArray>("text"); // stored form
    QTest::addColumn<bool>("blob");

    const QByteArray apostrophes = "<title>Bob's page</title><p>It's here</p>";
    // An apostrophe byte is stored as the marker %.#.%, in the description and in the text alike.
    QTest::newRow("apostrophes as the marker")
        << "bob.html" << apostrophes << QByteArray("Bob%.#.%s page")
        << QByteArray("<title>Bob%.#.%s page</title><p>It%.#.%s here</p>") << false;
    const QByteArray crlf = "<html>\r\n<head><title>Line ends</title></head>\r\n<body>\r\n</body>\r\n</html>\r\n";
    QTest::newRow("CR LF kept") << "crlf.html" << crlf << QByteArray("Line ends") << crlf << false;
    const QByteArray bom = "\xEF\xBB\xBF<title>Mark</title>";
    QTest::newRow("UTF-8 mark kept in the text") << "bom.htm" << bom << QByteArray("Mark") << bom << false;
    // The length, 28, is given because the char-pointer constructor would stop at the NUL: 18
    // bytes of title, "<p>a", the NUL and "b</p>".
    const QByteArray nul("<title>Nul</title><p>a\0b</p>", 28);
    QTest::newRow("NUL in UTF-8 text") << "nul.html" << nul << QByteArray("Nul") << nul << false;
    // Not UTF-8: every byte exactly, an apostrophe byte too, which need not be an apostrophe in another encoding.
    const QByteArray latin = "<title>Caf\xE9 Bob's</title><p>\x80 It's</p>";
    QTest::newRow("windows-1252 as a blob")
        << "cafe.html" << latin << QByteArray("Caf\xC3\xA9 Bob%.#.%s") << latin << true;
    // Its 36 bytes are the 2-byte mark plus the 17 characters of the title at 2 bytes each. The
    // length is given because most of those bytes are NUL.
    const QByteArray utf16("\xFF\xFE<\0t\0i\0t\0l\0e\0>\0H\0i\0<\0/\0t\0i\0t\0l\0e\0>\0", 36);
    QTest::newRow("UTF-16 as a blob") << "u16.html" << utf16 << QByteArray("Hi") << utf16 << true;
    // Only the last extension is dropped, so "spring-offer.v2.HTML" gives "spring-offer.v2".
    QTest::newRow("no title: the name without its extension")
        << "spring-offer.v2.HTML" << QByteArray("<p>x</p>") << QByteArray("spring-offer.v2") << QByteArray("<p>x</p>")
        << false;
    // A title of spaces counts as none, and the double space in the name becomes a single one in
    // the description.
    QTest::newRow("a blank title: the name, apostrophe and all")
        << "Bob's  notes.htm" << QByteArray("<title> </title>") << QByteArray("Bob%.#.%s notes")
        << QByteArray("<title> </title>") << false;
}

void TestFilesPages::pageComesInWhole()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, description);
    QFETCH(QByteArray, text);
    QFETCH(bool, blob);

    QTemporaryDir dir;
    Write(dir.filePath("pages/" + file), bytes);
    const auto pages = filestransfer::Read(dir.filePath("pages"));
    QCOMPARE(pages->Count(), qint64(1));
    const IncomingTemplate t = pages->Next();
    QCOMPARE(t.number, std::optional<qint32>());
    QCOMPARE(t.description, (StoredText{description, false}));
    QCOMPARE(t.text, (StoredText{text, blob}));
    QCOMPARE(t.origin, file);
}

void TestFilesPages::pageChangedSinceTheWalkFailsTheImport_data()
{
    QTest::addColumn<QString>("change"); // a shell command run in the folder after the walk
    QTest::addColumn<QString>("message");

    // Writing a new file and renaming it over b.html leaves a regular file under the same name,
    // but not the file the walk found.
    QTest::newRow("replaced by another file") << "echo other > b.html.new && mv b.html.new b.html"
                                              << "b.html is no longer the file it was";
    QTest::newRow("a FIFO put in its place") << "rm b.html && mkfifo b.html"
                                             << "b.html is no longer the file it was";
    QTest::newRow("a link put in its place") << "rm b.html && ln -s a.html b.html"
                                             << "b.html is no longer the file it was";
    // ": >" truncates b.html in place. The file is the same one, now empty, and its whole message
    // is checked.
    QTest::newRow("emptied") << ": > b.html"
                             << "b.html is no longer the file it was when the folder was read: it "
                                "is empty now.";
    QTest::newRow("removed") << "rm b.html"
                             << "b.html is no longer the file it was";
    // c.html itself is untouched; only the folder on its path becomes a link, and that also counts
    // as a changed page.
    QTest::newRow("its folder a link now") << "mv sub sub.old && ln -s sub.old sub"
                                           << "sub/c.html is no longer the file it was";
}

void TestFilesPages::pageChangedSinceTheWalkFailsTheImport()
{
    QFETCH(QString, change);
    QFETCH(QString, message);

    TestLibrary lib;
    lib.Create({{1, "One", "<p>one</p>"}});
    const QDir site(QDir(lib.Dir()).filePath("site"));
    Write(site.filePath("a.html"), "<title>A</title>");
    Write(site.filePath("b.html"), "<title>B</title>");
    Write(site.filePath("sub/c.html"), "<title>C</title>");
    const auto pages = filestransfer::Read(site.path());
    QCOMPARE(pages->Count(), qint64(3));
    // The folder path is passed as $0 so the shell quotes it. An exit status of 0 means the change
    // was made.
    QCOMPARE(QProcess::execute("/bin/sh", {"-c", "cd \"$0\" && " + change, site.path()}), 0);
    // The library's bytes are taken before the import and compared at the end, to show the failed
    // import wrote nothing, not even pages that came before the changed one.
    const QByteArray before = probe::Bytes(lib.Path());

    Library library(lib.Path());
    try {
        ImportTemplates(library, *pages, {});
        QFAIL("the import went through");
    } catch (const Failure& f) {
        // Only the start of the message is fixed in most cases, and the actual message is printed
        // when it does not match.
        QVERIFY2(f.Message().contains(message), qPrintable(f.Message()));
    }
    QCOMPARE(probe::Bytes(lib.Path()), before);
}

void TestFilesPages::folderThatCannotBeWalkedIsRefused_data()
{
    QTest::addColumn<QString>("folder"); // within the test's folder
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << "nowhere"
                             << "nowhere cannot be read: No such file or directory.";
    QTest::newRow("a file") << "page.html"
                            << "page.html is not a folder.";
}

void TestFilesPages::folderThatCannotBeWalkedIsRefused()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QTemporaryDir dir;
    Write(dir.filePath("page.html"), "<p>x</p>");
    try {
        // Read must throw here, before any page list exists.
        filestransfer::Read(dir.filePath(folder));
        QFAIL("the walk went on");
    } catch (const Failure& f) {
        // The expected message begins with the full path, so it is built from the test folder as
        // well.
        QCOMPARE(f.Message(), dir.filePath(message));
    }
}

QTEST_GUILESS_MAIN(TestFilesPages)
#include "tst_filespages.moc"
