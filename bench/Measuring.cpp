/*
 * Gives the benchmarks their clocks, medians and readings of the process: processor time and the
 * monotonic clock come from clock_gettime, memory from /proc/self, finished children's processor
 * time from getrusage. A Stopwatch reads the wall timer and processor time when made and keeps one
 * figure at its first Ms call or at destruction, taking the wall figure when TESSARY_BENCH_CLOCK
 * is "wall". Its two callgrind toggles bracket the span. MedianOf repeats a timed call and reduces
 * the figures with Median.
 */
#include "bench/Measuring.h"

#include <QFile>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace measuring {

bool WallClock() { return qgetenv("TESSARY_BENCH_CLOCK") == "wall"; }

double CpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1.0e3 + double(ts.tv_nsec) / 1.0e6;
}

qint64 MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

Stopwatch::Stopwatch()
    : mWall(WallClock())
{
    CALLGRIND_TOGGLE_COLLECT;
    mTimer.start();
    mCpuStart = CpuNowMs();
}

double Stopwatch::Ms()
{
    // Only the first call measures and toggles collection; later calls and the destructor return
    // the kept figure, so each Stopwatch switches collection off exactly once.
    if (!mStopped) {
        mMs = mWall ? double(mTimer.nsecsElapsed()) / 1.0e6 : CpuNowMs() - mCpuStart;
        CALLGRIND_TOGGLE_COLLECT;
        mStopped = true;
    }
    return mMs;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    // Odd sizes take the middle value, even sizes average the two middle ones: {3,1,2} sorts to
    // 1,2,3 and m=1 gives 2, while {4,1,3,2} gives m=2 and (2+3)/2 = 2.5. No figures give 0.
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double MedianOf(int runs, const std::function<double()>& timed)
{
    timed();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(timed());
    return Median(times);
}

void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

qint64 StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1.0e3 + double(t.tv_usec) / 1.0e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void Fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

QString Mb(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }

} // namespace measuring
