// The one way files are written: whole or not at all, only ever as a regular
// file of our own, as private as asked, and what a killed writer left cleaned up.
#include "store/Failure.h"
#include "store/FileBatch.h"
#include "store/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every failure message in these tests must begin with this prefix.
const QString Cannot = QStringLiteral("Cannot save the page: ");

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be read gives "(missing)", so a comparison fails with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList Entries(const QString& folder)
{
    // Hidden entries are included, so a temporary dot-file left behind is counted, and names are
    // sorted so lists compare in a fixed order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t ModeOf(const QString& path)
{
    struct stat st {
    };
    // lstat does not follow symbolic links. Only the permission bits are kept, and 0 means there
    // is no such entry.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A fault put into the writer's system calls, undone when it goes.
struct Faults {
    // Counted over all write calls, including the interrupted ones, and 0 never fails a call.
    int failWrite = 0; // this write call fails (1 is the first)
    int writeError = 0;
    qsizetype shortTo = 0; // no write takes more than this many bytes
    int interrupted = 0; // the first calls of each kind are interrupted
    // Applies to both fsync and syncfs.
    int fsyncError = 0; // every flush fails so
    int renameError = 0;
    // How many times each call was made, including the calls that failed.
    int writes = 0, fsyncs = 0, syncs = 0, renames = 0;

    Faults() = default;
    // Not copyable, because the installed functions capture this object's address.
    Faults(const Faults&) = delete;
    void Install()
    {
        // Replaces the functions in SafeFile's shared call table, so every SafeFile and FileBatch
        // after this uses them until the reset.
        SafeFile::Io& io = SafeFile::Calls();
        io.write = [this](int fd, const void* data, size_t size) -> ssize_t {
            ++writes;
            if (writes <= interrupted) {
                errno = EINTR;
                return -1;
            }
            if (writes == failWrite) {
                errno = writeError;
                // With writeError 0 the call returns 0, a write that took no bytes. The "nothing
                // written" row expects that to be reported as a full disk.
                return writeError == 0 ? 0 : -1;
            }
            // Caps each call at shortTo bytes, so the writer has to loop over what remains.
            return ::write(fd, data, shortTo > 0 ? std::min(size, size_t(shortTo)) : size);
        };
        io.fsync = [this](int fd) {
            ++fsyncs;
            if (fsyncs <= interrupted) {
                errno = EINTR;
                return -1;
            }
            if (fsyncError != 0) {
                errno = fsyncError;
                return -1;
            }
            return ::fsync(fd);
        };
        // syncfs is never interrupted, unlike write and fsync.
        io.syncfs = [this](int fd) {
            ++syncs;
            if (fsyncError != 0) {
                errno = fsyncError;
                return -1;
            }
            return ::syncfs(fd);
        };
        io.rename = [this](const char* from, const char* to) {
            ++renames;
            if (renameError != 0) {
                errno = renameError;
                return -1;
            }
            return ::rename(from, to);
        };
    }
    ~Faults() { SafeFile::ResetCalls(); }
};

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // Resets the call table after every test, even one that stopped at a failed check before the
    // Faults destructor ran.
    void cleanup() { SafeFile::ResetCalls(); }

    void faultsLeaveTheEarlierFile_data();
    void faultsLeaveTheEarlierFile();
    void earlierFileIsReplacedWhole();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void newFileHasTheModeAsked_data();
    void newFileHasTheModeAsked();
    void fileThatAppearedIsKept();
    void leftoversOfKilledWritersGo_data();
    void leftoversOfKilledWritersGo();
    void leftoverHeldByAnotherProcessStays();
    void batchIsAllOrNothing_data();
    void batchIsAllOrNothing();
    void batchFlushesOnceAtTheEnd();
    void batchHoldsNoFileOpen();
    void batchFilesAreNoLeftoversWhileItLives();

private:
    std::unique_ptr<QTemporaryDir> mDir;
    QString mFolder, mTarget;
};

void TestSafeFile::init()
{
    // A fresh temporary folder for each test, with "site" inside it, so some files can be made
    // beside the written folder rather than in it.
    mDir = std::make_unique<QTemporaryDir>();
    mFolder = mDir->filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkdir(mFolder));
    mTarget = mFolder + QStringLiteral("/page.html");
}

