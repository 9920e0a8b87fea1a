/*
 * Reads a folder tree of HTML pages as a source of templates. The constructor walks the tree once,
 * working relative to open folder descriptors and never following a link inside it. It records
 * each page by path, device and inode, and gives a reason for every entry it skips. Both lists are
 * sorted by raw path bytes, so indexes and the order Next hands out pages are stable. Next reopens
 * each page through the same chain of folders and reads it only if it is still the regular file
 * found by the walk. It then builds a template whose description is the page's title, or else its
 * file name.
 */
#include "transfer/FilesTransfer.h"

#include "store/Failure.h"
#include "store/Quotes.h"
#include "transfer/PageText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace filestransfer {

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : mFd(fd)
    {
    }
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    // The source is left at -1, so only one Descriptor ever closes a given descriptor.
    Descriptor(Descriptor&& other) noexcept
        : mFd(std::exchange(other.mFd, -1))
    {
    }
    Descriptor& operator=(Descriptor&&) = delete;
    int Get() const { return mFd; }
    // Closes any descriptor held before taking ownership of fd.
    void Reset(int fd)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }

private:
    int mFd;
};

// memcmp compares unsigned bytes, so the order does not depend on locale, and a prefix sorts
// first. "a.html" comes before "a/b.html" because '.' is below '/'.
bool ByteOrder(const QByteArray& a, const QByteArray& b)
{
    const int order = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    return order != 0 ? order < 0 : a.size() < b.size();
}

// The length check keeps the comparison from starting before the name. "INDEX.HTM" matches ".htm".
bool EndsWithNoCase(const QByteArray& name, const char* suffix)
{
    const qsizetype length = qsizetype(std::strlen(suffix));
    return name.size() >= length && qstrnicmp(name.constData() + name.size() - length, suffix, length) == 0;
}

bool IsPageName(const QByteArray& name) { return EndsWithNoCase(name, ".html") || EndsWithNoCase(name, ".htm"); }

// A file's name without its extension, as a description: the name of a page without a title.
QString NameWithoutExtension(const QByteArray& path)
{
    // "menu.html" gives "menu" to fold. If the part before the dot folds to nothing, the whole
    // name is folded instead.
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    const QString plain = pagetext::Folded(QFile::decodeName(name.left(name.lastIndexOf('.'))));
    return plain.isEmpty() ? pagetext::Folded(QFile::decodeName(name)) : plain;
}

struct Page {
    QByteArray path; // within the folder, in the file system's bytes
    // Device and inode identify the file the walk found; Bytes checks them again before reading.
    dev_t device = 0;
    ino_t inode = 0;
};

