/*
 * Checks how the viewer picks a Qt platform before the application starts. PreferredPlatform maps
 * a Session of environment values and a command-line flag to a QT_QPA_PLATFORM value, and
 * CurrentSession finds a -platform or --platform flag in argv. ChooseWindowSystem writes the
 * choice into the environment only when none is set, and CanKeepOnTop says which platforms allow a
 * stay-on-top window. ChooseWindowSystem is tested against the real process environment, which the
 * test saves and restores around it.
 */
#include "chartviewer/WindowSystem.h"

#include <QtTest>

using chartviewer::Session;

// Which window system Pigmora asks Qt for, and where it can keep itself on top.
class TestWindowSystem : public QObject
{
    Q_OBJECT

private slots:
    void preferredPlatform_data()
    {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("x11Display");
        QTest::addColumn<QByteArray>("qtPlatform");
        QTest::addColumn<bool>("platformArgument");
        QTest::addColumn<QByteArray>("chosen");

        // A null byte array stands for a variable that is not set; as the expected result it means
        // no platform is preferred.
        const QByteArray none;
        const QByteArray x11First("xcb;wayland");
        // Either the session type or the Wayland socket is enough to count as Wayland, but
        // xcb;wayland is expected only when DISPLAY also names an X server; a platform the user
        // chose, in QT_QPA_PLATFORM or on the command line, yields no preference.
        QTest::newRow("Wayland session with XWayland")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << none << false << x11First;
        QTest::newRow("only the Wayland socket tells")
            << QByteArray("tty") << QByteArray("wayland-0") << QByteArray(":1") << none << false << x11First;
        QTest::newRow("only the session type tells")
            << QByteArray("wayland") << none << QByteArray(":0") << none << false << x11First;
        QTest::newRow("Wayland without an X server")
            << QByteArray("wayland") << QByteArray("wayland-0") << none << none << false << none;
        QTest::newRow("X11 session") << QByteArray("x11") << none << QByteArray(":0") << none << false << none;
        QTest::newRow("no desktop at all") << none << none << none << none << false << none;
        QTest::newRow("the user chose a platform") << QByteArray("wayland") << QByteArray("wayland-0")
                                                   << QByteArray(":0") << QByteArray("wayland") << false << none;
        QTest::newRow("the user chose on the command line")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << none << true << none;
    }

    void preferredPlatform()
    {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, x11Display);
        QFETCH(QByteArray, qtPlatform);
        QFETCH(bool, platformArgument);
        // The aggregate's field order follows the columns: session type, Wayland display, X11
        // display, Qt platform, then the command-line flag.
        const Session s{sessionType, waylandDisplay, x11Display, qtPlatform, platformArgument};
        QTEST(chartviewer::PreferredPlatform(s), "chosen");
    }

    void platformArgument_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("given");
        QTest::newRow("none") << QStringList{"Pigmora"} << false;
        QTest::newRow("-platform") << QStringList{"Pigmora", "-platform", "wayland"} << true;
        QTest::newRow("--platform") << QStringList{"Pigmora", "--platform", "xcb"} << true;
        QTest::newRow("another option") << QStringList{"Pigmora", "-style", "Fusion"} << false;
        // The first element is taken as the program name, so a lone -platform there is not a flag.
        QTest::newRow("the program's own name does not count") << QStringList{"-platform"} << false;
    }

    void platformArgument()
    {
        QFETCH(QStringList, arguments);
        // bytes owns the storage the argv pointers refer to, so it has to stay alive until
        // CurrentSession returns.
        std::vector<QByteArray> bytes;
        for (const QString& a : arguments)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        QTEST(chartviewer::CurrentSession(int(argv.size()), argv.data()).platformArgument, "given");
    }

    // The choice reaches Qt through its own variable, before the application exists.
    void choiceIsHandedToQt()
    {
        // Each variable is saved first; a null result means it was unset, and the loop near the
        // end then unsets it again instead of setting it to empty.
        const QByteArray saved[] = {qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                                    qgetenv("QT_QPA_PLATFORM")};
        char name[] = "Pigmora";
        char* argv[] = {name};
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        qputenv("DISPLAY", ":0");
        qunsetenv("QT_QPA_PLATFORM");
        // With QT_QPA_PLATFORM unset, a Wayland session with an X display should get xcb;wayland
        // written; the second call, made after the variable is set to wayland, must leave it
        // unchanged.
        chartviewer::ChooseWindowSystem(1, argv);
        const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
        qputenv("QT_QPA_PLATFORM", "wayland");
        chartviewer::ChooseWindowSystem(1, argv);
        const QByteArray kept = qgetenv("QT_QPA_PLATFORM");
        const char* names[] = {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"};
        // The environment is restored before any QCOMPARE, since a failing comparison returns from
        // the slot at once and would otherwise leave the changed variables for later tests.
        for (int i = 0; i < 4; ++i)
            saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
        QCOMPARE(chosen, QByteArray("xcb;wayland"));
        QCOMPARE(kept, QByteArray("wayland"));
    }

    void canKeepOnTop_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("can");
        // Only the native Wayland platforms are expected to refuse keeping a window on top; xcb
        // counts as able even when it runs through XWayland.
        QTest::newRow("X11, also through XWayland") << "xcb" << true;
        QTest::newRow("native Wayland") << "wayland" << false;
        QTest::newRow("native Wayland with EGL") << "wayland-egl" << false;
        QTest::newRow("Windows") << "windows" << true;
        QTest::newRow("macOS") << "cocoa" << true;
        QTest::newRow("offscreen") << "offscreen" << true;
    }

    void canKeepOnTop()
    {
        QFETCH(QString, platform);
        QTEST(chartviewer::CanKeepOnTop(platform), "can");
    }
};

QTEST_APPLESS_MAIN(TestWindowSystem)
#include "TestWindowSystem.moc"