void TestSafeFile::faultsLeaveTheEarlierFile_data()
{
    QTest::addColumn<int>("failWrite");
    QTest::addColumn<int>("writeError");
    QTest::addColumn<int>("shortTo");
    QTest::addColumn<int>("interrupted");
    QTest::addColumn<int>("fsyncError");
    QTest::addColumn<int>("renameError");
    QTest::addColumn<QString>("said"); // empty: the new file is in place
    // The page is written in three parts: three write calls when nothing is short.
    QTest::newRow("short writes are continued") << 0 << 0 << 1000 << 0 << 0 << 0 << QString();
    // The first two write calls and the first two fsync calls get EINTR.
    QTest::newRow("interrupted calls are retried") << 0 << 0 << 0 << 2 << 0 << 0 << QString();
    QTest::newRow("disk full") << 2 << ENOSPC << 0 << 0 << 0 << 0 << "the disk is full.";
    // With four calls per part, call 7 is the third call of the second part.
    QTest::newRow("disk full after short writes") << 7 << ENOSPC << 1000 << 0 << 0 << 0 << "the disk is full.";
    QTest::newRow("quota used up") << 1 << EDQUOT << 0 << 0 << 0 << 0
                                   << "the disk is full (the disk quota is used up).";
    QTest::newRow("nothing written") << 2 << 0 << 0 << 0 << 0 << 0 << "the disk is full.";
    QTest::newRow("EIO on the last write")
        << 3 << EIO << 0 << 0 << 0 << 0 << "the file could not be written (input/output error).";
    QTest::newRow("EIO on flush") << 0 << 0 << 0 << 0 << EIO << 0
                                  << "the file could not be written (input/output error).";
    QTest::newRow("file too large") << 3 << EFBIG << 0 << 0 << 0 << 0 << "larger than this system allows.";
    // The errno text follows the fixed wording in brackets.
    QTest::newRow("rename refused") << 0 << 0 << 0 << 0 << 0 << EXDEV
                                    << "the finished file cannot be given its name (Invalid cross-device link).";
}

void TestSafeFile::faultsLeaveTheEarlierFile()
{
    QFETCH(int, failWrite);
    QFETCH(int, writeError);
    QFETCH(int, shortTo);
    QFETCH(int, interrupted);
    QFETCH(int, fsyncError);
    QFETCH(int, renameError);
    QFETCH(QString, said);
    const QByteArray earlier = "<p>the earlier page</p>\n";
    Put(mTarget, earlier);
    const QByteArray part = QByteArray("<p>new</p>\n").repeated(300);

    Faults faults;
    faults.failWrite = failWrite;
    faults.writeError = writeError;
    faults.shortTo = shortTo;
    faults.interrupted = interrupted;
    faults.fsyncError = fsyncError;
    faults.renameError = renameError;
    faults.Install();
    QString message;
    try {
        SafeFile file(mTarget, 0644, Cannot);
        for (int i = 0; i < 3; ++i)
            file.Write(part);
        file.Commit();
    } catch (const Failure& e) {
        message = e.Message();
    }

    if (said.isEmpty()) {
        QCOMPARE(message, QString());
        QCOMPARE(Bytes(mTarget), part.repeated(3));
        // Short writes mean more than one call per part: twelve here.
        if (shortTo > 0)
            QVERIFY(faults.writes > 3);
    } else {
        QVERIFY2(message.startsWith(Cannot) && message.endsWith(said), qPrintable(message));
        QCOMPARE(Bytes(mTarget), earlier);
    }
    // Only the target is left, so the temporary file is gone on success and on every failure.
    QCOMPARE(Entries(mFolder), QStringList{"page.html"});
}

void TestSafeFile::earlierFileIsReplacedWhole()
{
    // A longer earlier file, and a second name for it: the new file is a new
    // file, so nothing of the earlier one remains and its other name keeps it.
    const QByteArray earlier = QByteArray("<p>a much longer earlier page</p>\n").repeated(100);
    Put(mTarget, earlier);
    // The second name is made outside "site", so the folder listing still shows only page.html.
    const QString other = mDir->filePath(QStringLiteral("hard link"));
    QCOMPARE(::link(QFile::encodeName(mTarget).constData(), QFile::encodeName(other).constData()), 0);
    SafeFile file(mTarget, 0644, Cannot);
    file.Write("<p>short</p>");
    file.Commit();
    QCOMPARE(Bytes(mTarget), QByteArray("<p>short</p>"));
    // The hard link still holds the old bytes, so the target now names a different file; the old
    // file was not rewritten in place.
    QCOMPARE(Bytes(other), earlier);
    QCOMPARE(Entries(mFolder), QStringList{"page.html"});
}

