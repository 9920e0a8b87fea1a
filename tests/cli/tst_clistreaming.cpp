// Imports read any JSON layout, from a file or a pipe; the streamed list and search forms say what the
// one-template forms say.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

class TestCliStreaming : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void importReadsAnyLayout_data();
    void importReadsAnyLayout();
    void jsonFormsAgreeWithShow();
    void exportTouchesNothingWhenTheLibraryCannotBeRead();

private:
    // Held by pointer so init can swap in a fresh folder; the old one is removed when it is
    // replaced.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mSource;
};

// QTest calls init before each test function, so every test and data row starts with a new folder
// and source library.
void TestCliStreaming::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mSource = mDir->filePath("source.mdb");
    MakeLibrary(mSource, EveryKindOfText());
}

void TestCliStreaming::importReadsAnyLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("from"); // "file", or "pipe": a path that is no regular file
    QTest::newRow("as exported, from a pipe") << "export"
                                              << "pipe";
    QTest::newRow("pretty-printed") << "indented"
                                    << "file";
    QTest::newRow("pretty-printed, from a pipe") << "indented"
                                                 << "pipe";
    QTest::newRow("the list first, more members") << "reordered"
                                                  << "file";
}

void TestCliStreaming::importReadsAnyLayout()
{
    QFETCH(QString, layout);
    QFETCH(QString, from);
    // "-" as the target sends the export to standard output, captured as exported.out.
    const CliResult exported = RunCli({"--library", mSource, "export", "-"});
    QCOMPARE(exported.exitCode, 0);
    QByteArray input = exported.out;
    if (layout == "indented") {
        input = QJsonDocument::fromJson(exported.out).toJson(QJsonDocument::Indented);
        // More than 100 line breaks shows the indented form really spreads over many lines.
        QVERIFY(input.count('\n') > 100);
    } else if (layout == "reordered") {
        const QJsonArray templates = QJsonDocument::fromJson(exported.out).object().value("templates").toArray();
        // Rebuilds the document with the template list first and the other members after it; the
        // notes hold a string containing "]}", so a reader that matched brackets without reading
        // strings would end the list early.
        input = "{\n  \"templates\" : " + QJsonDocument(templates).toJson(QJsonDocument::Indented)
            + R"(, "notes": {"made": ["by hand", "]}"]}, "version": 1, "format": "tessary-templates"})";
    }
    const QString file = mDir->filePath("in.json");
    probe::WriteBytes(file, input);

    const QString copy = mDir->filePath("copy.mdb");
    QCOMPARE(RunCli({"--library", copy, "create"}).exitCode, 0);
    // For a pipe, the bytes go to the process's standard input and the import reads /dev/stdin;
    // otherwise it reads the written file.
    const CliResult imported = from == "pipe" ? RunCli({"--library", copy, "import", "/dev/stdin"}, input)
                                              : RunCli({"--library", copy, "import", file});
    QCOMPARE(imported.err, QByteArray());
    QCOMPARE(imported.exitCode, 0);
    // The imported library must hold the same stored rows as the one exported.
    QCOMPARE(StoredRows(copy), StoredRows(mSource));
}

void TestCliStreaming::jsonFormsAgreeWithShow()
{
    const auto entries = [&](const QStringList& command) {
        const CliResult result = RunCli(QStringList{"--library", mSource} + command);
        return QJsonDocument::fromJson(result.out).array();
    };
    const QJsonArray all = entries({"list", "--json"});
    // One list entry for each fixture text.
    QCOMPARE(all.size(), qsizetype(EveryKindOfText().size()));
    for (const QJsonValue& entry : all) {
        const QString number = QString::number(entry["number"].toInteger());
        // "--" makes the number a plain argument, never an option.
        const CliResult shown = RunCli({"--library", mSource, "show", "--json", "--", number});
        const QJsonObject one = QJsonDocument::fromJson(shown.out).object();
        QCOMPARE(entry["revision"], one["revision"]);
        QCOMPARE(entry["description"], one["description"]);
    }
    // The JSON search finds what the plain search finds, in the same order.
    for (const QString term : {"page", "E", "%", "zzz"}) {
        QByteArray numbers;
        for (const QJsonValue& entry : entries({"search", "--description", term, "--json"}))
            numbers += QByteArray::number(entry["number"].toInteger()) + '\n';
        QByteArray plain;
        // Each plain line's number is its text before the first tab; a line with no tab counts
        // whole, since left(-1) returns the entire line.
        for (const QByteArray& line : RunCli({"--library", mSource, "search", "--description", term}).out.split('\n'))
            if (!line.isEmpty())
                plain += line.left(line.indexOf('\t')) + '\n';
        QCOMPARE(numbers, plain);
    }
    // A search by number 8 finds exactly one entry.
    QCOMPARE(entries({"search", "--number", "8", "--json"}).size(), qsizetype(1));
}

void TestCliStreaming::exportTouchesNothingWhenTheLibraryCannotBeRead()
{
    // The targets are looked at only once the library is open and being read.
    probe::WriteBytes(mDir->filePath("notes.txt"), "not a library");
    // The folder listing before any export, to prove none of the attempts adds a file, folder or
    // journal.
    const QStringList before = probe::Entries(mDir->path());
    // A library that does not exist and a file that is not one.
    for (const QString& library : {mDir->filePath("none.mdb"), mDir->filePath("notes.txt")}) {
        for (const QStringList& target :
             {QStringList{mDir->filePath("all.json")}, QStringList{"--format", "folder", mDir->filePath("site")}}) {
            const CliResult result = RunCli(QStringList{"--library", library, "export"} + target);
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.err.startsWith("tessary-cli: Cannot open the template library"), result.err.constData());
            // Checked after each of the four tries, so even a missing library file must not be
            // created.
            QCOMPARE(probe::Entries(mDir->path()), before);
        }
    }
}

// QCoreApplication only: these tests run the command-line program and need no widgets.
QTEST_GUILESS_MAIN(TestCliStreaming)
#include "tst_clistreaming.moc"