class FolderPages final : public Pages
{
public:
    explicit FolderPages(const QString& folder)
        : mFolder(folder)
    {
        const QByteArray native = QFile::encodeName(folder);
        struct stat st {
        };
        // stat follows a link, so the named folder may be reached through one.
        if (::stat(native.constData(), &st) != 0)
            throw Failure(QStringLiteral("%1 cannot be read: %2.").arg(folder, SystemError(errno)));
        if (!S_ISDIR(st.st_mode))
            throw Failure(QStringLiteral("%1 is not a folder.").arg(folder));
        // The folder named is followed even where it is a link; nothing in it ever is.
        mRoot.Reset(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (mRoot.Get() < 0)
            throw Failure(QStringLiteral("The folder %1 cannot be read: %2.").arg(folder, SystemError(errno)));
        // Holds the ids of the folders on the current path down, starting with the root, to spot a
        // folder that leads back up.
        std::vector<std::pair<dev_t, ino_t>> trail{{st.st_dev, st.st_ino}};
        Walk(mRoot.Get(), QByteArray(), trail);
        std::sort(mPages.begin(), mPages.end(), [](const Page& a, const Page& b) { return ByteOrder(a.path, b.path); });
        std::sort(mSkippedPaths.begin(), mSkippedPaths.end(),
                  [](const auto& a, const auto& b) { return ByteOrder(a.first, b.first); });
        // Paths are decoded only after sorting, so the list stays in byte order.
        for (const auto& [path, why] : mSkippedPaths)
            mSkipped.push_back({QFile::decodeName(path), why});
        mSkippedPaths.clear();
    }

    qint64 Count() const override { return qint64(mPages.size()); }
    // Pages from files carry no template number.
    std::optional<qint32> Number(qint64) const override { return std::nullopt; }
    QString Origin(qint64 index) const override { return File(index); }
    const std::vector<Skipped>& SkippedFiles() const override { return mSkipped; }
    QString File(qint64 index) const override { return QFile::decodeName(mPages[size_t(index)].path); }

    IncomingTemplate Next() override
    {
        // Each call takes the next page in sorted order, and there are Count of them.
        const Page& page = mPages[size_t(mTaken++)];
        const QByteArray bytes = Bytes(page);
        const bool utf8 = pagetext::IsUtf8(bytes);
        QString description = pagetext::Title(bytes);
        if (description.isEmpty())
            description = NameWithoutExtension(page.path);
        IncomingTemplate t;
        t.description = {EncodeQuotes(description).toUtf8(), false};
        // Bytes that are not UTF-8 are no text the marker could stand in: they are kept exactly.
        t.text = utf8 ? StoredText{EncodeQuotesInBytes(bytes), false} : StoredText{bytes, true};
        t.origin = QFile::decodeName(page.path);
        return t;
    }

private:
    QString Shown(const QByteArray& path) const { return QDir(mFolder).filePath(QFile::decodeName(path)); }

    void Skip(const QByteArray& path, const QString& why) { mSkippedPaths.emplace_back(path, why); }

    void Walk(int folder, const QByteArray& prefix, std::vector<std::pair<dev_t, ino_t>>& trail)
    {
        // The names first, so that one folder is open at a time on the way down.
        std::vector<QByteArray> names;
        {
            // The descriptor is duplicated because closedir also closes the descriptor fdopendir
            // was given. This leaves the caller's folder open.
            const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
            DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
            if (!dir) {
                const int error = errno;
                if (copy >= 0)
                    ::close(copy);
                throw Failure(QStringLiteral("The folder %1 cannot be read: %2.")
                                  .arg(Shown(prefix.isEmpty() ? QByteArray(".") : prefix), SystemError(error)));
            }
            // errno is cleared before each readdir, so a null result can be told apart as either
            // the end or an error.
            errno = 0;
            while (const dirent* entry = ::readdir(dir)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
                errno = 0;
            }
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                throw Failure(QStringLiteral("The folder %1 cannot be read: %2.")
                                  .arg(Shown(prefix.isEmpty() ? QByteArray(".") : prefix), SystemError(error)));
        }
        for (const QByteArray& name : names) {
            const QByteArray path = prefix + name;
            struct stat st {
            };
            // Not following links means a link is seen as a link here, not as the thing it points
            // to.
            if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) // gone since the folder was read
                    continue;
                throw Failure(QStringLiteral("%1 cannot be looked at: %2.").arg(Shown(path), SystemError(errno)));
            }
            // The order of checks decides the reason given. Links come first, then hidden names; a
            // hidden folder is never entered.
            if (S_ISLNK(st.st_mode)) {
                Skip(path, QStringLiteral("it is a symbolic link; links are not followed"));
            } else if (name.startsWith('.')) {
                Skip(path,
                     S_ISDIR(st.st_mode) ? QStringLiteral("it is a hidden folder; nothing in it was read")
                                         : QStringLiteral("it is a hidden file"));
            } else if (S_ISDIR(st.st_mode)) {
                const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
                // A folder whose id is already on the trail, for example a bind mount of an
                // ancestor, would be walked forever.
                if (std::find(trail.begin(), trail.end(), id) != trail.end()) {
                    Skip(path, QStringLiteral("it leads back to a folder it is in"));
                    continue;
                }
                const Descriptor inner(
                    ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (inner.Get() < 0)
                    throw Failure(
                        QStringLiteral("The folder %1 cannot be read: %2.").arg(Shown(path), SystemError(errno)));
                // The trail gains the folder only for the descent, so it holds the current chain
                // alone.
                trail.push_back(id);
                Walk(inner.Get(), path + '/', trail);
                trail.pop_back();
            } else if (!IsPageName(name)) {
                Skip(path, QStringLiteral("it is not an .html or .htm file"));
            } else if (S_ISFIFO(st.st_mode)) {
                Skip(path, QStringLiteral("it is a FIFO, not a file; it was not read"));
            } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
                Skip(path, QStringLiteral("it is a device, not a file; it was not read"));
            } else if (!S_ISREG(st.st_mode)) {
                Skip(path, QStringLiteral("it is a socket or another special file, not a file; it was not read"));
            } else if (st.st_size == 0) {
                Skip(path, QStringLiteral("it is empty"));
            } else {
                mPages.push_back({path, st.st_dev, st.st_ino});
            }
        }
    }

    // The page's bytes, through the folders the walk went, never a link, and only while it is the file the walk found.
    QByteArray Bytes(const Page& page) const
    {
        const QString changed =
            QStringLiteral("%1 is no longer the file it was when the folder was read").arg(Shown(page.path));
        const QList<QByteArray> parts = page.path.split('/');
        std::vector<Descriptor> folders;
        int at = mRoot.Get();
        folders.reserve(size_t(parts.size()));
        // Every folder on the path is opened again without following links. For "a.html" the loop
        // does not run and at stays the root.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            at = ::openat(at, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (at < 0)
                throw Failure(changed + QStringLiteral(" (%1).").arg(SystemError(errno)));
            // Each folder is kept open until the read is done and closed when folders goes.
            folders.emplace_back(at);
        }
        // Without waiting: a FIFO put in its place is seen as such and never read.
        const Descriptor file(::openat(at, parts.back().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file.Get() < 0) {
            // ENOENT, or ELOOP from a link now standing where the file was, means the entry
            // changed since the walk.
            if (errno == ENOENT || errno == ELOOP)
                throw Failure(changed + QStringLiteral(" (%1).").arg(SystemError(errno)));
            throw Failure(QStringLiteral("%1 cannot be read: %2.").arg(Shown(page.path), SystemError(errno)));
        }
        struct stat st {
        };
        // A file swapped in under the same name has a different device or inode and is refused.
        if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != page.device
            || st.st_ino != page.inode)
            throw Failure(changed + QLatin1Char('.'));
        QByteArray bytes;
        // The size from fstat only reserves space; the loop reads until end of file whatever the
        // size is now.
        bytes.reserve(qsizetype(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0) {
                // A read interrupted by a signal is simply retried.
                if (errno == EINTR)
                    continue;
                throw Failure(QStringLiteral("%1 cannot be read: %2.").arg(Shown(page.path), SystemError(errno)));
            }
            bytes.append(buffer, got);
        }
        if (bytes.isEmpty())
            throw Failure(changed + QStringLiteral(": it is empty now."));
        return bytes;
    }

    QString mFolder;
    Descriptor mRoot;
    std::vector<Page> mPages;
    std::vector<std::pair<QByteArray, QString>> mSkippedPaths; // while walking
    std::vector<Skipped> mSkipped;
    qint64 mTaken = 0;
};

} // namespace

// The constructor does all the walking, so a folder that cannot be read throws a Failure here.
std::unique_ptr<Pages> Read(const QString& folder) { return std::make_unique<FolderPages>(folder); }

} // namespace filestransfer
