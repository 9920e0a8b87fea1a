#pragma once

#include <QDialog>

class LibraryBackups;
class QLabel;
class QProgressBar;
class QPushButton;

// Back up now: makes a copy of the library into the folder Backups beside it,
// a few pages at a time while the dialog stays usable, and shows the state of
// the automatic backups: on or off, the newest copy, the last failure and why.
class FBackup : public QDialog
{
    Q_OBJECT
public:
    FBackup(LibraryBackups* backups, QWidget* parent = nullptr);
    ~FBackup() override;

private:
    // Everything afresh (the folder read again), or only the copy's progress.
    void Refresh();
    void ShowProgress();

    LibraryBackups* mBackups;
    QLabel* mLibrary;
    QLabel* mAutomatic;
    QLabel* mLastCopy;
    QLabel* mFailure;
    QLabel* mMessage;
    QProgressBar* mProgress;
    QPushButton* mBackUp;
    bool mCopying = false;
    bool mAsked = false; // this dialog started a copy
};
