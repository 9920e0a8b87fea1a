#include "TessaryBench.h"

#include "CTemplates.h"
#include "FSearch.h"
#include "FTessary.h"
#include "LibraryFile.h"
#include "PaintProbe.h"
#include "ProgramDirectory.h"
#include "TemplateGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace {

// Bump when the generator's output changes, so old cached libraries are not reused.
constexpr int LibraryVersion = 1;

// The long one-line template: a minified page of 5 MB.
constexpr qint64 LongLineBytes = 5 * 1000 * 1000;

// On a machine shared with other work, the time on the wall measures the
// neighbours too; the time the process spent on the processor (user and system,
// page faults included) is what the program costs. TESSARY_BENCH_CLOCK=wall
// measures on the wall instead; child processes inherit the choice.
bool WallClock() { return qgetenv("TESSARY_BENCH_CLOCK") == "wall"; }

double CpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1.0e3 + double(ts.tv_nsec) / 1.0e6;
}

// Times what it spans; under callgrind (--collect-atstart=no) only these spans are
// collected, so a profile shows the measured work and nothing around it.
class Stopwatch
{
public:
    Stopwatch()
        : mWall(WallClock())
    {
        CALLGRIND_TOGGLE_COLLECT;
        mTimer.start();
        mCpuStart = CpuNowMs();
    }
    double Ms()
    {
        if (!mStopped) {
            mMs = mWall ? double(mTimer.nsecsElapsed()) / 1.0e6 : CpuNowMs() - mCpuStart;
            CALLGRIND_TOGGLE_COLLECT;
            mStopped = true;
        }
        return mMs;
    }
    ~Stopwatch() { Ms(); }

private:
    bool mWall;
    QElapsedTimer mTimer;
    double mCpuStart = 0;
    double mMs = 0;
    bool mStopped = false;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// One warm-up, then the median of runs; each call of timed returns its own milliseconds.
double MedianOf(int runs, const std::function<double()>& timed)
{
    timed();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(timed());
    return Median(times);
}

// Forgets the process's peak resident memory, so the next peak is that of what follows.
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

template <typename T>
T* Child(QWidget* parent, const char* name)
{
    auto* w = parent->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        throw std::runtime_error(std::string("no control named ") + name);
    return w;
}

void Fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

QString Mb(qint64 bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }

// Loads the library into the window and returns once its first frame is drawn.
void ShowFirstFrame(FTessary& window)
{
    PaintProbe probe(Child<ui::TemplateGrid>(&window, "grdDataGrid")->viewport());
    window.InitializeWindow();
    window.show();
    if (!probe.WaitForPaint())
        Fail(QStringLiteral("the main window was never drawn"));
}

} // namespace

TessaryBench::TessaryBench(Options options)
    : mOptions(std::move(options))
{
}

bool TessaryBench::Wanted(const char* what) const
{
    return mOptions.only.isEmpty() || mOptions.only.contains(QString::fromLatin1(what));
}

int TessaryBench::RunsFor(int templates) const
{
    // The largest library takes seconds per run; fewer runs keep the whole bench short.
    return templates >= 100000 ? std::max(1, mOptions.runs / 2 + 1) : mOptions.runs;
}

QString TessaryBench::ProgramDirectoryFor(int templates, qint64 oneLineBytes)
{
    const QString name = oneLineBytes > 0
        ? QStringLiteral("v%1-%2-line%3").arg(LibraryVersion).arg(templates).arg(oneLineBytes)
        : QStringLiteral("v%1-%2").arg(LibraryVersion).arg(templates);
    const QString dir = QDir(mOptions.dataDirectory).filePath(name);
    const QString library = dir + QStringLiteral("/Tessary.mdb");
    if (QFileInfo::exists(library))
        return dir;
    QDir().mkpath(dir);
    if (templates == 0 && oneLineBytes == 0) {
        CreateLibrary(library);
        return dir;
    }
    std::fprintf(stderr, "Making a library of %d templates...\n", templates);
    QStringList arguments{library, QString::number(templates)};
    if (oneLineBytes > 0)
        arguments << QStringLiteral("--one-line") << QString::number(oneLineBytes);
    QProcess generate;
    generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generate.start(mOptions.generator, arguments);
    if (!generate.waitForFinished(-1) || generate.exitStatus() != QProcess::NormalExit || generate.exitCode() != 0)
        Fail(QStringLiteral("%1 could not make %2").arg(mOptions.generator, library));
    return dir;
}

