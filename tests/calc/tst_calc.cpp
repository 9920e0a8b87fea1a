/*
 * Tests calculator lookup, install advice and Run in this process, then the built program as a
 * child process. Make writes stub shell scripts that append their own absolute path to
 * started.log, so a test can read which stub ran. Every path lies under one temporary root, and
 * initTestCase points the XDG variables there before any test, so only the test's own desktop
 * entries exist. init clears the record of shown message boxes before each test.
 */
#include "tools/calc/Calculator.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, so HasLine stays false until a stub has
    // written its line.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The newline is the last byte a stub's echo writes, so a true result means a whole path has been
// logged.
bool HasLine(const QString& path) { return ReadAll(path).endsWith('\n'); }

} // namespace

// Calc against stub calculators in temporary folders put on the PATH; the
// machine's own calculators and desktop entries stay out of the test.
class TestCalc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // ShownBoxes then counts only the boxes of the test that follows.
    void init() { ui::MessageBox::ClearShown(); }

    void findsTheFirstKnownCalculator_data();
    void findsTheFirstKnownCalculator();
    void adviceNamesThePackageAndTheCommand_data();
    void adviceNamesThePackageAndTheCommand();
    void withoutCalculatorTheAdviceIsShown();
    void aCalculatorThatCannotStartIsReported();
    void programStartsTheCalculatorAndEnds();
    void programStartsACalculatorOfTheDesktopsMenu();

private:
    // Makes entries under the test's folder: "a/kcalc" an executable stub that
    // logs its start, "a/kcalc=plain" a file that is not executable, "a/kcalc/"
    // a folder, "a/kcalc=broken" an executable whose interpreter is missing.
    void Make(const QStringList& entries);
    QString At(const QString& relative) const { return mRoot.path() + QLatin1Char('/') + relative; }
    QString Log() const { return At(QStringLiteral("started.log")); }
    // The PATH text for folders named relative to the test's folder, "a:b".
    QString SearchPath(const QString& folders) const;
    QProcessEnvironment ProgramEnvironment(const QString& searchPath) const;

    QTemporaryDir mRoot;
};

void TestCalc::initTestCase()
{
    ui::MessageBox::SetAutoAnswer(true);
    // Only xdg/none is created, and it stays empty. The *_DIRS lists therefore name a folder with
    // nothing in it, while xdg/data and xdg/config do not exist.
    QVERIFY(QDir(mRoot.path()).mkpath(QStringLiteral("xdg/none")));
    // No desktop entries but the test's (none, for the calls in this process).
    qputenv("XDG_DATA_HOME", At("xdg/data").toUtf8());
    qputenv("XDG_DATA_DIRS", At("xdg/none").toUtf8());
    qputenv("XDG_CONFIG_HOME", At("xdg/config").toUtf8());
    qputenv("XDG_CONFIG_DIRS", At("xdg/none").toUtf8());
}

void TestCalc::Make(const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(At(entry)));
            continue;
        }
        // An entry without '=' gives an empty kind, which makes an executable stub run by /bin/sh.
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        const QString kind = entry.section(QLatin1Char('='), 1);
        const QString path = At(name);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "broken" names an interpreter that does not exist, so starting that stub fails before it
        // can log anything.
        f.write((kind == QLatin1String("broken") ? "#!/nonexistent/sh\n" : "#!/bin/sh\n")
                + ("echo '" + path + "' >> '" + Log() + "'\n").toUtf8());
        f.close();
        // A "plain" entry keeps the mode it was created with, which has no execute bit. The other
        // kinds become executable for their owner only.
        if (kind != QLatin1String("plain"))
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

QString TestCalc::SearchPath(const QString& folders) const
{
    QStringList parts;
    for (const QString& folder : folders.split(QLatin1Char(':')))
        parts << (folder.isEmpty() || folder.startsWith(QLatin1Char('.')) ? folder : At(folder));
    return parts.join(QLatin1Char(':'));
}

QProcessEnvironment TestCalc::ProgramEnvironment(const QString& searchPath) const
{
    // Starts from this process's environment and replaces PATH. The offscreen platform lets the
    // child run without a display, and the XDG values set in initTestCase are carried over
    // explicitly.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), searchPath);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    return env;
}

