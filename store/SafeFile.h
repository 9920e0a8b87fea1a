#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

// Every file the programs write goes through here: whole or not at all, and
// only ever as a regular file of our own. The bytes go to a new temporary file
// beside the target (".NAME.tessary-XXXXXX", made exclusively, never through a
// link, with the mode asked for so that the umask applies); every write is
// checked, the file is flushed to the disk and only then renamed over the
// target. A failure removes the temporary file, leaves the target exactly as
// it was and throws a Failure that says what and why.
//
// A target that exists must be a regular file: a link, a FIFO, a device, a
// socket or a folder is refused and never opened. An existing target is never
// opened for writing; it is replaced by the rename.
//
// The temporary file is locked (flock) for as long as it is in use, so that
// RemoveLeftovers can tell one that a killed run left from one that a running
// program still writes.
class SafeFile
{
public:
    // The system calls that can fail once the temporary file exists. Tests put
    // their own in to make a write short or fail; the programs never touch them.
    struct Io {
        std::function<ssize_t(int fd, const void* data, size_t size)> write;
        std::function<int(int fd)> fsync;
        std::function<int(int fd)> syncfs; // all of a file system at once, for many files
        std::function<int(const char* from, const char* to)> rename;
    };
    static Io& Calls();
    // The real system calls again.
    static void ResetCalls();

    // What Place does when a file is at the target by then.
    enum class Existing {
        Replace, // a regular file is replaced whole
        Keep, // the file stays and the placing fails ("a file appeared there")
    };

    // Makes the temporary file for target, checked as above. `cannot` begins
    // every message, e.g. "Cannot export to a.json: ".
    SafeFile(const QString& target, mode_t mode, const QString& cannot);
    ~SafeFile(); // removes the temporary file unless it was placed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    const QString& Target() const { return mTarget; }
    // For a writer that opens the file by name itself (the engine's backup).
    const QString& TemporaryPath() const { return mTemporary; }

    // Writes all of bytes: short writes are continued, interrupted ones retried.
    void Write(QByteArrayView bytes);
    // Puts what was written on the disk.
    void Flush();
    // Renames the temporary file to the target. The folder is not flushed:
    // Commit does that, or FlushFolder once for many files.
    void Place(Existing existing = Existing::Replace);
    // Flush, Place and FlushFolder: everything for one file.
    void Commit(Existing existing = Existing::Replace);
    // Closes the temporary file and hands it over: the caller places or
    // removes it, and keeps it from cleanups (FileBatch holds its folder).
    void Release();

    // Flushes a folder's entries (the renames in it) to the disk.
    static void FlushFolder(const QString& folder, const QString& cannot);
    // Fails, naming path and why, unless path is free or a regular file.
    static void CheckTarget(const QString& path, const QString& cannot);
    // The bytes of the regular file at path; nothing when no file is there. A
    // link, FIFO, device or socket is refused as by CheckTarget, without
    // waiting and without following it. At most limit bytes when limit >= 0.
    static std::optional<QByteArray> ReadExisting(const QString& path, const QString& cannot, qint64 limit = -1);
    // The read and write bits of a file (st_mode & 0666), for files that are to
    // be as private as it; 0666 when it cannot be read, so that the umask decides.
    static mode_t PermissionsOf(const QString& path);
    // Removes the temporary files of this writer that a killed run left in
    // folder: names of its pattern exactly (only those for target when one is
    // given), regular files owned by this user, that no running program holds
    // locked. Nothing else is ever removed, and nothing at all while a batch of
    // files is being written in the folder (FileBatch). Gives the names removed.
    static QStringList RemoveLeftovers(const QString& folder, const QString& target = {});
    // Whether a name in a folder is one of this writer's temporary files.
    static bool IsTemporaryName(const QByteArray& name);

private:
    [[noreturn]] void Fail(const QString& why);
    void Discard();

    QString mTarget;
    QString mTemporary;
    QString mCannot;
    int mFd = -1;
};