int TessaryBench::Run()
{
    try {
        ProcessMeasure empty;
        if (Wanted("process"))
            empty = MeasureInChild(ProgramDirectoryFor(0));
        QList<Result> results;
        for (int n : mOptions.sizes) {
            std::fprintf(stderr, "Measuring %d templates...\n", n);
            results.append(Measure(n));
        }
        LongLine longLine;
        if (Wanted("long-line")) {
            std::fprintf(stderr, "Measuring the long one-line template...\n");
            longLine = MeasureLongLineInChildren();
        }
        PrintTable(results, empty, longLine);
        WritePlotData(results);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

double TessaryBench::Floor(const QString& library, int runs, const QStringList& statement) const
{
    QProcess floor;
    floor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    floor.start(mOptions.floor, QStringList{library, QString::number(runs)} + statement);
    if (!floor.waitForFinished(-1) || floor.exitStatus() != QProcess::NormalExit || floor.exitCode() != 0)
        Fail(QStringLiteral("%1 could not read %2").arg(mOptions.floor, library));
    std::vector<double> times;
    for (const QByteArray& line : floor.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.toDouble());
    return Median(times);
}

TessaryBench::Result TessaryBench::Measure(int templates)
{
    Result r;
    r.templates = templates;
    const QString dir = ProgramDirectoryFor(templates);
    const QString library = dir + QStringLiteral("/Tessary.mdb");
    r.fileBytes = QFileInfo(library).size();
    const int runs = RunsFor(templates);

    r.floorAll = Floor(library, runs, {QStringLiteral("all")});
    if (Wanted("load"))
        r.load = MedianOf(runs, [&] {
            CTemplates store(library);
            Stopwatch t;
            store.Load();
            const double ms = t.Ms();
            if (store.Count() != templates)
                Fail(QStringLiteral("%1 holds %2 templates, not %3").arg(library).arg(store.Count()).arg(templates));
            return ms;
        });

    // The look the window takes before every command and once a second.
    if (Wanted("load")) {
        CTemplates store(library);
        store.Load();
        constexpr int Looks = 1000;
        r.changeCheckUs = MedianOf(runs, [&] {
            Stopwatch t;
            for (int i = 0; i < Looks; ++i)
                if (store.ChangedSinceLoad())
                    Fail(QStringLiteral("%1 changed while it was measured").arg(library));
            return t.Ms() * 1000.0 / Looks;
        });
    }

    SetProgramDirectory(dir);
    MeasureWindow(r);

    if (Wanted("process")) {
        std::vector<ProcessMeasure> children;
        for (int i = 0; i < std::min(3, runs); ++i)
            children.push_back(MeasureInChild(dir));
        std::vector<double> starts, peaks, reloadPeaks;
        for (const auto& c : children) {
            starts.push_back(c.startMs);
            peaks.push_back(double(c.peakKb));
            reloadPeaks.push_back(double(c.peakAfterReloadKb));
        }
        r.startCold = Median(starts);
        r.peakKb = qint64(Median(peaks));
        r.peakAfterReloadKb = qint64(Median(reloadPeaks));
    }
    return r;
}

void TessaryBench::MeasureWindow(Result& r)
{
    const int runs = RunsFor(r.templates);

    // Start-up in a warm process: constructing the window to its first frame.
    if (Wanted("window"))
        r.startWarm = MedianOf(runs, [] {
            Stopwatch t;
            FTessary window;
            ShowFirstFrame(window);
            return t.Ms();
        });

    FTessary window;
    window.InitializeWindow();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        Fail(QStringLiteral("the main window was never shown"));
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    PaintProbe probe(grid->viewport());

    if (Wanted("sort"))
        MeasureSort(r, window);
    if (Wanted("search"))
        MeasureSearch(r, window);
}

void TessaryBench::MeasureSort(Result& r, FTessary& window)
{
    const int runs = RunsFor(r.templates);
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    QWidget* header = grid->horizontalHeader()->viewport();
    PaintProbe probe(grid->viewport());
    // A press on a header, as the user makes it, to the sorted rows drawn.
    auto press = [&](int column) {
        const QPoint at(grid->CellRect(1, column).left() + 5, header->height() / 2);
        probe.Reset();
        Stopwatch t;
        QTest::mousePress(header, Qt::LeftButton, {}, at);
        if (!probe.WaitForPaint())
            Fail(QStringLiteral("the sorted list was never drawn"));
        const double ms = t.Ms();
        QTest::mouseRelease(header, Qt::LeftButton, {}, at);
        return ms;
    };
    // Each sort starts from the other order, so every one moves the rows.
    std::vector<double> byDescription, byNumber;
    press(2);
    press(1);
    for (int i = 0; i < runs; ++i) {
        byDescription.push_back(press(2));
        byNumber.push_back(press(1));
    }
    r.sortDescription = Median(byDescription);
    r.sortNumber = Median(byNumber);
    if (grid->CellText(1, 1).toInt() > grid->CellText(grid->Rows() - 1, 1).toInt())
        Fail(QStringLiteral("the press on the number header did not sort by number"));
}

void TessaryBench::MeasureSearch(Result& r, FTessary& window)
{
    const int runs = std::max(RunsFor(r.templates), 15);
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    const QString number = grid->CellText(grid->Rows() / 2, 1);
    const QString library = ProgramDirectoryFor(r.templates) + QStringLiteral("/Tessary.mdb");

    FSearch search(&window);
    search.show();
    if (!QTest::qWaitForWindowExposed(&search))
        Fail(QStringLiteral("the search dialog was never shown"));
    auto* results = Child<ui::TemplateGrid>(&search, "grdSearchGrid");
    PaintProbe probe(results->viewport());

    // The keystroke that completes the term: the box holds the rest, found as typed.
    auto keystroke = [&](QLineEdit* box, const QString& term, int* found) {
        return MedianOf(runs, [&] {
            const QString before = term.chopped(1);
            if (box->text() != before) {
                probe.Reset();
                box->setText(before);
                probe.WaitForPaint(500);
            }
            probe.Reset();
            Stopwatch t;
            QTest::keyClick(box, term.back().toLatin1());
            if (!probe.WaitForPaint())
                Fail(QStringLiteral("the search results were never drawn"));
            const double ms = t.Ms();
            *found = results->Rows() - 1;
            return ms;
        });
    };

    auto* byNumber = Child<QLineEdit>(&search, "txtNumber");
    r.keyNumber = keystroke(byNumber, number, &r.foundNumber);
    r.floorKeyNumber = Floor(library, runs, {QStringLiteral("number"), number});

    QTest::mouseClick(Child<QRadioButton>(&search, "optDescription"), Qt::LeftButton);
    auto* byDescription = Child<QLineEdit>(&search, "txtDescription");
    if (!byDescription->isEnabled())
        Fail(QStringLiteral("the description box did not open"));
    r.keyAll = keystroke(byDescription, QStringLiteral("e"), &r.foundAll);
    r.floorKeyAll = Floor(library, runs, {QStringLiteral("description"), QStringLiteral("e")});
    r.keyOne = keystroke(byDescription, QStringLiteral("invoice"), &r.foundOne);
    r.floorKeyOne = Floor(library, runs, {QStringLiteral("description"), QStringLiteral("invoice")});
    search.hide();
}

TessaryBench::ProcessMeasure TessaryBench::MeasureInChild(const QString& programDirectory)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--process"), programDirectory});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        Fail(QStringLiteral("the measuring process over %1 failed").arg(programDirectory));
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 3)
        Fail(QStringLiteral("the measuring process over %1 printed no result").arg(programDirectory));
    return {words[0].toDouble(), words[1].toLongLong(), words[2].toLongLong()};
}

