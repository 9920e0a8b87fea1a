/*
 * Writes many files of one folder as one unit, each first to a SafeFile temporary, keeping only
 * the target name and temporary name of each, packed in one byte array. Flush syncs the whole file
 * system once through the folder's descriptor, Place then renames each temporary onto its target,
 * and FlushFolder flushes the folder once at the end, so the calls go Add, Flush, Place,
 * FlushFolder. Fail and the destructor remove every temporary not yet placed, and the shared lock
 * taken on the folder lasts as long as its descriptor.
 */
#include "store/FileBatch.h"

#include "store/Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

FileBatch::FileBatch(QString folder, mode_t mode, QString cannot)
    : mFolder(std::move(folder))
    , mNativeFolder(QFile::encodeName(mFolder))
    , mMode(mode)
    , mCannot(std::move(cannot))
{
    // O_DIRECTORY makes the open fail for anything but a folder; this descriptor carries both the
    // shared lock and the syncfs in Flush.
    mFolderFd = ::open(mNativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolderFd < 0)
        throw Failure(mCannot
                      + QStringLiteral("the folder %1 cannot be opened (%2).")
                            .arg(QFileInfo(mFolder).absoluteFilePath(), SystemError(errno)));
    // Shared: several batches may write in one folder; a cleanup waits for none of them and leaves them be.
    int locked;
    // A signal that interrupts the wait for the lock makes it try again.
    do
        locked = ::flock(mFolderFd, LOCK_SH);
    while (locked != 0 && errno == EINTR);
}

FileBatch::~FileBatch()
{
    // Only temporaries from mPlaced on are removed: files already renamed into place stay, and
    // after a complete Place nothing is left to remove.
    Discard(mPlaced);
    if (mFolderFd >= 0)
        ::close(mFolderFd);
}

QByteArray FileBatch::Native(size_t index, int part) const
{
    // mEntries holds each entry's offset in mNames; part 1 steps past the name and its NUL, e.g.
    // "a\0a.tmp\0" at offset 0 gives "a.tmp" at offset 2.
    const char* at = mNames.constData() + mEntries[index];
    if (part == 1)
        at += std::strlen(at) + 1;
    return QByteArray(at);
}

void FileBatch::Discard(size_t from)
{
    for (size_t i = from; i < mEntries.size(); ++i)
        ::unlink((mNativeFolder + '/' + Native(i, 1)).constData());
    // std::min keeps the resize from growing the vector when from is past its end; mNames keeps
    // its bytes, and entries before from stay readable.
    mEntries.resize(std::min(mEntries.size(), from));
}

void FileBatch::Fail(const QString& why)
{
    Discard(mPlaced); // every temporary file goes
    throw Failure(mCannot + why + QLatin1Char('.'));
}

std::unique_ptr<SafeFile> FileBatch::Begin(const QString& name) const
{
    return std::make_unique<SafeFile>(QDir(mFolder).filePath(name), mMode, mCannot);
}

void FileBatch::Add(const QString& name, QByteArrayView bytes)
{
    auto file = Begin(name);
    file->Write(bytes);
    Add(name, std::move(file));
}

void FileBatch::Add(const QString& name, std::unique_ptr<SafeFile> written)
{
    // Only the temporary's file name is kept; the folder is joined to it again whenever it is
    // used.
    const QByteArray temporary = QFile::encodeName(QFileInfo(written->TemporaryPath()).fileName());
    // The offset is taken before appending, so it points at this entry's name.
    mEntries.push_back(quint64(mNames.size()));
    mNames += QFile::encodeName(name) + '\0' + temporary + '\0';
    // From here the batch removes it should anything fail.
    written->Release();
}

QString FileBatch::Name(qint64 index) const { return QFile::decodeName(Native(size_t(index), 0)); }

QStringList FileBatch::Names() const
{
    QStringList names;
    for (size_t i = 0; i < mEntries.size(); ++i)
        names << Name(qint64(i));
    return names;
}

void FileBatch::Flush()
{
    // With nothing written there is nothing to flush, and no syncfs is made.
    if (mEntries.empty())
        return;
    int result;
    do
        result = SafeFile::Calls().syncfs(mFolderFd);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    // Fail never returns, so no case falls through to the next.
    switch (errno) {
    case ENOSPC: Fail(QStringLiteral("the disk is full"));
    case EDQUOT: Fail(QStringLiteral("the disk is full (the disk quota is used up)"));
    case EIO: Fail(QStringLiteral("the files could not be written (input/output error)"));
    default: Fail(QStringLiteral("the files could not be written (%1)").arg(SystemError(errno)));
    }
}

void FileBatch::Place()
{
    // mPlaced grows only after each rename succeeds, so on a failure it is the index of the
    // failing file, and Discard removes that temporary and every later one.
    for (; mPlaced < mEntries.size(); ++mPlaced) {
        const QByteArray target = mNativeFolder + '/' + Native(mPlaced, 0);
        const QByteArray temporary = mNativeFolder + '/' + Native(mPlaced, 1);
        // Once more just before: what was put there since the file was begun is refused as well.
        try {
            SafeFile::CheckTarget(QFile::decodeName(target), mCannot);
        } catch (const Failure&) {
            // Removes the temporaries not yet placed, then rethrows CheckTarget's own message.
            Discard(mPlaced);
            throw;
        }
        // rename replaces the target in one step within the folder, so a reader sees the old file
        // or the new one and nothing between.
        if (SafeFile::Calls().rename(temporary.constData(), target.constData()) != 0)
            Fail(QStringLiteral("the finished file cannot be given its name (%1)").arg(SystemError(errno)));
    }
    // Once every file is placed the batch is empty again, ready for new files, and the destructor
    // removes nothing.
    mEntries.clear();
    mNames.clear();
    mPlaced = 0;
}

void FileBatch::FlushFolder() { SafeFile::FlushFolder(mFolder, mCannot); }
