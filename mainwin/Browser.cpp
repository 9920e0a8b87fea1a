#include "Browser.h"

#include <QFileInfo>
#include <QUrl>

#undef signals // GLib uses the word
#include <gio/gio.h>

namespace Browser {

namespace {
QByteArray ToUri(const QString& target)
{
    const QUrl url(target);
    if (url.isValid() && url.scheme().size() > 1) // not a drive letter or a path
        return url.toEncoded();
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()).toEncoded();
}
} // namespace

Result Open(const QString& target, bool openNew)
{
    GAppInfo* app = g_app_info_get_default_for_type("text/html", FALSE);
    if (!app)
        return Result::NoBrowser;

    const QByteArray uri = ToUri(target);
    GError* error = nullptr;
    gboolean ok = FALSE;
    if (openNew) {
        GList* uris = g_list_append(nullptr, const_cast<char*>(uri.constData()));
        ok = g_app_info_launch_uris(app, uris, nullptr, &error);
        g_list_free(uris);
    } else {
        ok = g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error);
    }
    if (error)
        g_error_free(error);
    g_object_unref(app);
    return ok ? Result::Opened : Result::OpenFailed;
}

} // namespace Browser