TessaryBench::LongLine TessaryBench::MeasureLongLineInChildren()
{
    LongLine result;
    const QString dir = ProgramDirectoryFor(1, LongLineBytes);
    {
        CTemplates store(dir + QStringLiteral("/Tessary.mdb"));
        store.Load();
        result.textBytes = store.Item(store.Count())->StoredTemplate().bytes.size();
    }
    std::vector<double> times, peaks;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--long-line"), dir});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            Fail(QStringLiteral("the long-line process over %1 failed").arg(dir));
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.size() != 2)
            Fail(QStringLiteral("the long-line process over %1 printed no result").arg(dir));
        times.push_back(words[0].toDouble());
        peaks.push_back(words[1].toDouble());
    }
    result.measured = true;
    result.ms = Median(times);
    result.peakKb = qint64(Median(peaks));
    return result;
}

int TessaryBench::MeasureProcess(const QString& programDirectory)
{
    try {
        SetProgramDirectory(programDirectory);
        Stopwatch t;
        FTessary window;
        ShowFirstFrame(window);
        const double startMs = t.Ms();
        PaintProbe probe(Child<ui::TemplateGrid>(&window, "grdDataGrid")->viewport());
        const qint64 peak = StatusKb("VmHWM:");

        const qint64 peakAfterReload = StatusKb("VmHWM:");
        std::printf("%.3f %lld %lld\n", startMs, peak, peakAfterReload);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

int TessaryBench::MeasureLongLine(const QString& programDirectory)
{
    try {
        SetProgramDirectory(programDirectory);
        FTessary window;
        ShowFirstFrame(window);
        auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
        if (grid->Rows() != 3)
            Fail(QStringLiteral("the long-line library should hold two templates"));
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        // Whatever the template field is made of, its frame is drawn inside it.
        PaintProbe probe(Child<QWidget>(&window, "rtbTemplate"), true);
        QCoreApplication::processEvents();
        ResetPeakMemory();
        const qint64 before = StatusKb("VmRSS:");
        probe.Reset();
        Stopwatch t;
        QTest::keyClick(grid, Qt::Key_Down); // the user selects the long template
        if (!probe.WaitForPaint(300000))
            Fail(QStringLiteral("the long template was never drawn"));
        const double ms = t.Ms();
        if (grid->CurrentRow() != 2)
            Fail(QStringLiteral("the long template was not selected"));
        std::printf("%.3f %lld\n", ms, StatusKb("VmHWM:") - before);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

void TessaryBench::WritePlotData(const QList<Result>& results) const
{
    if (mOptions.plotData.isEmpty())
        return;
    QFile out(mOptions.plotData);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        Fail(QStringLiteral("cannot write %1").arg(mOptions.plotData));
    out.write("# templates keyAll floorKeyAll reload floorAll keyOne floorKeyOne (ms)\n");
    for (const auto& r : results)
        out.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                      .arg(r.templates)
                      .arg(r.keyAll, 0, 'f', 3)
                      .arg(r.floorKeyAll, 0, 'f', 3)
                      .arg(r.reload, 0, 'f', 3)
                      .arg(r.floorAll, 0, 'f', 3)
                      .arg(r.keyOne, 0, 'f', 3)
                      .arg(r.floorKeyOne, 0, 'f', 3)
                      .toUtf8());
}

void TessaryBench::PrintTable(const QList<Result>& results, const ProcessMeasure& empty, const LongLine& longLine) const
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly))
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("model name")) {
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
    QString load;
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        load = QString::fromLatin1(loadavg.readAll()).section(QLatin1Char(' '), 0, 2);
    std::printf(
        "Tessary benchmarks: %d cores (%s), Qt %s, SQLite %s, load average %s;\n"
        "median of %d runs (%d at 100,000 templates), %s in ms; floor: the engine alone, same statement, same file\n\n",
        QThread::idealThreadCount(), qPrintable(cpu), qVersion(), sqlite3_libversion(), qPrintable(load), mOptions.runs,
        RunsFor(100000), WallClock() ? "times on the wall" : "processor times (user + system)");

    auto row = [](const QStringList& cells) {
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += i == 0 ? cells[i].leftJustified(30) : cells[i].rightJustified(10);
        std::printf("%s\n", qPrintable(line));
    };
    auto fixed = [](double v, int decimals = 1) { return QString::number(v, 'f', decimals); };
    auto ratio = [&](double ours, double floor) {
        return floor > 0 && ours > 0 ? fixed(ours / floor, 2) : QStringLiteral("-");
    };
    auto ms = [&](double v, int decimals = 1) { return v > 0 ? fixed(v, decimals) : QStringLiteral("-"); };

    QStringList head{QStringLiteral("templates")};
    for (const auto& r : results)
        head << QString::number(r.templates);
    row(head);
    auto add = [&](const QString& name, const std::function<QString(const Result&)>& cell) {
        QStringList cells{name};
        for (const auto& r : results)
            cells << cell(r);
        row(cells);
    };
    add(QStringLiteral("library file MB"), [&](const Result& r) { return Mb(r.fileBytes); });
    add(QStringLiteral("Load"), [&](const Result& r) { return ms(r.load); });
    add(QStringLiteral("  floor"), [&](const Result& r) { return ms(r.floorAll); });
    add(QStringLiteral("  ratio"), [&](const Result& r) { return ratio(r.load, r.floorAll); });
    add(QStringLiteral("FillGrid + frame"), [&](const Result& r) { return ms(r.fillGrid, 2); });
    add(QStringLiteral("start-up, new process"), [&](const Result& r) { return ms(r.startCold); });
    add(QStringLiteral("  less an empty library's"),
        [&](const Result& r) { return r.startCold > 0 ? fixed(r.startCold - empty.startMs) : QStringLiteral("-"); });
    add(QStringLiteral("start-up, warm"), [&](const Result& r) { return ms(r.startWarm); });
    add(QStringLiteral("key \"e\" (all match)"), [&](const Result& r) { return ms(r.keyAll, 2); });
    add(QStringLiteral("  floor"), [&](const Result& r) { return ms(r.floorKeyAll, 2); });
    add(QStringLiteral("  ratio"), [&](const Result& r) { return ratio(r.keyAll, r.floorKeyAll); });
    add(QStringLiteral("  templates found"), [&](const Result& r) { return QString::number(r.foundAll); });
    add(QStringLiteral("key \"invoice\" (1 %)"), [&](const Result& r) { return ms(r.keyOne, 2); });
    add(QStringLiteral("  floor"), [&](const Result& r) { return ms(r.floorKeyOne, 2); });
    add(QStringLiteral("  ratio"), [&](const Result& r) { return ratio(r.keyOne, r.floorKeyOne); });
    add(QStringLiteral("  templates found"), [&](const Result& r) { return QString::number(r.foundOne); });
    add(QStringLiteral("key: a number"), [&](const Result& r) { return ms(r.keyNumber, 2); });
    add(QStringLiteral("  floor"), [&](const Result& r) { return ms(r.floorKeyNumber, 2); });
    add(QStringLiteral("look for other writers, us"), [&](const Result& r) { return ms(r.changeCheckUs, 1); });
    add(QStringLiteral("reload after a write"), [&](const Result& r) { return ms(r.reload); });
    add(QStringLiteral("  floor"), [&](const Result& r) { return ms(r.floorAll); });
    add(QStringLiteral("  ratio"), [&](const Result& r) { return ratio(r.reload, r.floorAll); });
    add(QStringLiteral("sort by description"), [&](const Result& r) { return ms(r.sortDescription); });
    add(QStringLiteral("sort by number"), [&](const Result& r) { return ms(r.sortNumber); });
    add(QStringLiteral("peak memory MB"),
        [&](const Result& r) { return r.peakKb > 0 ? Mb(r.peakKb * 1024) : QStringLiteral("-"); });
    add(QStringLiteral("  after a write's reload"), [&](const Result& r) {
        return r.peakAfterReloadKb > 0 ? Mb(r.peakAfterReloadKb * 1024) : QStringLiteral("-");
    });
    add(QStringLiteral("  empty library's process"),
        [&](const Result&) { return empty.peakKb > 0 ? Mb(empty.peakKb * 1024) : QStringLiteral("-"); });
    add(QStringLiteral("(peak - empty) / file"), [&](const Result& r) {
        return r.peakKb > 0 && empty.peakKb > 0
            ? fixed(double(r.peakKb - empty.peakKb) * 1024.0 / double(r.fileBytes), 2)
            : QStringLiteral("-");
    });
    if (longLine.measured)
        std::printf(
            "\nlong one-line template (%s MB): selected to its frame %.1f ms, peak memory for it %s MB (%.1f x the text)\n",
            qPrintable(Mb(longLine.textBytes)), longLine.ms, qPrintable(Mb(longLine.peakKb * 1024)),
            double(longLine.peakKb) * 1024.0 / double(longLine.textBytes));

    // The goals, each against what this run measured.
    auto at = [&](int n) -> const Result* {
        for (const auto& r : results)
            if (r.templates == n)
                return &r;
        return nullptr;
    };
    std::printf("\nGoals:\n");
    auto goal = [](const QString& what, bool measured, bool met, const QString& figure) {
        std::printf("  %-64s %-8s %s\n", qPrintable(what), measured ? (met ? "met" : "MISSED") : "-",
                    measured ? qPrintable(figure) : "not measured");
    };
    const Result* big = at(100000);
    const Result* mid = at(32766);
    goal(QStringLiteral("sort 100,000 by description within 100 ms"), big && big->sortDescription > 0,
         big && big->sortDescription <= 100, big ? fixed(big->sortDescription) + QStringLiteral(" ms") : QString());
    goal(QStringLiteral("sort 100,000 by number within 50 ms"), big && big->sortNumber > 0,
         big && big->sortNumber <= 50, big ? fixed(big->sortNumber) + QStringLiteral(" ms") : QString());
    for (const auto& [n, limit] : {std::pair{32766, 16.0}, std::pair{100000, 50.0}}) {
        const Result* r = at(n);
        const bool measured = r && r->keyAll > 0;
        goal(QStringLiteral("key, all match, at %1: under %2 ms and within 1.5 x floor").arg(n).arg(limit), measured,
             measured && r->keyAll < limit && r->keyAll <= 1.5 * r->floorKeyAll,
             measured ? QStringLiteral("%1 ms, %2 x").arg(fixed(r->keyAll, 2), ratio(r->keyAll, r->floorKeyAll))
                      : QString());
    }
    goal(QStringLiteral("key, 1 % match, at 32766: under 5 ms"), mid && mid->keyOne > 0, mid && mid->keyOne < 5,
         mid ? fixed(mid->keyOne, 2) + QStringLiteral(" ms") : QString());
    goal(QStringLiteral("reload after a write at 32766: within 1.2 x floor"), mid && mid->reload > 0,
         mid && mid->reload <= 1.2 * mid->floorAll,
         mid ? ratio(mid->reload, mid->floorAll) + QStringLiteral(" x") : QString());
    goal(QStringLiteral("start-up at 32766: within 100 ms of an empty library's"),
         mid && mid->startCold > 0 && empty.startMs > 0, mid && mid->startCold - empty.startMs <= 100,
         mid ? fixed(mid->startCold - empty.startMs) + QStringLiteral(" ms more") : QString());
    goal(QStringLiteral("long one-line template: frame within 200 ms, memory under 10 x"), longLine.measured,
         longLine.ms <= 200 && double(longLine.peakKb) * 1024.0 < 10.0 * double(longLine.textBytes),
         QStringLiteral("%1 ms, %2 x")
             .arg(fixed(longLine.ms),
                  fixed(double(longLine.peakKb) * 1024.0 / double(std::max<qint64>(1, longLine.textBytes)), 1)));
}
