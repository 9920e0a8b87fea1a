/*
 * Shows a dialog that reports a LibraryBackups object's state and lets the user start a copy.
 * Refresh reads a snapshot from Now and rewrites every line, the Back Up Now button and the
 * progress bar; ShowProgress updates only the bar. The Changed signal picks between them by
 * comparing the copying flag seen at the last Refresh with the current one. mAsked marks a copy
 * this dialog asked for, so the last line reports its outcome once it ends.
 */
#include "mainwin/FBackup.h"

#include "mainwin/LibraryBackups.h"
#include "ui/DialogFont.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// Local time to the second, year first.
QString Shown(const QDateTime& time) { return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Each report line wraps and can be selected with the mouse, so a folder or an error can be copied
// out.
QLabel* Line(QWidget* parent, const char* name, const QString& accessible)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(accessible);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

FBackup::FBackup(LibraryBackups* backups, QWidget* parent)
    : QDialog(parent)
    , mBackups(backups)
    , mLibrary(Line(this, "lblLibrary", QStringLiteral("Library and backup folder")))
    , mAutomatic(Line(this, "lblAutomatic", QStringLiteral("Automatic backups")))
    , mLastCopy(Line(this, "lblLastCopy", QStringLiteral("Newest copy")))
    , mFailure(Line(this, "lblFailure", QStringLiteral("Last failure")))
    , mMessage(Line(this, "lblMessage", QStringLiteral("This backup")))
    , mProgress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("FBackup"));
    setFont(ui::DialogFont(font()));
    setWindowTitle(QStringLiteral("Back Up the Library"));
    mProgress->setObjectName(QStringLiteral("prgBackup"));
    mProgress->setAccessibleName(QStringLiteral("Copied"));
    mProgress->setRange(0, 100);
    // Hidden until a copy runs; ShowProgress shows it.
    mProgress->hide();

    auto* buttons = new QDialogButtonBox(this);
    mBackUp = buttons->addButton(QStringLiteral("&Back Up Now"), QDialogButtonBox::ActionRole);
    mBackUp->setObjectName(QStringLiteral("cmdBackUpNow"));
    mBackUp->setAccessibleName(QStringLiteral("Back up now"));
    // Back Up Now takes Enter; Close never does.
    mBackUp->setDefault(true);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{mLibrary, mAutomatic, mLastCopy, mFailure, mProgress, mMessage})
        layout->addWidget(w);
    layout->addStretch(1);
    layout->addWidget(buttons);
    setMinimumWidth(560);

    // mAsked is set and the old message cleared before BackUpNow. If the copy ends within that
    // call, the Refresh right after reports it; if it is still running, the report waits for the
    // Refresh that Changed brings when copying ends.
    connect(mBackUp, &QPushButton::clicked, this, [this] {
        mAsked = true;
        mMessage->clear();
        mBackups->BackUpNow();
        Refresh();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(mBackups, &LibraryBackups::Changed, this, [this] {
        // Every step tells its progress; the folder is read again only when a copy begins or ends.
        if (mCopying == mBackups->Copying())
            ShowProgress();
        else
            Refresh();
    });
    Refresh();
}

FBackup::~FBackup() = default;

void FBackup::Refresh()
{
    const LibraryBackups::State state = mBackups->Now();
    mCopying = state.copying;
    // An empty folder means the library is no file, and Back Up Now stays off.
    if (state.folder.isEmpty()) {
        mLibrary->setText(QStringLiteral("The library is no file: its database makes its own backups."));
        mBackUp->setEnabled(false);
    } else {
        mLibrary->setText(QStringLiteral("Copies go to the folder %1, named by the library and the time (UTC).")
                              .arg(QDir::toNativeSeparators(state.folder)));
        // Off while a copy runs, so a second one cannot be started from here.
        mBackUp->setEnabled(!state.copying);
    }
    mAutomatic->setText(
        state.automatic
            ? QStringLiteral("Automatic backups: on. Tessary makes a copy at most once a day, when the library "
                             "changed since the newest copy, and keeps the newest %1.")
                  .arg(state.keep)
            : QStringLiteral("Automatic backups: off (AutomaticBackups/Enabled in the settings file Tessary.conf). "
                             "Back Up Now keeps the newest %1 copies.")
                  .arg(state.keep));
    mLastCopy->setText(state.lastCopy ? QStringLiteral("Newest copy: %1, %2.")
                                            .arg(Shown(*state.lastCopy), QDir::toNativeSeparators(state.lastCopyPath))
                                      : QStringLiteral("Newest copy: none yet."));
    mFailure->setText(state.lastFailure
                          ? QStringLiteral("Last failure: %1. %2").arg(Shown(*state.lastFailure), state.failure)
                          : QStringLiteral("Last failure: none since Tessary was started."));
    // std::exchange reads and clears mAsked in one step, so the outcome of a Back Up Now is
    // written once, and only after its copy is no longer running.
    if (state.copying) {
        mMessage->setText(state.automaticCopy ? QStringLiteral("An automatic copy is being made.")
                                              : QStringLiteral("A copy is being made."));
    } else if (std::exchange(mAsked, false)) {
        // An empty made counts as a failed copy, and the failure text is shown.
        mMessage->setText(state.made.isEmpty()
                              ? QStringLiteral("The copy failed: %1").arg(state.failure)
                              : QStringLiteral("Backed up to %1.").arg(QDir::toNativeSeparators(state.made)));
    }
    ShowProgress();
}

void FBackup::ShowProgress()
{
    mProgress->setVisible(mBackups->Copying());
    // The percentage is taken in 64 bits so the product cannot overflow; 3 steps of 8 give 37, and
    // a Total of 0 gives 0.
    if (mBackups->Copying())
        mProgress->setValue(mBackups->Total() > 0 ? int(qint64(mBackups->Done()) * 100 / mBackups->Total()) : 0);
}
