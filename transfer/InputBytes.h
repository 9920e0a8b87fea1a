#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// The bytes of an input as one block: a regular file mapped into memory
// (read from the disk as it is walked, and the pages walked past given back,
// so that a file of any size takes little memory), anything else (standard
// input, a pipe) read whole. The block may be changed; the file never is.
class InputBytes
{
public:
    // The file at path (a link is followed); none when it cannot be opened,
    // with the reason in why.
    static std::unique_ptr<InputBytes> File(const QString& path, QString* why);
    // Bytes read already (standard input, a pipe), kept as they are.
    static std::unique_ptr<InputBytes> Whole(QByteArray bytes);

    ~InputBytes();
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;

    char* Data() { return mData; }
    qint64 Size() const { return mSize; }
    // The bytes before offset are not needed again soon: a mapped file gives
    // their pages back (they are read again from the disk when asked for).
    void Release(qint64 offset);

private:
    InputBytes() = default;

    char* mData = nullptr;
    qint64 mSize = 0;
    bool mMapped = false;
    qint64 mReleased = 0;
    QByteArray mRead; // what was read whole
};
