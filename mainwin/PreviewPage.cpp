#include "mainwin/PreviewPage.h"

#include "store/Engines.h"
#include "store/SafeFile.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace {

constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

bool IsUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

} // namespace

QByteArray PreviewPage(const QByteArray& text)
{
    if (text.startsWith(ByteOrderMark) || !IsUtf8(text))
        return text;
    return ByteOrderMark + text;
}

void WritePreviewFile(const QString& path, const QByteArray& text, const QString& libraryPath)
{
    const QFileInfo target(path);
    SafeFile::RemoveLeftovers(target.absolutePath(), path);
    // All or nothing: a full disk leaves the previous preview, never an empty
    // file. The page may be read by whoever may read the library, no one else.
    // A library on a server has rights of its own, which no file mode says: the page is the user's alone.
    SafeFile file(path, IsServerLocation(libraryPath) ? mode_t(0600) : SafeFile::PermissionsOf(libraryPath),
                  QStringLiteral("Cannot write the preview file %1: ").arg(path));
    file.Write(PreviewPage(text));
    file.Commit();
}
