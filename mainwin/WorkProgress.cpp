#include "mainwin/WorkProgress.h"

#include "store/Failure.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <limits>

namespace {

// Events are let in at most this often: often enough for a smooth bar and a
// prompt Cancel, seldom enough that a large import spends its time writing.
constexpr qint64 EventsEveryMs = 40;

} // namespace

WorkProgress::WorkProgress(QWidget* window, const QString& label)
    : mDialog(std::make_unique<QProgressDialog>(window))
{
    mDialog->setObjectName(QStringLiteral("dlgProgress"));
    mDialog->setWindowTitle(window->windowTitle());
    mDialog->setAccessibleName(label);
    mDialog->setLabelText(label);
    mDialog->setWindowModality(Qt::ApplicationModal);
    mDialog->setAutoClose(false);
    mDialog->setAutoReset(false);
    mDialog->setMinimumDuration(0);
    mDialog->setRange(0, 0); // busy until the work says how much there is
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), mDialog.get());
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    mDialog->setCancelButton(cancel);
    // Escape rejects a dialog, which only hides a progress dialog: the work
    // would go on with the window open to other commands. It cancels, as the button does.
    QObject::connect(mDialog.get(), &QDialog::rejected, mDialog.get(), &QProgressDialog::cancel);
    // Up at once, so that nothing the user does meanwhile reaches the window.
    mDialog->show();
    mSinceEvents.start();
}

WorkProgress::~WorkProgress() = default;

ProgressReport WorkProgress::Reporter()
{
    return [this](qint64 done, qint64 total) { Report(done, total); };
}

bool WorkProgress::Cancelled() const { return mDialog->wasCanceled(); }

void WorkProgress::Report(qint64 done, qint64 total)
{
    mDone = done;
    mTotal = total;
    if (!mFirst && done < total && mSinceEvents.elapsed() < EventsEveryMs)
        return;
    mFirst = false;
    // The bar counts in steps a progress dialog takes, however large the work.
    const int scale = total > std::numeric_limits<int>::max() ? int(total / std::numeric_limits<int>::max()) + 1 : 1;
    mDialog->setMaximum(int(std::max<qint64>(total, 1) / scale));
    mDialog->setValue(int(done / scale));
    QCoreApplication::processEvents();
    mSinceEvents.restart();
    if (mDialog->wasCanceled())
        throw Failure(QStringLiteral("Cancelled."));
}