void TestCalc::findsTheFirstKnownCalculator_data()
{
    QTest::addColumn<QString>("folder"); // a fresh folder under the test's, for this row
    QTest::addColumn<QStringList>("entries"); // relative to that folder
    QTest::addColumn<QString>("searchPath"); // folders relative to it
    QTest::addColumn<QString>("expected"); // relative to it; empty: none

    // The list's order wins over the PATH order: gnome-calculator is found in b, the later folder,
    // while xcalc in a is passed over.
    QTest::newRow("the list's order, not the folder's") << "r1" << QStringList{"a/xcalc", "b/gnome-calculator"} << "a:b"
                                                        << "b/gnome-calculator";
    QTest::newRow("preferred of one folder") << "r2" << QStringList{"a/xcalc", "a/kcalc", "a/galculator"} << "a"
                                             << "a/kcalc";
    QTest::newRow("same name twice: the earlier folder") << "r3" << QStringList{"a/mate-calc", "b/mate-calc"} << "b:a"
                                                         << "b/mate-calc";
    QTest::newRow("not executable is passed over")
        << "r4" << QStringList{"a/gnome-calculator=plain", "a/qalculate-gtk"} << "a"
        << "a/qalculate-gtk";
    QTest::newRow("a folder of that name is passed over")
        << "r5" << QStringList{"a/gnome-calculator/", "a/xcalc"} << "a"
        << "a/xcalc";
    // The stub "gnome-calculator" lies in the row folder itself, which is the current folder
    // during the call. Only the empty or "." entries could reach it, yet a/xcalc is expected.
    QTest::newRow("empty and relative entries are passed over")
        << "r6" << QStringList{"gnome-calculator", "a/xcalc"} << "::.:a:"
        << "a/xcalc";
    QTest::newRow("no calculator") << "r7" << QStringList{"a/calc", "a/bc"} << "a"
                                   << "";
    // An empty search path splits into one empty entry and comes back as "", so FindCalculator is
    // given an empty PATH.
    QTest::newRow("empty PATH") << "r8" << QStringList{} << ""
                                << "";
}

void TestCalc::findsTheFirstKnownCalculator()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, entries);
    QFETCH(QString, searchPath);
    QFETCH(QString, expected);
    QStringList made;
    for (const QString& e : entries)
        made << folder + QLatin1Char('/') + e;
    Make(made);
    QStringList folders;
    for (const QString& f : searchPath.split(QLatin1Char(':')))
        folders << (f.isEmpty() || f == QLatin1String(".") ? f : folder + QLatin1Char('/') + f);
    // A relative entry would find the stub in the current folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(At(folder));
    const calc::Choice choice = calc::FindCalculator(SearchPath(folders.join(QLatin1Char(':'))));
    // The previous folder is restored before any comparison, because a failing QCOMPARE returns at
    // once.
    QDir::setCurrent(previous);
    QCOMPARE(choice.program, expected.isEmpty() ? QString() : At(folder + QLatin1Char('/') + expected));
    // The XDG folders hold no entries, so no desktop application can be chosen.
    QVERIFY(choice.desktopId.isEmpty());
    QCOMPARE(choice.Found(), !expected.isEmpty());
}

void TestCalc::adviceNamesThePackageAndTheCommand_data()
{
    QTest::addColumn<QStringList>("tools"); // package tools on the PATH
    QTest::addColumn<QString>("desktop"); // XDG_CURRENT_DESKTOP
    QTest::addColumn<QString>("advice");

    QTest::newRow("apt") << QStringList{"apt"} << "GNOME"
                         << "sudo apt install gnome-calculator";
    QTest::newRow("apt on KDE") << QStringList{"apt"} << "KDE"
                                << "sudo apt install kcalc";
    QTest::newRow("apt, desktop list") << QStringList{"apt"} << "ubuntu:GNOME"
                                       << "sudo apt install gnome-calculator";
    QTest::newRow("dnf") << QStringList{"dnf"} << ""
                         << "sudo dnf install gnome-calculator";
    QTest::newRow("zypper on KDE") << QStringList{"zypper"} << "KDE"
                                   << "sudo zypper install kcalc";
    QTest::newRow("pacman") << QStringList{"pacman"} << "XFCE"
                            << "sudo pacman -S gnome-calculator";
    QTest::newRow("apt before dnf") << QStringList{"dnf", "apt"} << ""
                                    << "sudo apt install gnome-calculator";
    QTest::newRow("no package tool") << QStringList{} << ""
                                     << "Install gnome-calculator with your system's software manager.";
}

