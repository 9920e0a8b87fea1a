#pragma once

#include "store/SafeFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>
#include <sys/types.h>
#include <vector>

// Many files of one folder written as one: each goes to its temporary file
// first (SafeFile); then one flush puts them all on the disk, and only then
// are they renamed into place, and the folder is flushed once at the end. A
// failure while writing or flushing leaves every target exactly as it was.
//
// A batch may hold any number of files: each is closed once written, and the
// batch keeps only its name and its temporary name. While it lives it holds
// its folder (a shared lock on it), so that no cleanup of another run takes
// its temporary files for leftovers (SafeFile::RemoveLeftovers).
class FileBatch
{
public:
    // `cannot` begins every message, e.g. "Cannot export into the folder X: ".
    FileBatch(QString folder, mode_t mode, QString cannot);
    ~FileBatch();
    FileBatch(const FileBatch&) = delete;
    FileBatch& operator=(const FileBatch&) = delete;

    // Writes the bytes for folder/name to a temporary file now.
    void Add(const QString& name, QByteArrayView bytes);
    // A file to write in pieces: its temporary file, and then that file for Add.
    std::unique_ptr<SafeFile> Begin(const QString& name) const;
    void Add(const QString& name, std::unique_ptr<SafeFile> written);
    bool IsEmpty() const { return mEntries.empty(); }
    qint64 Count() const { return qint64(mEntries.size()); }
    // The name added at index, and all of them, in their order.
    QString Name(qint64 index) const;
    QStringList Names() const;

    // Puts every file written on the disk, with one flush of the file system
    // that also reports a failed write of any of them.
    void Flush();
    // Renames every file into place, in the order added. When one cannot be
    // placed, those before it are placed already and the rest are removed.
    // The folder is not flushed: FlushFolder does that once for all.
    void Place();
    void FlushFolder();

private:
    [[noreturn]] void Fail(const QString& why);
    // Removes the temporary files from index on.
    void Discard(size_t from);
    QByteArray Native(size_t index, int part) const;

    QString mFolder;
    QByteArray mNativeFolder;
    mode_t mMode;
    QString mCannot;
    // Opened before anything is written: the flush reports every write error since.
    int mFolderFd = -1;
    // Each file's name and temporary name, in the folder's encoding, one after
    // the other ("name\0temporary\0"), and where each file's begin.
    QByteArray mNames;
    std::vector<quint64> mEntries;
    size_t mPlaced = 0;
};
