#include "transfer/InputBytes.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pages are given back in steps of this many bytes, not one by one.
constexpr qint64 ReleaseStep = 8 * 1024 * 1024;

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace

std::unique_ptr<InputBytes> InputBytes::File(const QString& path, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = SystemError(errno);
        return nullptr;
    }
    std::unique_ptr<InputBytes> input(new InputBytes);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0) {
        *why = SystemError(errno);
        ::close(fd);
        return nullptr;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        // Private and writable: a refusal may move bytes about in memory; the file stays as it is.
        void* mapped = ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            ::madvise(mapped, size_t(st.st_size), MADV_SEQUENTIAL);
            input->mData = static_cast<char*>(mapped);
            input->mSize = st.st_size;
            input->mMapped = true;
            ::close(fd);
            return input;
        }
    }
    // A pipe, a device or a file that cannot be mapped: read whole.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *why = SystemError(errno);
            ::close(fd);
            return nullptr;
        }
        input->mRead.append(buffer, got);
    }
    ::close(fd);
    input->mData = input->mRead.data();
    input->mSize = input->mRead.size();
    return input;
}

std::unique_ptr<InputBytes> InputBytes::Whole(QByteArray bytes)
{
    std::unique_ptr<InputBytes> input(new InputBytes);
    input->mRead = std::move(bytes);
    input->mData = input->mRead.data();
    input->mSize = input->mRead.size();
    return input;
}

InputBytes::~InputBytes()
{
    if (mMapped)
        ::munmap(mData, size_t(mSize));
}

void InputBytes::Release(qint64 offset)
{
    // A walk begun anew from the start brings its pages back.
    if (offset < mReleased)
        mReleased = 0;
    if (!mMapped || offset - mReleased < ReleaseStep)
        return;
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 end = offset / page * page;
    ::madvise(mData + mReleased, size_t(end - mReleased), MADV_DONTNEED);
    mReleased = end;
}