void TestCalc::adviceNamesThePackageAndTheCommand()
{
    QFETCH(QStringList, tools);
    QFETCH(QString, desktop);
    QFETCH(QString, advice);
    // The data tag names the folder: "apt on KDE" becomes "tools-apt-on-KDE", keeping each row's
    // tools apart.
    const QString folder = QStringLiteral("tools-%1").arg(QTest::currentDataTag()).replace(' ', '-');
    QStringList made;
    for (const QString& t : tools)
        made << folder + QLatin1Char('/') + t;
    Make(made);
    // The folder itself is the search path, so only this row's tools are visible.
    const QString text = calc::InstallAdvice(At(folder), desktop);
    QVERIFY2(text.startsWith(QStringLiteral("No calculator is installed.")), qPrintable(text));
    QVERIFY2(text.contains(advice), qPrintable(text));
    // Every row must list all six known calculator names in this order.
    QVERIFY2(text.contains(QStringLiteral("gnome-calculator, kcalc, qalculate-gtk, galculator, mate-calc, xcalc")),
             qPrintable(text));
}

void TestCalc::withoutCalculatorTheAdviceIsShown()
{
    Make({"none/apt"});
    const QByteArray path = qgetenv("PATH");
    // Only apt is on PATH, so no calculator can be found.
    qputenv("PATH", At("none").toUtf8());
    const int code = calc::Run();
    // PATH is restored before the checks for the same reason as the current folder above.
    qputenv("PATH", path);
    QCOMPARE(code, 1);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    const auto shown = ui::MessageBox::ShownBoxes().first();
    QCOMPARE(shown.title, QStringLiteral("Calculator"));
    QVERIFY2(shown.text.contains(QStringLiteral("sudo apt install")), qPrintable(shown.text));
    // No stub was started, so nothing wrote the log.
    QVERIFY(!QFile::exists(Log()));
}

void TestCalc::aCalculatorThatCannotStartIsReported()
{
    Make({"broken/gnome-calculator=broken"});
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", At("broken").toUtf8());
    const int code = calc::Run();
    qputenv("PATH", path);
    QCOMPARE(code, 1);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    const QString text = ui::MessageBox::ShownBoxes().first().text;
    // Only the prefix with the stub's path is checked; the reason after ": " comes from the
    // system.
    QVERIFY2(text.startsWith(QStringLiteral("Cannot start the calculator %1: ").arg(At("broken/gnome-calculator"))),
             qPrintable(text));
}

void TestCalc::programStartsTheCalculatorAndEnds()
{
    // The log is removed first so that only this test's start is read.
    QFile::remove(Log());
    // kcalc is expected over xcalc because of the list's order, as in the "preferred of one
    // folder" row.
    Make({"program/xcalc", "program/kcalc"});
    QProcess calc;
    calc.setProcessEnvironment(ProgramEnvironment(At("program")));
    calc.start(QStringLiteral(CALC_PROGRAM), {});
    QVERIFY(calc.waitForFinished(60000)); // it does not wait for the calculator
    QCOMPARE(calc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(calc.exitCode(), 0);
    // The program ended without waiting, so the stub may log later; the log is polled for up to 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(HasLine(Log()), 30000);
    // trimmed drops the final newline. A second start would leave two lines and fail the
    // comparison.
    QCOMPARE(QString::fromUtf8(ReadAll(Log())).trimmed(), At("program/kcalc"));
}

void TestCalc::programStartsACalculatorOfTheDesktopsMenu()
{
    // None on the PATH, one installed as a desktop application (as Flatpak and
    // Snap install theirs): its entry is in the Calculator category.
    QFile::remove(Log());
    // The stub lies in no PATH folder: nothing-here is never created.
    Make({"menu/stub-calculator"});
    const QString entries = At("menu-xdg/data/applications");
    QVERIFY(QDir().mkpath(entries));
    QFile entry(entries + QStringLiteral("/org.example.Calculator.desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Stub Calculator\nExec=" + At("menu/stub-calculator").toUtf8()
                + "\nCategories=Utility;Calculator;\n");
    entry.close();
    // This entry lacks the Calculator category. Had it been chosen, /bin/false would run and the
    // log would stay empty.
    QFile other(entries + QStringLiteral("/org.example.Editor.desktop"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(
        "[Desktop Entry]\nType=Application\nName=Stub Editor\nExec=/bin/false\nCategories=Utility;TextEditor;\n");
    other.close();

    QProcessEnvironment env = ProgramEnvironment(At("nothing-here"));
    // Only the child sees this data folder; this process keeps the empty one.
    env.insert(QStringLiteral("XDG_DATA_HOME"), At("menu-xdg/data"));
    QProcess calc;
    calc.setProcessEnvironment(env);
    calc.start(QStringLiteral(CALC_PROGRAM), {});
    QVERIFY(calc.waitForFinished(60000));
    QCOMPARE(calc.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(HasLine(Log()), 30000);
    QCOMPARE(QString::fromUtf8(ReadAll(Log())).trimmed(), At("menu/stub-calculator"));
}

QTEST_MAIN(TestCalc)
#include "tst_calc.moc"
