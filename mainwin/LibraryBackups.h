#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Library;
class QTimer;
class SteppedBackup;

// The window's backups of its library file into the folder Backups beside it,
// named and rotated as tessary-cli backup --into does. Automatic ones: at most
// once a day, when the library changed since the newest copy, and only once
// the window has been open a while (AutomaticBackups in the settings: on or
// off, and how many copies to keep). A copy is made a few pages at a time, one
// step per tick of a timer between events, through the library's own
// connection: the window never waits, a write waits at most for one step, and
// a write meanwhile goes into the copy too. A failure shows no box: the state
// keeps it for the dialogs that tell of backups.
class LibraryBackups : public QObject
{
    Q_OBJECT
public:
    // The delay after the window is shown before the first automatic copy.
    static constexpr int FirstWaitMs = 30000;
    // How often an automatic copy is looked for afterwards, and tried again after a failure.
    static constexpr int LookAgainMs = 3600 * 1000;
    // Pages copied per step.
    static constexpr int PagesPerStep = 32;

    // library: the window's library as it is now (another one after the window opens another).
    LibraryBackups(QObject* parent, std::function<std::shared_ptr<Library>()> library);
    ~LibraryBackups() override;

    // The window is shown: the wait for the first automatic copy begins.
    void Start();

    struct State {
        bool automatic = true; // automatic copies are on
        int keep = 14;
        QString folder; // Backups beside the library; empty for a library that is no file
        std::optional<QDateTime> lastCopy; // the newest copy of this library in the folder (UTC)
        QString lastCopyPath;
        std::optional<QDateTime> lastFailure; // of this session's copies (UTC)
        QString failure; // why
        bool copying = false;
        bool automaticCopy = false; // the copy under way is an automatic one
        int done = 0, total = 0; // pages
        QString made; // the copy the last copy of this session made
    };
    // Reads the folder and the settings afresh.
    State Now() const;
    // Without reading anything: whether a copy is under way, and its pages.
    bool Copying() const { return mCopy != nullptr; }
    int Done() const;
    int Total() const;

    // Whether an automatic copy is due now: on, a file library, the newest copy
    // older than a day (or none), and the library written since it was made.
    bool Due(const QDateTime& now) const;
    // Starts a copy now (Back up now), unless one is under way.
    void BackUpNow();
    // One step of the copy under way; what the timer runs between events.
    void Step();
    // Looks whether an automatic copy is due and starts it; what the timers run.
    void Look();

signals:
    // The state changed: a copy began, went on, ended or failed.
    void Changed();

private:
    void Begin(bool automatic);
    void Fail(const QString& why);

    std::function<std::shared_ptr<Library>()> mLibraryNow;
    QTimer* mWait; // timAutoBackupWait: the first wait, then the hourly look
    QTimer* mSteps; // timAutoBackupStep: a step between events while a copy is under way
    std::shared_ptr<Library> mLibrary; // of the copy under way
    std::unique_ptr<SteppedBackup> mCopy;
    bool mAutomatic = false;
    std::optional<QDateTime> mLastFailure;
    QString mFailure;
    QString mMade;
};
