/*
 * Finds and starts a calculator for the user. FindCalculator tries each known program name in
 * preference order against the absolute folders of a PATH value, and falls back to the first
 * visible desktop application in the Calculator category. Run launches the choice detached, either
 * as a program started in the home folder or through its desktop entry. When nothing is found, or
 * the launch fails, Run shows a message and returns 1. InstallAdvice builds that message, picking
 * kcalc under KDE and gnome-calculator otherwise, and giving the command of the first package tool
 * it finds.
 */
#include "tools/calc/Calculator.h"

#include "ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#undef signals // GLib uses the word
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace calc {

namespace {

const QString Title = QStringLiteral("Calculator");

// The first executable file of that name in searchPath's folders, or empty.
QString FindProgram(const QString& name, const QString& searchPath)
{
    // Empty entries are dropped, so "/usr/bin::/bin" gives two folders.
    for (const QString& folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isRelativePath(folder)) // never a program from wherever Calc was started
            continue;
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile() && file.isExecutable())
            return file.absoluteFilePath();
    }
    return {};
}

// Entries hidden from menus, or with no categories, never count.
bool IsCalculatorEntry(GAppInfo* app)
{
    if (!G_IS_DESKTOP_APP_INFO(app) || !g_app_info_should_show(app))
        return false;
    const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app));
    if (!categories)
        return false;
    // Categories are separated by semicolons, so "Utility;Calculator;" splits into Utility,
    // Calculator and an empty item. Only an exact "Calculator" matches.
    g_auto(GStrv) each = g_strsplit(categories, ";", -1);
    return g_strv_contains(each, "Calculator");
}

QString FindCalculatorEntry()
{
    // The list and its entries are freed on return, after the id has been copied into a QString.
    g_autolist(GAppInfo) all = g_app_info_get_all();
    for (GList* l = all; l; l = l->next) {
        auto* app = G_APP_INFO(l->data);
        if (IsCalculatorEntry(app))
            return QString::fromUtf8(g_app_info_get_id(app));
    }
    return {};
}

// Starts the desktop entry; an empty text, or why it failed.
QString LaunchEntry(const QString& desktopId)
{
    g_autoptr(GDesktopAppInfo) app = g_desktop_app_info_new(desktopId.toUtf8().constData());
    if (!app)
        return QStringLiteral("the desktop entry %1 cannot be read").arg(desktopId);
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, &error))
        return {};
    return error ? QString::fromUtf8(error->message) : QStringLiteral("it did not start");
}

QString LaunchProgram(const QString& program)
{
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QDir::homePath());
    // Detached: the calculator outlives Calc, which exits right after.
    if (process.startDetached())
        return {};
    return process.errorString();
}

} // namespace

const QStringList& KnownCalculators()
{
    static const QStringList names = {
        QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),     QStringLiteral("qalculate-gtk"),
        QStringLiteral("galculator"),       QStringLiteral("mate-calc"), QStringLiteral("xcalc"),
    };
    return names;
}

Choice FindCalculator(const QString& searchPath)
{
    // Names are the outer loop, so preference beats PATH order. kcalc in the first folder loses to
    // gnome-calculator in the last.
    for (const QString& name : KnownCalculators()) {
        const QString program = FindProgram(name, searchPath);
        if (!program.isEmpty())
            return {program, {}};
    }
    return {{}, FindCalculatorEntry()};
}

QString InstallAdvice(const QString& searchPath, const QString& desktop)
{
    // XDG_CURRENT_DESKTOP can list several desktops, as in "ubuntu:GNOME". Only an exact "KDE"
    // item picks kcalc.
    const QString package = desktop.split(QLatin1Char(':')).contains(QStringLiteral("KDE"))
        ? QStringLiteral("kcalc")
        : QStringLiteral("gnome-calculator");
    struct Tool {
        const char* program;
        const char* command;
    };
    static const Tool tools[] = {
        {"apt", "sudo apt install %1"},
        {"dnf", "sudo dnf install %1"},
        {"zypper", "sudo zypper install %1"},
        {"pacman", "sudo pacman -S %1"},
    };
    QString how = QStringLiteral("Install %1 with your system's software manager.").arg(package);
    // Tools are tried in list order, and the first one found on the path gives the command.
    for (const Tool& t : tools) {
        if (!FindProgram(QString::fromLatin1(t.program), searchPath).isEmpty()) {
            how = QStringLiteral("To install one, run this command in a terminal:\n\n    %1")
                      .arg(QString::fromLatin1(t.command).arg(package));
            break;
        }
    }
    // The multi-argument arg fills %1 and %2 in one pass, so a '%' inside how is not substituted
    // again.
    return QStringLiteral(
               "No calculator is installed.\n\n%1\n\nThe Calculator button starts the first of these it finds:\n\n    %2")
        .arg(how, KnownCalculators().join(QStringLiteral(", ")));
}

int Run()
{
    const QString searchPath = qEnvironmentVariable("PATH");
    const Choice choice = FindCalculator(searchPath);
    if (!choice.Found()) {
        ui::MessageBox::Exclaim(nullptr, InstallAdvice(searchPath, qEnvironmentVariable("XDG_CURRENT_DESKTOP")), Title);
        return 1;
    }
    // Used only in the failure message: the program path, or else the desktop id.
    const QString name = choice.program.isEmpty() ? choice.desktopId : choice.program;
    const QString failure = choice.program.isEmpty() ? LaunchEntry(choice.desktopId) : LaunchProgram(choice.program);
    if (failure.isEmpty())
        return 0;
    ui::MessageBox::Exclaim(nullptr, QStringLiteral("Cannot start the calculator %1: %2").arg(name, failure), Title);
    return 1;
}

} // namespace calc
