/*
 * Makes copies of the window's library in the Backups folder beside it, by hand or automatically.
 * mWait first fires Look after FirstWaitMs and then every LookAgainMs; Look starts an automatic
 * copy when Due allows it, and BackUpNow starts one on demand. Begin creates a SteppedBackup, and
 * mSteps, at interval 0, runs Step on each pass of the event loop, copying PagesPerStep pages
 * until the copy ends, fails, or the window switches libraries. Each of these changes emits
 * Changed, and a failure is kept for Now to report.
 */
#include "mainwin/LibraryBackups.h"

#include "store/Backup.h"
#include "store/CareSettings.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/SteppedBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

// A library at /data/t.mdb gives the folder /data/Backups.
QString FolderOf(const QString& library) { return QFileInfo(library).absolutePath() + QStringLiteral("/Backups"); }

} // namespace

LibraryBackups::LibraryBackups(QObject* parent, std::function<std::shared_ptr<Library>()> library)
    : QObject(parent)
    , mLibraryNow(std::move(library))
    , mWait(new QTimer(this))
    , mSteps(new QTimer(this))
{
    mWait->setObjectName(QStringLiteral("timAutoBackupWait"));
    mWait->setSingleShot(true);
    mWait->setInterval(FirstWaitMs);
    connect(mWait, &QTimer::timeout, this, [this] { Look(); });
    mSteps->setObjectName(QStringLiteral("timAutoBackupStep"));
    mSteps->setInterval(0);
    connect(mSteps, &QTimer::timeout, this, [this] { Step(); });
}

LibraryBackups::~LibraryBackups() = default;

void LibraryBackups::Start()
{
    // A second call while the wait runs or a copy is under way does not restart the wait.
    if (!mWait->isActive() && !mCopy)
        mWait->start();
}

LibraryBackups::State LibraryBackups::Now() const
{
    State state;
    const AutomaticBackupSetting setting = AutomaticBackups();
    state.automatic = setting.enabled;
    state.keep = setting.keep;
    state.lastFailure = mLastFailure;
    state.failure = mFailure;
    state.copying = mCopy != nullptr;
    state.automaticCopy = mCopy && mAutomatic;
    state.done = mCopy ? mCopy->Done() : 0;
    state.total = mCopy ? mCopy->Total() : 0;
    state.made = mMade;
    const auto library = mLibraryNow();
    // With no library, or a location that is no file such as a server address, the state has no
    // folder, so Due returns false.
    if (!library || !QFileInfo(library->Location()).isFile())
        return state;
    state.folder = FolderOf(library->Location());
    const QDir dir(state.folder);
    // Files that BackupTime does not date are passed over, and because of >= a later entry with
    // the same time wins.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files)) {
        const auto time = BackupTime(library->Location(), entry.fileName());
        if (time && (!state.lastCopy || *time >= *state.lastCopy)) {
            state.lastCopy = time;
            state.lastCopyPath = entry.absoluteFilePath();
        }
    }
    return state;
}

int LibraryBackups::Done() const { return mCopy ? mCopy->Done() : 0; }

int LibraryBackups::Total() const { return mCopy ? mCopy->Total() : 0; }

bool LibraryBackups::Due(const QDateTime& now) const
{
    const State state = Now();
    if (!state.automatic || state.folder.isEmpty() || state.copying)
        return false;
    if (!state.lastCopy)
        return true;
    const auto library = mLibraryNow();
    // The names tell the second a copy began; a write in that second counts as after it.
    const QDateTime written = QFileInfo(library->Location()).lastModified().toUTC();
    // Both conditions are needed: with the newest copy named 08:00:00 and now a day and a minute
    // later, a write at 08:00:00 makes a copy due, and a write at 07:59:59 does not.
    return state.lastCopy->addDays(1) <= now && written >= *state.lastCopy;
}

void LibraryBackups::Look()
{
    // The hourly look is scheduled first, so the timer fires again whether or not a copy starts or
    // fails.
    mWait->setInterval(LookAgainMs);
    mWait->start();
    if (Due(QDateTime::currentDateTimeUtc()))
        Begin(true);
}

void LibraryBackups::BackUpNow()
{
    if (!mCopy)
        Begin(false);
}

void LibraryBackups::Begin(bool automatic)
{
    // The library is kept for the whole copy, so Step can tell when the window has switched to
    // another library.
    mLibrary = mLibraryNow();
    if (!mLibrary)
        return;
    mAutomatic = automatic;
    mMade.clear();
    try {
        // If the SteppedBackup cannot be made, Fail records the reason and the step timer never
        // starts.
        mCopy = std::make_unique<SteppedBackup>(*mLibrary, FolderOf(mLibrary->Location()), AutomaticBackups().keep,
                                                QDateTime::currentDateTimeUtc());
    } catch (const Failure& f) {
        Fail(f.Message());
        return;
    }
    mSteps->start();
    emit Changed();
}

void LibraryBackups::Step()
{
    // Handles a tick that arrives after the copy has ended or failed.
    if (!mCopy) {
        mSteps->stop();
        return;
    }
    // The window opened another library meanwhile: this copy is of no use.
    if (mLibraryNow() != mLibrary) {
        Fail(QStringLiteral("The backup of %1 was given up: the window opened another library.")
                 .arg(mLibrary->Location()));
        return;
    }
    try {
        // Step returns true while pages remain, so only a false result goes on to finish the copy.
        if (mCopy->Step(PagesPerStep)) {
            emit Changed();
            return;
        }
    } catch (const Failure& f) {
        Fail(f.Message());
        return;
    }
    // The result path is read before the copy is reset.
    mMade = mCopy->Result().path;
    mSteps->stop();
    mCopy.reset();
    mLibrary.reset();
    emit Changed();
}

void LibraryBackups::Fail(const QString& why)
{
    mSteps->stop();
    mCopy.reset(); // its temporary file goes with it
    mLibrary.reset();
    mLastFailure = QDateTime::currentDateTimeUtc();
    mFailure = why;
    emit Changed();
}
