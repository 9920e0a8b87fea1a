#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <vector>

// What every measurement of the benchmark uses.
namespace measuring {

// On a machine shared with other work, the time on the wall measures the
// neighbours too; the time the process spent on the processor (user and system,
// page faults included) is what the program costs. TESSARY_BENCH_CLOCK=wall
// measures on the wall instead; child processes inherit the choice.
bool WallClock();
// The process's processor time since it started, in milliseconds.
double CpuNowMs();
// The machine's monotonic clock, the same in every process.
qint64 MonotonicNs();

// Times what it spans; under callgrind (--collect-atstart=no) only these spans are
// collected, so a profile shows the measured work and nothing around it.
class Stopwatch
{
public:
    Stopwatch();
    ~Stopwatch() { Ms(); }
    double Ms();

private:
    bool mWall;
    QElapsedTimer mTimer;
    double mCpuStart = 0;
    double mMs = 0;
    bool mStopped = false;
};

double Median(std::vector<double> v);
// One warm-up, then the median of runs; each call of timed returns its own milliseconds.
double MedianOf(int runs, const std::function<double()>& timed);

// Forgets the process's peak resident memory, so the next peak is that of what follows.
void ResetPeakMemory();
// A field of /proc/self/status in kB ("VmHWM:", "VmRSS:").
qint64 StatusKb(const char* field);
// The processor time of this process's finished children, in milliseconds.
double ChildrenCpuMs();

[[noreturn]] void Fail(const QString& what);
QString Mb(qint64 bytes);

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    auto* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        Fail(QStringLiteral("no control named %1").arg(QString::fromLatin1(name)));
    return w;
}

// Acts once on the next modal dialog of type T, as a user would, while the
// command that opens it runs.
template <typename T>
class AnswerModal
{
public:
    explicit AnswerModal(std::function<void(T*)> act)
        : mAct(std::move(act))
    {
        mTimer.setInterval(1);
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                mTimer.stop();
                mAct(dialog);
                mDone = true;
            }
        });
        mTimer.start();
    }
    bool Done() const { return mDone; }

private:
    std::function<void(T*)> mAct;
    QTimer mTimer;
    bool mDone = false;
};

} // namespace measuring
