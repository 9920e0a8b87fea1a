// import --format files: a folder of real-looking web pages comes in as the user saved them, byte for byte,
// described by their titles, with the smallest free numbers; what is not a page is named and left; a dry run
// and a refused import leave the library file exactly as it was.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Each test gets a fresh library with numbers 1 and 3 and a fresh site folder from init.
class TestCliFilesImport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pagesComeInByteForByte();
    void dryRunListsWhatWouldComeIn();
    void refusedImportLeavesTheLibraryAsItWas_data();
    void refusedImportLeavesTheLibraryAsItWas();
    void wrongCommandLines_data();
    void wrongCommandLines();

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLibrary;
    QString mSite;
};

namespace {

// blob tells whether the import must store the page as a blob rather than as text.
struct Page {
    const char* file;
    QByteArray bytes;
    const char* description; // as list shows it
    bool blob;
};

// The bytes of a literal, NULs and all.
template <size_t N>
QByteArray Bytes(const char (&literal)[N])
{
    // N - 1 drops only the literal's final NUL. A const char* constructor would stop at the first
    // NUL, losing the "\0b" of the raw data page.
    return QByteArray(literal, N - 1);
}

// A little-endian byte order mark, then each UTF-16 code unit as low byte, high byte.
QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// A small web site as people keep one: in path order, the order the import takes them.
const std::vector<Page>& Site()
{
    // The third field of each page is the description list must show. Entities decoded, runs of
    // white space collapsed, and a page without a title described as "index".
    static const std::vector<Page> pages = {
        {"about/index.html",
         "\xEF\xBB\xBF<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>About us &ndash; "
         "Brevola</title>\n</head>\n<body><p>We're a small team.</p></body>\n</html>\n",
         "About us – Brevola", false},
        {"about/team/index.html", "<!DOCTYPE html>\n<html><body><h1>The team</h1>\n<p>Anna, Bo</p></body></html>\n",
         "index", false},
        {"data/nul.html", Bytes("<title>Raw data</title>\n<pre>a\0b</pre>\n"), "Raw data", false},
        {"index.html",
         "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>\r\n  Brevola &amp; "
         "friends:   home\r\n</title>\r\n</head>\r\n<body>\r\n<p>It's spring.</p>\r\n</body>\r\n</html>\r\n",
         "Brevola & friends: home", false},
        {"jp/News.HTML",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
         "<title>\x83\x6A\x83\x85\x81\x5B\x83\x58</title></head><body>\x93\xFA\x96\x7B</body></html>\n",
         "ニュース", true},
        {"legacy/menu.htm",
         "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=windows-1252\">\r\n"
         "<title>Caf\xE9 menu \x96 today's prices</title></head>\r\n<body>Tea \x80 2</body></html>\r\n",
         "Café menu – today's prices", true},
        {"letter.html",
         Utf16Le(QString::fromUtf8("<html><head><title>Grüße aus Köln</title></head><body>Hallo</body></html>\n")),
         "Grüße aus Köln", true},
    };
    return pages;
}

void MakeSite(const QString& folder)
{
    for (const Page& page : Site()) {
        const QString path = QDir(folder).filePath(page.file);
        // Nested pages such as about/team/index.html need their folders first.
        QDir().mkpath(QFileInfo(path).path());
        probe::WriteBytes(path, page.bytes);
    }
    // Neither is imported: each is named on standard error and skipped.
    probe::WriteBytes(QDir(folder).filePath("notes.txt"), "to do\n");
    probe::WriteBytes(QDir(folder).filePath("empty.html"), "");
}

} // namespace

void TestCliFilesImport::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("Tessary.mdb");
    mSite = mDir->filePath("site");
    // Numbers 1 and 3 are taken: the pages get 2, 4, 5, ...
    MakeLibrary(mLibrary, {{1, "One", "<p>1</p>"}, {3, "Three", "<p>3</p>"}});
    MakeSite(mSite);
}

void TestCliFilesImport::pagesComeInByteForByte()
{
    const CliResult imported = RunCli({"--library", mLibrary, "import", "--format", "files", mSite});
    QCOMPARE(imported.exitCode, 0);
    // Skipped files are reported in name order, each with its reason.
    QCOMPARE(imported.err,
             QByteArray("tessary-cli: skipped empty.html: it is empty.\n"
                        "tessary-cli: skipped notes.txt: it is not an .html or .htm file.\n"));
    const QList<qint32> numbers{2, 4, 5, 6, 7, 8, 9};
    QByteArray added, listed = "1\tOne\n";
    for (size_t i = 0; i < Site().size(); ++i) {
        added += QStringLiteral("added %1 (%2)\n").arg(numbers[qsizetype(i)]).arg(Site()[i].file).toUtf8();
        listed += QStringLiteral("%1\t%2\n")
                      .arg(numbers[qsizetype(i)])
                      .arg(QString::fromUtf8(Site()[i].description))
                      .toUtf8();
        // list sorts by number, so 3 follows the first page, which got 2.
        if (i == 0)
            listed += "3\tThree\n";
    }
    QCOMPARE(imported.out, added);
    QCOMPARE(QString::fromUtf8(RunCli({"--library", mLibrary, "list"}).out), QString::fromUtf8(listed));

    const QStringList rows = StoredRows(mLibrary);
    for (size_t i = 0; i < Site().size(); ++i) {
        const Page& page = Site()[i];
        const CliResult shown = RunCli({"--library", mLibrary, "show", QString::number(numbers[qsizetype(i)])});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out == page.bytes, page.file);
        // Text where the file is UTF-8; every other page exactly as its bytes, as a blob.
        const QString row = rows[qsizetype(i) + (i == 0 ? 1 : 2)];
        // The third field is the template cell, which begins with its storage type.
        QVERIFY2(row.section(" | ", 2).startsWith(page.blob ? "blob " : "text "), qPrintable(row.left(80)));
    }
}

