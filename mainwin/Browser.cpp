#include "mainwin/Browser.h"

#include "ui/MessageBox.h"

#include <QFileInfo>
#include <QUrl>

#undef signals // GLib uses the word
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace Browser {

namespace {

struct Target {
    QByteArray uri;
    QByteArray scheme; // whose handler is the browser: the address's own, https for a file
    bool localFile = false;
};

Target ParseTarget(const QString& text)
{
    const QUrl url(text);
    if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile())
        return {url.toEncoded(), url.scheme().toLower().toLatin1(), false};
    const QString path = url.isLocalFile() ? url.toLocalFile() : QFileInfo(text).absoluteFilePath();
    return {QUrl::fromLocalFile(path).toEncoded(), QByteArrayLiteral("https"), true};
}

bool IsWebBrowser(GAppInfo* app)
{
    if (!G_IS_DESKTOP_APP_INFO(app))
        return false;
    const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app));
    if (!categories)
        return false;
    g_auto(GStrv) each = g_strsplit(categories, ";", -1);
    return g_strv_contains(each, "WebBrowser");
}

// The program to open the target with, or null; the caller owns it.
GAppInfo* ChooseProgram(const Target& target)
{
    // The scheme's handler: what the desktop's settings call the web browser.
    if (GAppInfo* handler = g_app_info_get_default_for_uri_scheme(target.scheme.constData()))
        return handler;
    // A web browser among the programs for web pages, the default one first.
    // Other programs for text/html (editors, mostly) are passed over here.
    g_autolist(GAppInfo) forHtml = g_app_info_get_all_for_type("text/html");
    for (GList* l = forHtml; l; l = l->next) {
        if (IsWebBrowser(G_APP_INFO(l->data)))
            return G_APP_INFO(g_object_ref(l->data));
    }
    // A page on disk can still be shown by whatever opens web pages there.
    if (target.localFile)
        return g_app_info_get_default_for_type("text/html", FALSE);
    return nullptr;
}

} // namespace

Result Open(const QString& target)
{
    const Target parsed = ParseTarget(target);
    g_autoptr(GAppInfo) app = ChooseProgram(parsed);
    Result result;
    if (!app)
        return result;
    result.program = QString::fromUtf8(g_app_info_get_id(app));

    GList uris = {const_cast<char*>(parsed.uri.constData()), nullptr, nullptr};
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_uris(app, &uris, nullptr, &error)) {
        result.outcome = Outcome::Opened;
    } else {
        result.outcome = Outcome::OpenFailed;
        result.error = error ? QString::fromUtf8(error->message) : QStringLiteral("the program did not start");
    }
    return result;
}

void OpenTelling(QWidget* parent, const QString& target)
{
    const Result result = Open(target);
    switch (result.outcome) {
    case Outcome::Opened: break;
    case Outcome::NoBrowser:
        ui::MessageBox::Exclaim(parent, QStringLiteral("Could not open your browser!"),
                                QStringLiteral("Browser Not Found..."));
        break;
    case Outcome::OpenFailed:
        qWarning("Cannot open %s with %s: %s", qUtf8Printable(target), qUtf8Printable(result.program),
                 qUtf8Printable(result.error));
        ui::MessageBox::Exclaim(parent, QStringLiteral("Web page fialed to be opened."),
                                QStringLiteral("Website URL Failed..."));
        break;
    }
}

} // namespace Browser
