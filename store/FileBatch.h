#pragma once

#include "SafeFile.h"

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
    bool IsEmpty() const { return mFiles.empty(); }
    // The names added, in their order.
    QStringList Names() const { return mNames; }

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

    QString mFolder;
    mode_t mMode;
    QString mCannot;
    // Opened before anything is written: the flush reports every write error since.
    int mFolderFd = -1;
    QStringList mNames;
    std::vector<std::unique_ptr<SafeFile>> mFiles;
};