void TestCliFilesImport::dryRunListsWhatWouldComeIn()
{
    const QByteArray before = FileHash(mLibrary);
    const CliResult dry = RunCli({"--library", mLibrary, "import", "--dry-run", "--format", "files", mSite});
    QCOMPARE(dry.exitCode, 0);
    // The summary line comes after anything else on standard error, hence endsWith.
    QVERIFY2(dry.err.endsWith("tessary-cli: A dry run: nothing was written. 7 templates would be added.\n"),
             dry.err.constData());
    QCOMPARE(FileHash(mLibrary), before);
    // Beside the library, no journal, temporary file or copy was left.
    QCOMPARE(probe::Entries(mDir->path()), (QStringList{"Tessary.mdb", "site"}));

    // Line for line what the import then does.
    const CliResult imported = RunCli({"--library", mLibrary, "import", "--format", "files", mSite});
    QCOMPARE(imported.exitCode, 0);
    const QList<QByteArray> lines = dry.out.split('\n');
    // Each line is number, description and file separated by tabs; the final newline gives one
    // empty element more.
    QCOMPARE(lines.size(), qsizetype(Site().size()) + 1);
    for (size_t i = 0; i < Site().size(); ++i) {
        const QList<QByteArray> fields = lines[qsizetype(i)].split('\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(imported.out.split('\n')[qsizetype(i)], "added " + fields[0] + " (" + fields[2] + ")");
        QCOMPARE(QString::fromUtf8(fields[1]), QString::fromUtf8(Site()[i].description));
        QCOMPARE(fields[2], QByteArray(Site()[i].file));
    }
}

void TestCliFilesImport::refusedImportLeavesTheLibraryAsItWas_data()
{
    QTest::addColumn<QStringList>("statements"); // run on the library first
    QTest::addColumn<QString>("message");

    // The fourth page's insert fails: three rows were written in the transaction by then.
    QTest::newRow("a write fails half way")
        << QStringList{"CREATE TRIGGER refuse BEFORE INSERT ON Kovell WHEN NEW.Template_Number = 6 "
                       "BEGIN SELECT RAISE(ABORT, 'no room for it'); END"}
        << "no room for it";
    // 2147483647 is the largest 32-bit signed integer; once a row holds it, no higher UID is left
    // for a new template.
    QTest::newRow("no new UID left") << QStringList{"INSERT INTO Kovell (UID, Template_Number, Description, Template) "
                                                    "VALUES (2147483647, 100, 'Last', 'x')"}
                                     << "it has used up the UIDs a template can have";
    // No statements means the library file is replaced by plain text.
    QTest::newRow("no library") << QStringList() << "is no template library";
}

void TestCliFilesImport::refusedImportLeavesTheLibraryAsItWas()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, message);
    if (statements.isEmpty())
        probe::WriteBytes(mLibrary, "This is a text file, not a library.\n");
    else
        probe::Exec(mLibrary, statements);
    const QByteArray before = FileHash(mLibrary);

    const CliResult imported = RunCli({"--library", mLibrary, "import", "--format", "files", mSite});
    QCOMPARE(imported.exitCode, 1);
    QVERIFY2(imported.err.contains(message.toUtf8()), imported.err.constData());
    QCOMPARE(imported.out, QByteArray());
    QCOMPARE(FileHash(mLibrary), before);
    // The failed import leaves nothing beside the library either.
    QCOMPARE(probe::Entries(mDir->path()), (QStringList{"Tessary.mdb", "site"}));
}

void TestCliFilesImport::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    // Exit code 2 is for a wrong command line, 1 for a folder that cannot be used.
    QTest::newRow("replace") << QStringList{"--replace", "site"} << 2 << "--renumber and --replace go with json";
    QTest::newRow("standard input") << QStringList{"-"} << 2 << "a files import needs a folder, not standard input";
    QTest::newRow("a page, not a folder") << QStringList{"site/index.html"} << 1 << "site/index.html is not a folder.";
    QTest::newRow("no folder") << QStringList{"nowhere"} << 1 << "nowhere cannot be read: No such file or directory.";
}

void TestCliFilesImport::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QByteArray before = FileHash(mLibrary);
    const CliResult imported =
        RunCli(QStringList{"--library", mLibrary, "import", "--format", "files"} + arguments, {}, mDir->path());
    QCOMPARE(imported.exitCode, exitCode);
    QVERIFY2(imported.err.contains(message.toUtf8()), imported.err.constData());
    QCOMPARE(FileHash(mLibrary), before);
}

QTEST_GUILESS_MAIN(TestCliFilesImport)
#include "tst_clifilesimport.moc"
