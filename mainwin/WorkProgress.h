#pragma once

#include "store/ProgressReport.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

// Long work on the library that the user may cancel (an import, an export):
// a progress dialog over the window from the start, which keeps the program's
// windows drawn and answers Cancel between the work's steps, and keeps the
// user's other commands out until the work is done. Cancel makes the next
// report throw a Failure, which ends the work with nothing of it kept.
class WorkProgress
{
public:
    // label says what is done ("Importing templates..."); the dialog has the window's title.
    WorkProgress(QWidget* window, const QString& label);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // For the work: done of total steps.
    ProgressReport Reporter();
    bool Cancelled() const;
    // The steps the work said it had, and did.
    qint64 Total() const { return mTotal; }
    qint64 Done() const { return mDone; }

private:
    void Report(qint64 done, qint64 total);

    std::unique_ptr<QProgressDialog> mDialog;
    QElapsedTimer mSinceEvents;
    bool mFirst = true;
    qint64 mTotal = 0;
    qint64 mDone = 0;
};
