// A writer or an import that its progress report stops (a window's Cancel) leaves nothing of itself:
// the target, the library and every file beside them stay byte for byte as they were.
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Transfer.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "transfer/FolderTransfer.h"
#include "transfer/JsonTransfer.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTest>

class TestTransferStop : public QObject
{
    Q_OBJECT
private slots:
    void stoppedLeavesEverythingAsItWas_data();
    void stoppedLeavesEverythingAsItWas();
};

namespace {

enum class Work { JsonFile, Folder, Import };

// Every file under dir, hidden ones too, with its bytes; folders as empty entries.
QMap<QString, QByteArray> Tree(const QString& dir)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(dir).relativeFilePath(path);
        tree.insert(name, it.fileInfo().isDir() ? QByteArray("<folder>") : TestLibrary::FileBytes(path));
    }
    return tree;
}

// Stops the work with a Failure once it has got this far.
ProgressReport StopAt(qint64 step)
{
    return [step](qint64 done, qint64) {
        if (done >= step)
            throw Failure(QStringLiteral("Stopped by the user."));
    };
}

} // namespace

void TestTransferStop::stoppedLeavesEverythingAsItWas_data()
{
    QTest::addColumn<int>("work");
    QTest::addColumn<bool>("earlier"); // the target holds an earlier export the work would bring up to date
    QTest::addColumn<int>("stopAt");

    QTest::newRow("json file, new") << int(Work::JsonFile) << false << 1;
    QTest::newRow("json file over an earlier export, at the last template") << int(Work::JsonFile) << true << 6;
    QTest::newRow("folder, made by the export") << int(Work::Folder) << false << 3;
    QTest::newRow("folder with an earlier export, at the last template") << int(Work::Folder) << true << 6;
    QTest::newRow("import, first template") << int(Work::Import) << false << 1;
    QTest::newRow("import, last template") << int(Work::Import) << false << 5;
}

void TestTransferStop::stoppedLeavesEverythingAsItWas()
{
    QFETCH(int, work);
    QFETCH(bool, earlier);
    QFETCH(int, stopAt);

    TestLibrary lib;
    lib.Create({{1, "One", "<p>one</p>"},
                {2, "Two's", "<p>two's</p>"},
                {3, "Three", "<p>three</p>"},
                {4, "Four", "<p>four</p>"},
                {5, "Five", "<p>five</p>"}});
    const QString json = QDir(lib.Dir()).filePath("all.json");
    const QString folder = QDir(lib.Dir()).filePath("templates");
    Library library(lib.Path());
    std::unique_ptr<TemplateSource> source;
    if (earlier || work == int(Work::Import)) {
        jsontransfer::WriteFile(library, json, {});
        foldertransfer::Write(library, folder, {});
        // Files of others beside the export stay too.
        probe::WriteBytes(QDir(folder).filePath("README"), "Our templates\n");
        lib.Insert({{6, "Six", "<p>six</p>"}});
        lib.InsertBulk({{2, "Another two", "<p>2</p>"}}); // a second file 2-2.html
    } else {
        lib.Insert({{6, "Six", "<p>six</p>"}});
    }
    if (work == int(Work::Import))
        source = jsontransfer::ReadFile(json);
    const QMap<QString, QByteArray> before = Tree(lib.Dir());

    try {
        switch (Work(work)) {
        case Work::JsonFile: jsontransfer::WriteFile(library, json, StopAt(stopAt)); break;
        case Work::Folder: foldertransfer::Write(library, folder, StopAt(stopAt)); break;
        case Work::Import: {
            ImportOptions options;
            options.clash = NumberClash::Renumber;
            options.progress = StopAt(stopAt);
            ImportTemplates(library, *source, options);
            break;
        }
        }
        QFAIL("the work went on past its stop");
    } catch (const Failure& f) {
        QCOMPARE(f.Message(), QStringLiteral("Stopped by the user."));
    }
    source.reset();
    QCOMPARE(Tree(lib.Dir()), before);
}

QTEST_GUILESS_MAIN(TestTransferStop)
#include "tst_transferstop.moc"
