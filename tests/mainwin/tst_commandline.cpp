/*
 * Tests the command line in two ways. In-process, CommandLine::Parse runs from a temporary current
 * folder, and its action, resolved library path and message are compared with a data table. Out of
 * process, the built program is started to check what it prints and its exit code. Window tests go
 * through Main with a named library and check that the window, its commands and the recent list
 * use that file, and that a missing file is offered for making. Each test gets a fresh library and
 * an empty settings file in init. Message boxes answer by themselves, and SetNextAnswer picks the
 * reply where it matters.
 */
#include "mainwin/CommandLine.h"
#include "mainwin/FTessary.h"
#include "mainwin/RecentLibraries.h"
#include "mainwin/Start.h"
#include "store/LibraryFile.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// exitCode stays -1 when the program did not end normally in time, so a test expecting 0 fails
// instead of reading partial output.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The real program, without a display: nothing it prints may need one.
Run RunTessary(const QStringList& arguments)
{
    QProcess process;
    // With every display variable removed, anything that needs a window system fails to start. A
    // zero exit code and an empty standard error therefore show that help and version are printed
    // before a display is needed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSARY_PROGRAM), arguments);
    Run run;
    // The wait is up to 60 seconds. After a timeout or a crash the process is killed and waited
    // for again, so it has ended before QProcess goes away, and the default Run with exit code -1
    // is returned.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // Both streams are read only after the process has finished, so each holds everything it
    // printed.
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

// What Tessary's command line asks for, and the library it opens.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    // From here on every message box answers by itself, so no box blocks a test waiting for a
    // click.
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init()
    {
        mLib = FreshLibrary();
        // The settings stay in the test's program folder.
        QFile conf(mLib->Dir() + QStringLiteral("/Tessary.conf"));
        // Opening for writing creates the file empty; the test stops here if the program folder
        // cannot be written.
        QVERIFY(conf.open(QIODevice::WriteOnly));
    }
    // The library is destroyed after each test, so the next init starts from a fresh one.
    void cleanup() { mLib.reset(); }

    void parse_data();
    void parse();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void wrongCommandLineEndsWithoutWindow();
    void namedLibraryIsOpened();
    void missingNamedLibraryIsOfferedForMaking();

private:
    std::unique_ptr<TestLibrary> mLib;
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("library"); // relative to the current folder; "" for the default
    QTest::addColumn<QString>("said"); // part of the message for a refusal

    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << ""
                             << "";
    QTest::newRow("a file") << QStringList{"lib.mdb"} << int(A::Run) << "lib.mdb"
                            << "";
    // The parser cleans the path: sub/.. cancels out, leaving <folder>/other/x.mdb, which parse
    // compares after QDir::cleanPath.
    QTest::newRow("a file in a folder") << QStringList{"sub/../other/x.mdb"} << int(A::Run) << "other/x.mdb"
                                        << "";
    QTest::newRow("an absolute path") << QStringList{"/srv/t/lib.mdb"} << int(A::Run) << "/srv/t/lib.mdb"
                                      << "";
    QTest::newRow("--library") << QStringList{"--library", "a.mdb"} << int(A::Run) << "a.mdb"
                               << "";
    QTest::newRow("--library=") << QStringList{"--library=a b.mdb"} << int(A::Run) << "a b.mdb"
                                << "";
    // After -- an argument starting with a dash is taken as a file name.
    QTest::newRow("a file named like an option") << QStringList{"--", "-x.mdb"} << int(A::Run) << "-x.mdb"
                                                 << "";
    QTest::newRow("--help") << QStringList{"--help"} << int(A::Help) << ""
                            << "";
    QTest::newRow("-h after a file") << QStringList{"lib.mdb", "-h"} << int(A::Help) << ""
                                     << "";
    // --help is obeyed even after an option that would otherwise be refused.
    QTest::newRow("--help wins over a wrong option") << QStringList{"--bogus", "--help"} << int(A::Help) << ""
                                                     << "";
    QTest::newRow("--version") << QStringList{"--version"} << int(A::Version) << ""
                               << "";
    // After -- even --help is a file name, so the program runs on a library called --help.
    QTest::newRow("--help after --") << QStringList{"--", "--help"} << int(A::Run) << "--help"
                                     << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << int(A::Refused) << ""
                                    << "unknown option --bogus";
    QTest::newRow("--library alone") << QStringList{"--library"} << int(A::Refused) << ""
                                     << "--library needs";
    // A bare file and --library together are refused, and the message names both files.
    QTest::newRow("two libraries") << QStringList{"a.mdb", "--library", "b.mdb"} << int(A::Refused) << ""
                                   << "a.mdb and b.mdb";
    QTest::newRow("an empty name") << QStringList{""} << int(A::Refused) << ""
                                   << "empty";
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, library);
    QFETCH(QString, said);
    // The current folder is switched and restored before any QCOMPARE can return early, so a
    // failure never leaves the process inside the temporary folder that is deleted at the end.
    const QDir was = QDir::current();
    QTemporaryDir folder;
    QVERIFY(QDir::setCurrent(folder.path()));
    // The program name is put first, as argv[0] would be.
    const CommandLine line = CommandLine::Parse(QStringList{QStringLiteral("Tessary")} + arguments);
    QDir::setCurrent(was.path());
    QCOMPARE(int(line.action), action);
    // An empty column means a null QString. Otherwise the name is joined to the temporary folder
    // and cleaned. An absolute name such as /srv/t/lib.mdb stays as it is, because QDir::filePath
    // returns absolute paths unchanged.
    QCOMPARE(line.library, library.isEmpty() ? QString() : QDir::cleanPath(QDir(folder.path()).filePath(library)));
    // An empty said column requires no message at all; otherwise it need only be part of the
    // message, which is printed when the check fails.
    QVERIFY2(said.isEmpty() ? line.message.isEmpty() : line.message.contains(said), qPrintable(line.message));
}