void TestSafeFile::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("link to a file elsewhere") << "link"
                                              << "is a symbolic link; Tessary does not write through links.";
    QTest::newRow("link to nothing") << "dangling"
                                     << "is a symbolic link; Tessary does not write through links.";
    QTest::newRow("FIFO") << "fifo"
                          << "is a named pipe (FIFO), not a file; Tessary writes only regular files.";
    QTest::newRow("socket") << "socket"
                            << "is a socket, not a file; Tessary writes only regular files.";
    QTest::newRow("device") << "device"
                            << "is a device, not a file; Tessary writes only regular files.";
    QTest::newRow("folder") << "folder"
                            << "is a folder.";
}

void TestSafeFile::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QByteArray target = QFile::encodeName(mTarget);
    const QString outside = mDir->filePath(QStringLiteral("outside.html"));
    Put(outside, "<p>not ours to write</p>");
    if (kind == QLatin1String("link"))
        QCOMPARE(::symlink(QFile::encodeName(outside).constData(), target.constData()), 0);
    if (kind == QLatin1String("dangling"))
        QCOMPARE(
            ::symlink(QFile::encodeName(mDir->filePath(QStringLiteral("nothing"))).constData(), target.constData()), 0);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(target.constData(), 0644), 0);
    if (kind == QLatin1String("socket"))
        QCOMPARE(::mknod(target.constData(), S_IFSOCK | 0644, 0), 0);
    // The device node is made first, and the test is skipped when mknod fails.
    if (kind == QLatin1String("device") && ::mknod(target.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
        QSKIP("Making a device node needs root.");
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(mTarget));
    struct stat before {
    };
    // The entry's inode and mode before the attempts, to show that none of them changed it.
    QCOMPARE(::lstat(target.constData(), &before), 0);

    // Made, read to compare or placed over: refused at once each way, nothing opened, nothing waited for.
    for (int way = 0; way < 3; ++way) {
        QString message;
        try {
            if (way == 0) {
                SafeFile file(mTarget, 0644, Cannot);
            } else if (way == 1) {
                SafeFile::ReadExisting(mTarget, Cannot);
            } else {
                const QString free = mFolder + QStringLiteral("/free.html");
                SafeFile file(free, 0644, Cannot);
                file.Write("<p>new</p>");
                // Moves the odd entry onto the name that is being written, after the SafeFile was
                // made but before it is committed.
                QCOMPARE(::rename(target.constData(), QFile::encodeName(free).constData()), 0);
                file.Commit(); // what appeared there meanwhile is refused too
            }
        } catch (const Failure& e) {
            message = e.Message();
        }
        QVERIFY2(message.startsWith(Cannot) && message.endsWith(said), qPrintable(message));
        if (way == 2) {
            QVERIFY(message.contains(QStringLiteral("free.html")));
            // Moves the entry back to page.html, so the next round starts as the first one did.
            QCOMPARE(
                ::rename(QFile::encodeName(mFolder + QStringLiteral("/free.html")).constData(), target.constData()), 0);
        } else {
            QVERIFY(message.contains(mTarget));
        }
        struct stat after {
        };
        QCOMPARE(::lstat(target.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(Entries(mFolder), QStringList{"page.html"});
    }
    // The file the link points to was never written through.
    QCOMPARE(Bytes(outside), QByteArray("<p>not ours to write</p>"));
}

void TestSafeFile::newFileHasTheModeAsked_data()
{
    QTest::addColumn<int>("library"); // the library's mode, whose read and write bits are asked for
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("made");
    QTest::newRow("owner only") << 0600 << 022 << 0600;
    QTest::newRow("owner and group") << 0640 << 022 << 0640;
    // Asked 0666, with umask 022 removing group and other write, gives 0644.
    QTest::newRow("everyone, umask 022") << 0666 << 022 << 0644;
    QTest::newRow("everyone, umask 077") << 0666 << 077 << 0600;
    // 0755 masked with 0666 gives 0644, and umask 022 changes nothing further.
    QTest::newRow("execute bits are not asked") << 0755 << 022 << 0644;
}

void TestSafeFile::newFileHasTheModeAsked()
{
    QFETCH(int, library);
    QFETCH(int, umask);
    QFETCH(int, made);
    const QString lib = mDir->filePath(QStringLiteral("Tessary.mdb"));
    Put(lib, "library");
    QCOMPARE(::chmod(QFile::encodeName(lib).constData(), mode_t(library)), 0);
    const mode_t asked = SafeFile::PermissionsOf(lib);
    // PermissionsOf keeps only the read and write bits of the existing file.
    QCOMPARE(int(asked), library & 0666);
    // For a path that does not exist, PermissionsOf gives 0666.
    QCOMPARE(int(SafeFile::PermissionsOf(mDir->filePath(QStringLiteral("none")))), 0666);

    const mode_t old = ::umask(mode_t(umask));
    for (bool earlier : {false, true}) {
        // In the second round an earlier file exists. The file that replaces it gets the asked
        // mode, not the earlier file's mode.
        if (earlier)
            Put(mTarget, "earlier, made with the mode of the time"); // replaced: the new mode counts
        SafeFile file(mTarget, asked, Cannot);
        file.Write("page");
        file.Commit();
        QCOMPARE(int(ModeOf(mTarget)), made);
        // Removed so the first round of the loop and the next data row start without a target.
        QVERIFY(QFile::remove(mTarget));
    }
    ::umask(old);
}

void TestSafeFile::fileThatAppearedIsKept()
{
    SafeFile file(mTarget, 0644, Cannot);
    file.Write("the copy");
    // Another writer creates the target after the SafeFile was made.
    Put(mTarget, "another program's file");
    QString message;
    try {
        // With Keep, an existing target is not replaced: the commit throws, and the other file
        // stays as it is.
        file.Commit(SafeFile::Existing::Keep);
    } catch (const Failure& e) {
        message = e.Message();
    }
    QCOMPARE(message, Cannot + QStringLiteral("a file appeared there while it was written."));
    QCOMPARE(Bytes(mTarget), QByteArray("another program's file"));
    // The temporary file is gone even though the commit was refused.
    QCOMPARE(Entries(mFolder), QStringList{"page.html"});
}

void TestSafeFile::leftoversOfKilledWritersGo_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // file, locked, link, folder, foreign
    QTest::addColumn<bool>("removed");
    // Removed only when it is a regular file of this user, named "." plus some target's name plus
    // ".tessary-" and exactly six letters or digits, and not locked.
    QTest::newRow("left by a killed run") << ".page.html.tessary-a1B2c3"
                                          << "file" << true;
    QTest::newRow("another target's") << ".index.json.tessary-Zz9900"
                                      << "file" << true;
    QTest::newRow("held by a running writer") << ".page.html.tessary-a1B2c3"
                                              << "locked" << false;
    QTest::newRow("a link") << ".page.html.tessary-a1B2c3"
                            << "link" << false;
    QTest::newRow("a folder") << ".page.html.tessary-a1B2c3"
                              << "folder" << false;
    QTest::newRow("another user's") << ".page.html.tessary-a1B2c3"
                                    << "foreign" << false;
    QTest::newRow("five letters") << ".page.html.tessary-a1B2c"
                                  << "file" << false;
    QTest::newRow("seven letters") << ".page.html.tessary-a1B2c3d"
                                   << "file" << false;
    QTest::newRow("not hidden") << "page.html.tessary-a1B2c3"
                                << "file" << false;
    QTest::newRow("no target name") << "..tessary-a1B2c3"
                                    << "file" << false;
    QTest::newRow("other marks") << ".page.html.tessary-a1B2c-"
                                 << "file" << false;
    QTest::newRow("another program's temporary file") << ".page.html.XXa1B2"
                                                      << "file" << false;
    QTest::newRow("an export file") << "12.html"
                                    << "file" << false;
}

void TestSafeFile::leftoversOfKilledWritersGo()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    const QString path = QDir(mFolder).filePath(name);
    const QByteArray encoded = QFile::encodeName(path);
    int holder = -1;
    if (kind == QLatin1String("link")) {
        Put(mDir->filePath(QStringLiteral("elsewhere")), "x");
        QCOMPARE(
            ::symlink(QFile::encodeName(mDir->filePath(QStringLiteral("elsewhere"))).constData(), encoded.constData()),
            0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        Put(path, "partial");
        // 65534 is used here only as an owner different from this user. The test is skipped when
        // chown fails.
        if (kind == QLatin1String("foreign") && ::chown(encoded.constData(), 65534, 65534) != 0)
            QSKIP("Giving a file to another user needs root.");
        if (kind == QLatin1String("locked")) {
            // flock locks belong to an open file description, so RemoveLeftovers's own open cannot
            // take this lock even within this process.
            holder = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
            QCOMPARE(::flock(holder, LOCK_EX), 0);
        }
    }
    // And a live one of this process, which stays whatever else goes.
    SafeFile live(mTarget, 0644, Cannot);
    live.Write("being written");

    const QStringList gone = SafeFile::RemoveLeftovers(mFolder);
    // The returned list holds only the names that were removed.
    QCOMPARE(gone, removed ? QStringList{name} : QStringList());
    // isSymLink covers the link entry itself, which exists is not asked about here.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    QVERIFY(QFileInfo::exists(live.TemporaryPath()));
    live.Commit();
    QCOMPARE(Bytes(mTarget), QByteArray("being written"));
    if (holder >= 0)
        ::close(holder);
    // The link's target outside the folder is left in place, and exists only in the link case.
    QCOMPARE(Entries(mDir->path()).contains(QStringLiteral("elsewhere")), kind == QLatin1String("link"));
}

void TestSafeFile::leftoverHeldByAnotherProcessStays()
{
    const QString held = mFolder + QStringLiteral("/.page.html.tessary-HELD01");
    const QString left = mFolder + QStringLiteral("/.page.html.tessary-LEFT01");
    const QString other = mFolder + QStringLiteral("/.other.html.tessary-LEFT02");
    for (const QString& path : {held, left, other})
        Put(path, "partial");
    // A child holds the lock until the test lets it go, as a running export would.
    int ready[2], release[2];
    QCOMPARE(::pipe(ready), 0);
    QCOMPARE(::pipe(release), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child uses only plain system calls and leaves with _exit, so no Qt or test exit handlers
    // run in the forked copy.
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
        char c = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        ssize_t io = ::write(ready[1], &c, 1);
        io = ::read(release[0], &c, 1);
        ::_exit(io == 1 ? 0 : 1);
    }
    char c = 0;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    QCOMPARE(c, 'y');

    // Only the target's own leftovers when one is named; the held one stays.
    QCOMPARE(SafeFile::RemoveLeftovers(mFolder, mTarget), QStringList{".page.html.tessary-LEFT01"});
    QVERIFY(QFileInfo::exists(held));
    QVERIFY(QFileInfo::exists(other));
    QCOMPARE(::write(release[1], "x", 1), ssize_t(1));
    int status = 0;
    // The child exits with 0 only if its read of the release byte succeeded.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    // Once the process is gone, what it held is a leftover like any other.
    QStringList gone = SafeFile::RemoveLeftovers(mFolder);
    gone.sort();
    QCOMPARE(gone, (QStringList{".other.html.tessary-LEFT02", ".page.html.tessary-HELD01"}));
    QCOMPARE(Entries(mFolder), QStringList());
}

void TestSafeFile::batchIsAllOrNothing_data()
{
    QTest::addColumn<int>("failWrite");
    QTest::addColumn<int>("fsyncError");
    QTest::addColumn<QString>("said");
    // Small files take one write each, so call 3 is the third file's only write.
    QTest::newRow("the third file's write fails") << 3 << 0 << "the disk is full.";
    QTest::newRow("the flush fails") << 0 << EIO << "the files could not be written (input/output error).";
}

void TestSafeFile::batchIsAllOrNothing()
{
    QFETCH(int, failWrite);
    QFETCH(int, fsyncError);
    QFETCH(QString, said);
    const QDir dir(mFolder);
    Put(dir.filePath("1.html"), "earlier 1");
    Put(dir.filePath("3.html"), "earlier 3");
    Put(dir.filePath("README"), "not the export's");
    const QStringList before = Entries(mFolder);

    Faults faults;
    faults.failWrite = failWrite;
    faults.writeError = ENOSPC;
    faults.fsyncError = fsyncError;
    faults.Install();
    QString message;
    try {
        // The order the batch needs: Add writes each file, Flush syncs them, Place renames them,
        // and FlushFolder syncs the folder.
        FileBatch batch(mFolder, 0644, Cannot);
        for (int n = 1; n <= 5; ++n)
            batch.Add(QStringLiteral("%1.html").arg(n), "new " + QByteArray::number(n));
        batch.Flush();
        batch.Place();
        batch.FlushFolder();
    } catch (const Failure& e) {
        message = e.Message();
    }
    QVERIFY2(message.startsWith(Cannot) && message.endsWith(said), qPrintable(message));
    // Nothing was renamed, because a failure while writing or flushing comes before Place.
    QCOMPARE(faults.renames, 0);
    // The earlier files, the unrelated README and no temporary files are all that is left.
    QCOMPARE(Entries(mFolder), before);
    QCOMPARE(Bytes(dir.filePath("1.html")), QByteArray("earlier 1"));
    QCOMPARE(Bytes(dir.filePath("3.html")), QByteArray("earlier 3"));
    QCOMPARE(Bytes(dir.filePath("README")), QByteArray("not the export's"));
}

void TestSafeFile::batchFlushesOnceAtTheEnd()
{
    Faults faults; // counts only
    faults.Install();
    FileBatch batch(mFolder, 0644, Cannot);
    for (int n = 1; n <= 5; ++n)
        batch.Add(QStringLiteral("%1.html").arg(n), "new " + QByteArray::number(n));
    QCOMPARE(batch.Names(), (QStringList{"1.html", "2.html", "3.html", "4.html", "5.html"}));
    // Add writes without syncing.
    QCOMPARE(faults.fsyncs + faults.syncs, 0);
    batch.Flush();
    // Flush syncs the whole file system once, not once per file.
    QCOMPARE(faults.syncs, 1);
    QCOMPARE(faults.renames, 0);
    batch.Place();
    batch.FlushFolder();
    // Every file on the disk before the first is renamed, and the folder once.
    QCOMPARE(faults.renames, 5);
    QCOMPARE(faults.syncs, 1);
    // The single fsync is the folder's, made by FlushFolder.
    QCOMPARE(faults.fsyncs, 1);
    QCOMPARE(Entries(mFolder), (QStringList{"1.html", "2.html", "3.html", "4.html", "5.html"}));
    QCOMPARE(Bytes(mFolder + QStringLiteral("/4.html")), QByteArray("new 4"));
}

void TestSafeFile::batchHoldsNoFileOpen()
{
    // Far more files than the process may have open at once: each is closed once written.
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    // Only 64 descriptors allowed while 500 files are added, so each file must be closed once it
    // is written.
    low.rlim_cur = 64;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    QString message;
    try {
        FileBatch batch(mFolder, 0644, Cannot);
        for (int n = 1; n <= 500; ++n)
            batch.Add(QStringLiteral("%1.html").arg(n), "page " + QByteArray::number(n));
        QCOMPARE(batch.Count(), qint64(500));
        // Name is zero-based: index 499 is the 500th file added.
        QCOMPARE(batch.Name(499), QStringLiteral("500.html"));
        batch.Flush();
        batch.Place();
        batch.FlushFolder();
    } catch (const Failure& e) {
        message = e.Message();
    }
    // The limit is restored before the checks, so the results are compared under the normal limit.
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &before), 0);
    QCOMPARE(message, QString());
    QCOMPARE(Entries(mFolder).size(), qsizetype(500));
    QCOMPARE(Bytes(mFolder + QStringLiteral("/321.html")), QByteArray("page 321"));
}

