#include "FileBatch.h"

#include "Failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

FileBatch::FileBatch(QString folder, mode_t mode, QString cannot)
    : mFolder(std::move(folder))
    , mMode(mode)
    , mCannot(std::move(cannot))
{
    mFolderFd = ::open(QFile::encodeName(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mFolderFd < 0)
        throw Failure(mCannot
                      + QStringLiteral("the folder %1 cannot be opened (%2).")
                            .arg(QFileInfo(mFolder).absoluteFilePath(), SystemError(errno)));
}

FileBatch::~FileBatch()
{
    mFiles.clear();
    if (mFolderFd >= 0)
        ::close(mFolderFd);
}

void FileBatch::Fail(const QString& why)
{
    mFiles.clear(); // every temporary file goes
    throw Failure(mCannot + why + QLatin1Char('.'));
}

void FileBatch::Add(const QString& name, QByteArrayView bytes)
{
    auto file = std::make_unique<SafeFile>(QDir(mFolder).filePath(name), mMode, mCannot);
    file->Write(bytes);
    mFiles.push_back(std::move(file));
    mNames << name;
}

void FileBatch::Flush()
{
    if (mFiles.empty())
        return;
    int result;
    do
        result = SafeFile::Calls().syncfs(mFolderFd);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    switch (errno) {
    case ENOSPC: Fail(QStringLiteral("the disk is full"));
    case EDQUOT: Fail(QStringLiteral("the disk is full (the disk quota is used up)"));
    case EIO: Fail(QStringLiteral("the files could not be written (input/output error)"));
    default: Fail(QStringLiteral("the files could not be written (%1)").arg(SystemError(errno)));
    }
}

void FileBatch::Place()
{
    for (auto& file : mFiles) {
        file->Place();
        file.reset();
    }
    mFiles.clear();
}

void FileBatch::FlushFolder() { SafeFile::FlushFolder(mFolder, mCannot); }
