// A second program on the library, for the crash and the two-process tests.
//   churn PATH SEED [KILL]   writes forever; announces each write before it and reports it after it.
//                            KILL > 0: it kills itself right after its KILL-th file step once ready,
//                            so the crash lands at a chosen point of a write; KILL < 0: right after
//                            its -KILL-th write returned, before it reports it
//   insert PATH FIRST COUNT [go]  inserts COUNT templates numbered from FIRST, reporting each as it
//                                 returns; a write refused because another program holds the library
//                                 is reported and tried again. With "go" it says "ready" once loaded
//                                 and waits for a line on stdin, so several writers start together.
//   list PATH                prints number and description of every template
//   text PATH NUMBER TEXT    reads the library and changes the text of the template with that number
//   delete PATH NUMBER       reads the library and deletes the template with that number
//   lock PATH MS             holds an exclusive lock for MS milliseconds (or until stdin closes)
// Every line goes out in one write(2), so a kill never leaves half a report.

#include "store/CTemplates.h"
#include "store/Failure.h"
#include "tests/reliability/WriterTexts.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

// The file steps of a write, counted beneath the store by a shim over the default VFS:
// creating the journal, every write, sync and truncate of the library and its journal,
// and deleting the journal. After the chosen step the process dies at once, as if killed.
namespace crash {

int stepsLeft = 0; // 0: never
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
sqlite3_io_methods methods;

struct File {
    sqlite3_file base;
    sqlite3_file* real; // follows this struct in the same allocation
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int Step(int rc)
{
    if (stepsLeft > 0 && --stepsLeft == 0)
        ::raise(SIGKILL);
    return rc;
}

int Close(sqlite3_file* f)
{
    sqlite3_file* r = Real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), buf, n, at); }
int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    return Step(Real(f)->pMethods->xWrite(Real(f), buf, n, at));
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Step(Real(f)->pMethods->xTruncate(Real(f), size)); }
int Sync(sqlite3_file* f, int flags) { return Step(Real(f)->pMethods->xSync(Real(f), flags)); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = real->xOpen(real, name, file->real, flags, outFlags);
    f->pMethods = file->real->pMethods ? &methods : nullptr;
    return (flags & SQLITE_OPEN_MAIN_JOURNAL) && rc == SQLITE_OK ? Step(rc) : rc;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) { return Step(real->xDelete(real, name, syncDir)); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }

// Made the default, so the store's connections use it without knowing.
void Install()
{
    real = sqlite3_vfs_find(nullptr);
    shim = *real; // randomness, sleep, time and the rest as they are
    shim.zName = "crashsteps";
    shim.szOsFile = int(sizeof(File)) + real->szOsFile;
    shim.pNext = nullptr;
    shim.xOpen = Open;
    shim.xDelete = Delete;
    shim.xAccess = Access;
    shim.xFullPathname = FullPathname;
    // The rollback journal needs no shared memory or mapping: version 1 methods only.
    methods = {};
    methods.iVersion = 1;
    methods.xClose = Close;
    methods.xRead = Read;
    methods.xWrite = Write;
    methods.xTruncate = Truncate;
    methods.xSync = Sync;
    methods.xFileSize = FileSize;
    methods.xLock = Lock;
    methods.xUnlock = Unlock;
    methods.xCheckReservedLock = CheckReservedLock;
    methods.xFileControl = FileControl;
    methods.xSectorSize = SectorSize;
    methods.xDeviceCharacteristics = DeviceCharacteristics;
    if (sqlite3_vfs_register(&shim, 1) != SQLITE_OK)
        _exit(4);
}

} // namespace crash

void Say(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        _exit(3);
}

struct Known {
    QString uid;
    qint32 number;
    int version;
};