void TestSafeFile::batchFilesAreNoLeftoversWhileItLives()
{
    {
        FileBatch batch(mFolder, 0644, Cannot);
        for (int n = 1; n <= 3; ++n)
            batch.Add(QStringLiteral("%1.html").arg(n), "new " + QByteArray::number(n));
        const QStringList written = Entries(mFolder);
        // The three temporary files are already in the folder before anything is placed.
        QCOMPARE(written.size(), qsizetype(3));
        // Closed and unlocked, but their folder is held: another run's cleanup leaves them be.
        QCOMPARE(SafeFile::RemoveLeftovers(mFolder), QStringList());
        QCOMPARE(Entries(mFolder), written);
        batch.Flush();
        batch.Place();
        batch.FlushFolder();
    }
    // After placing, only the final names remain; there are no temporary names.
    QCOMPARE(Entries(mFolder), (QStringList{"1.html", "2.html", "3.html"}));

    // A batch that ends unplaced takes its files with it.
    {
        // Destroyed without Flush or Place, so its one temporary file is removed and the earlier
        // files stay as they were.
        FileBatch batch(mFolder, 0644, Cannot);
        batch.Add(QStringLiteral("4.html"), "four");
    }
    QCOMPARE(Entries(mFolder), (QStringList{"1.html", "2.html", "3.html"}));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
