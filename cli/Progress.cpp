/*
 * Draws a bar on standard error by overwriting one line with a carriage return, through a sink and
 * a clock that default to stderr and the object's own timer. Report draws nothing when the bar is
 * not shown or before DelayMs has passed. Finish clears a drawn line, and the destructor calls it.
 */
#include "cli/Progress.h"

#include "cli/Console.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int BarWidth = 30;
constexpr qint64 RedrawMs = 100;

// A total of zero or less counts as 100%. Otherwise, for example, 37 of 200 gives 3700 / 200 = 18.
int Percent(qint64 done, qint64 total) { return total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 100; }

} // namespace

Progress::Progress(QString label)
    : Progress(std::move(label), console::ErrIsTerminal(),
               [](QByteArrayView bytes) {
                   std::fwrite(bytes.data(), 1, size_t(bytes.size()), stderr);
                   std::fflush(stderr);
               },
               {})
{
}

Progress::Progress(QString label, bool shown, Sink sink, Clock clock)
    : mLabel(std::move(label))
    , mShown(shown)
    , mSink(std::move(sink))
    , mClock(std::move(clock))
{
    mTimer.start();
    if (!mClock)
        mClock = [this] { return mTimer.elapsed(); };
}

Progress::~Progress() { Finish(); }

QByteArray Progress::Bar(const QString& label, qint64 done, qint64 total)
{
    const int percent = Percent(done, total);
    // At 50%, 50 * 30 / 100 = 15 '#' followed by 15 '-'.
    const int filled = percent * BarWidth / 100;
    return (QStringLiteral("\r%1 [%2%3] %4%")
                .arg(label, QString(filled, QLatin1Char('#')), QString(BarWidth - filled, QLatin1Char('-')))
                .arg(percent, 3))
        .toUtf8();
}

void Progress::Report(qint64 done, qint64 total)
{
    if (!mShown)
        return;
    const qint64 now = mClock();
    if (now < DelayMs)
        return;
    const int percent = Percent(done, total);
    // A redraw needs both a new percent and RedrawMs since the last one; the first drawing and the
    // final one (done == total) always go out, so the bar ends on its last value.
    if (mDrawn && (percent == mLastPercent || now - mLastDrawn < RedrawMs) && done != total)
        return;
    mSink(Bar(mLabel, done, total));
    mDrawn = true;
    mLastDrawn = now;
    mLastPercent = percent;
}

ProgressReport Progress::Reporter()
{
    return [this](qint64 done, qint64 total) { Report(done, total); };
}

void Progress::Finish()
{
    if (!mDrawn)
        return;
    // Back to the line's start and clear it.
    mSink(QByteArrayView("\r\x1b[K"));
    mDrawn = false;
}