void TestCommandLine::helpAndVersionNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: Tessary [FILE]";
    QTest::newRow("-h") << QStringList{"-h"} << "--library FILE";
    QTest::newRow("--version") << QStringList{"--version"} << "Tessary 1.0\n";
    // -platform xcb is a Qt option; --version must still print and exit 0 with no display.
    QTest::newRow("--version beside a window system's option")
        << QStringList{"-platform", "xcb", "--version"} << "Tessary 1.0\n";
}

void TestCommandLine::helpAndVersionNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    const Run run = RunTessary(arguments);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(printed.toUtf8()), run.out.constData());
    // Standard error must stay empty, so not even a warning about the missing display may appear.
    QCOMPARE(run.err, QByteArray());
}

void TestCommandLine::wrongCommandLineEndsWithoutWindow()
{
    // Refused before the library is looked at: exit code 2 and what is wrong, on standard error.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unlike RunTessary, this run keeps a usable platform, so exit code 2 comes from the refusal
    // and not from a failure to reach a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TESSARY_PROGRAM), {QStringLiteral("a.mdb"), QStringLiteral("b.mdb")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 2);
    const QByteArray err = process.readAllStandardError();
    // The message must say what is wrong and point to --help.
    QVERIFY2(err.contains("one library at a time") && err.contains("--help"), err.constData());
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void TestCommandLine::namedLibraryIsOpened()
{
    // The library beside the program gets one template. Its bytes are kept at 180 to prove later
    // that nothing touched it.
    mLib->Create({{1, "beside the program", "a"}});
    QTemporaryDir elsewhere;
    const QString named = elsewhere.filePath(QStringLiteral("team.mdb"));
    CreateLibrary(named);
    TestLibrary::InsertBulk(named, {{7, "seven", "<p>7</p>"}, {8, "eight", "<p>8</p>"}});
    const QByteArray besideBytes = probe::Bytes(mLib->Path());

    // Main is given the path as if it came from the command line; it returns no window when it
    // gives up.
    const auto w = Main(named);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    MainControls c(w.get());
    QCOMPARE(w->LibraryLocation(), named);
    // Three rows are the header row plus the two templates.
    QCOMPARE(c.grid->Rows(), 3);
    QCOMPARE(c.Shown(), QStringLiteral("7|seven"));
    // The caption stays; the path is where a user looks for it.
    QCOMPARE(w->windowTitle(), QStringLiteral("Brevola"));
    QVERIFY(c.grid->horizontalHeader()->toolTip().contains(named));
    QVERIFY(w->accessibleDescription().contains(named));
    // Its dialogs and commands work on it, not on the library beside the program.
    ShortPostWriteWait(w.get());
    // The automatic answer confirms the question, so the selected template 7 is removed from the
    // named file, leaving one row.
    Trigger(w.get(), FTessary::Command::Delete);
    QCOMPARE(probe::Rows(named).size(), 1);
    QCOMPARE(probe::Bytes(mLib->Path()), besideBytes);
    // A library named on the command line is offered again later.
    QCOMPARE(RecentLibraries::List(), QStringList{named});
}

void TestCommandLine::missingNamedLibraryIsOfferedForMaking()
{
    QTemporaryDir elsewhere;
    const QString named = elsewhere.filePath(QStringLiteral("new.mdb"));
    // Answering No leaves Main without a window and creates no file, and the question it asked
    // names the path.
    ui::MessageBox::SetNextAnswer(ui::MessageBox::No);
    QVERIFY(!Main(named));
    QVERIFY(!QFile::exists(named));
    QVERIFY(LastSaid().contains(named));

    // Answering Yes creates the library at the named path; it must pass SQLite's integrity check.
    ui::MessageBox::SetNextAnswer(ui::MessageBox::Yes);
    const auto w = Main(named);
    QVERIFY(w);
    QCOMPARE(probe::IntegrityCheck(named), QStringLiteral("ok"));
    QCOMPARE(w->LibraryLocation(), named);
    // This test never calls Create on mLib, so its file must still be absent.
    QVERIFY(!QFile::exists(mLib->Path())); // nothing made beside the program
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
