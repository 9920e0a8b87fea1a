/*
 * Reads the session's environment and command line into a Session, decides from it which Qt
 * platforms to ask for, and sets QT_QPA_PLATFORM before the application starts. It also tells
 * whether a platform can keep a window above the others, and gives the tooltip for when it cannot.
 */
#include "chartviewer/WindowSystem.h"

#include <QtGlobal>
#include <cstring>

namespace chartviewer {

Session CurrentSession(int argc, char** argv)
{
    Session s;
    s.sessionType = qgetenv("XDG_SESSION_TYPE");
    s.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    s.x11Display = qgetenv("DISPLAY");
    s.qtPlatform = qgetenv("QT_QPA_PLATFORM");
    // Starts at 1 to skip the program's own name; either spelling of the option counts as the
    // user's choice.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            s.platformArgument = true;
    return s;
}

QByteArray PreferredPlatform(const Session& session)
{
    // Either the session type or a Wayland display marks a Wayland session.
    const bool wayland = session.sessionType == "wayland" || !session.waylandDisplay.isEmpty();
    const bool userChose = !session.qtPlatform.isEmpty() || session.platformArgument;
    // For example, with XDG_SESSION_TYPE=wayland, DISPLAY=:0 and no platform chosen, the result is
    // "xcb;wayland"; with DISPLAY empty it is empty.
    if (!wayland || userChose || session.x11Display.isEmpty())
        return {};
    return QByteArrayLiteral("xcb;wayland");
}

void ChooseWindowSystem(int argc, char** argv)
{
    const QByteArray platform = PreferredPlatform(CurrentSession(argc, argv));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

// Any platform name beginning with "wayland" counts as unable.
bool CanKeepOnTop(const QString& platformName) { return !platformName.startsWith(QLatin1String("wayland")); }

QString KeepOnTopElsewhereTip()
{
    return QStringLiteral("This desktop does not let a program keep its own window on top. "
                          "Use the desktop's window menu instead: right-click the title bar "
                          "(or press Alt+Space) and choose \u201cAlways on Top\u201d "
                          "(\u201cKeep Above Others\u201d on some desktops).");
}

} // namespace chartviewer
