#pragma once

#include "store/ProgressReport.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <functional>

// A progress bar on standard error for work that takes more than about a
// second, drawn only where someone watches: when standard error is a terminal.
class Progress
{
public:
    using Sink = std::function<void(QByteArrayView)>;
    using Clock = std::function<qint64()>; // milliseconds since the work began

    // The bar appears once the work has run for this long.
    static constexpr qint64 DelayMs = 1000;

    // A bar on standard error, if it is a terminal.
    explicit Progress(QString label);
    // For tests: any sink and clock; shown says whether a bar is drawn at all.
    Progress(QString label, bool shown, Sink sink, Clock clock);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Report(qint64 done, qint64 total);
    // The same as a callback for the store.
    ProgressReport Reporter();
    // Takes the bar off the screen; the work's messages follow on a clean line.
    void Finish();

    // One drawing of the bar: "\rlabel [#####-----]  50%".
    static QByteArray Bar(const QString& label, qint64 done, qint64 total);

private:
    QString mLabel;
    bool mShown;
    Sink mSink;
    Clock mClock;
    QElapsedTimer mTimer;
    qint64 mLastDrawn = -1;
    int mLastPercent = -1;
    bool mDrawn = false;
};
