#pragma once

#include <QByteArray>
#include <QString>

// Pigmora and the desktop's window system. A native Wayland window cannot put
// itself above the others, so on a Wayland desktop Pigmora runs as an X11
// window through the desktop's X server (XWayland) when there is one, where
// "Keep on Top of other windows" works.
namespace chartviewer {

// What the session tells about itself, read from its environment and arguments.
struct Session {
    QByteArray sessionType; // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray x11Display; // DISPLAY
    QByteArray qtPlatform; // QT_QPA_PLATFORM, the user's own choice
    bool platformArgument = false; // -platform on the command line, also the user's
};

Session CurrentSession(int argc, char** argv);

// The platform list to ask Qt for, or empty to leave the choice to Qt: X11
// first (with Wayland to fall back on) only on a Wayland session that has an
// X server and where the user has not chosen a platform.
QByteArray PreferredPlatform(const Session& session);

// Run before the application object exists.
void ChooseWindowSystem(int argc, char** argv);

// Whether a window on this Qt platform can keep itself above the others.
bool CanKeepOnTop(const QString& platformName);

// The check box's tooltip where it cannot: the desktop's own window menu does it.
QString KeepOnTopElsewhereTip();

} // namespace chartviewer