int Churn(const QString& path, quint32 seed, int kill)
{
    if (kill > 0)
        crash::Install();
    CTemplates store(path);
    store.Load();
    std::vector<Known> known;
    qint32 next = 1;
    for (const auto& r : store) {
        const auto parsed = writer::Parse(r->Description());
        if (!parsed)
            throw Failure(QStringLiteral("foreign row %1").arg(r->UID()));
        known.push_back({QString::number(r->UID()), r->Number(), parsed->second});
        next = std::max(next, r->Number() + 1);
    }
    Say(QStringLiteral("ready"));
    if (kill > 0)
        crash::stepsLeft = kill;
    int returned = 0;
    const auto reportReturned = [&](const QString& line) {
        if (kill < 0 && ++returned == -kill)
            ::raise(SIGKILL);
        Say(line);
    };

    QRandomGenerator rng(seed);
    for (;;) {
        const int op = rng.bounded(10);
        if (op < 6 || known.empty()) {
            const qint32 n = next++;
            Say(QStringLiteral("i %1").arg(n));
            store.InsertTemplate(QString::number(n), writer::Description(n, 0), writer::Body(n, 0));
            reportReturned(QStringLiteral("I %1").arg(n));
        } else if (op < 9) {
            Known& k = known[size_t(rng.bounded(int(known.size())))];
            const int v = k.version + 1;
            Say(QStringLiteral("u %1 %2").arg(k.number).arg(v));
            store.UpdateTemplate(k.uid, QString::number(k.number), writer::Description(k.number, v),
                                 writer::Body(k.number, v));
            reportReturned(QStringLiteral("U %1 %2").arg(k.number).arg(v));
            k.version = v;
        } else {
            const size_t i = size_t(rng.bounded(int(known.size())));
            Say(QStringLiteral("d %1").arg(known[i].number));
            if (!store.Remove(known[i].uid))
                throw Failure(QStringLiteral("remove found nothing"));
            reportReturned(QStringLiteral("D %1").arg(known[i].number));
            known.erase(known.begin() + qsizetype(i));
        }
        // As the program does: every write is followed by a fresh read, against which the next change is checked.
        store.Load();
    }
}

int Insert(const QString& path, qint32 first, int count, bool onGo)
{
    CTemplates store(path);
    store.Load();
    if (onGo) {
        Say(QStringLiteral("ready"));
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') { }
    }
    for (qint32 n = first; n < first + count; ++n) {
        for (;;) {
            try {
                store.InsertTemplate(QString::number(n), writer::Description(n, 0), writer::Body(n, 0));
                break;
            } catch (const Failure& e) {
                if (!writer::IsLockRefusal(e.Message()))
                    throw;
                Say(QStringLiteral("R %1").arg(n));
            }
        }
        Say(QStringLiteral("I %1").arg(n));
    }
    return 0;
}

int List(const QString& path)
{
    CTemplates store(path);
    store.Load();
    for (const auto& r : store)
        Say(QStringLiteral("%1 %2").arg(r->Number()).arg(QString::fromLatin1(r->Description().toUtf8().toHex())));
    return 0;
}

// As a second window would: read the library, then write against what it read.
int ChangeOne(const QString& path, qint32 number, const std::optional<QString>& text)
{
    CTemplates store(path);
    store.Load();
    for (const auto& r : store) {
        if (r->Number() != number)
            continue;
        if (text)
            store.UpdateTemplate(*r, QString::number(number), r->Description(), *text);
        else
            store.Remove(*r);
        Say(QStringLiteral("done"));
        return 0;
    }
    throw Failure(QStringLiteral("no template numbered %1").arg(number));
}

int Lock(const QString& path, int ms)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN EXCLUSIVE");
    Say(QStringLiteral("locked"));
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ::poll(&in, 1, ms); // stdin closing ends the hold early
    db.exec("ROLLBACK");
    Say(QStringLiteral("released"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    try {
        if ((args.size() == 3 || args.size() == 4) && args[0] == "churn")
            return Churn(args[1], args[2].toUInt(), args.value(3).toInt());
        if ((args.size() == 4 || (args.size() == 5 && args[4] == "go")) && args[0] == "insert")
            return Insert(args[1], args[2].toInt(), args[3].toInt(), args.size() == 5);
        if (args.size() == 2 && args[0] == "list")
            return List(args[1]);
        if (args.size() == 3 && args[0] == "lock")
            return Lock(args[1], args[2].toInt());
        if (args.size() == 4 && args[0] == "text")
            return ChangeOne(args[1], args[2].toInt(), args[3]);
        if (args.size() == 3 && args[0] == "delete")
            return ChangeOne(args[1], args[2].toInt(), std::nullopt);
    } catch (const std::exception& e) {
        Say(QStringLiteral("E %1").arg(QString::fromUtf8(e.what())));
        return 2;
    }
    std::fprintf(stderr, "usage: reliability_writer churn|insert|list|lock|text|delete PATH ...\n");
    return 1;
}
