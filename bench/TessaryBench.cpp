#include "TessaryBench.h"

#include "CTemplates.h"
#include "FSearch.h"
#include "FTessary.h"
#include "Library.h"
#include "PaintProbe.h"
#include "ProgramDirectory.h"
#include "TemplateGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Bump when the generator's output changes, so old cached libraries are not reused.
constexpr int LibraryVersion = 1;

const char* const LoadSql = "SELECT UID, Template_Number, Description, Template FROM Kovell ORDER BY Template_Number";

double Ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1.0e6; }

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

void Fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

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

int TessaryBench::RunsFor(int templates) const
{
    // The largest library takes seconds per run; fewer runs keep the whole bench short.
    return templates >= 100000 ? std::max(1, mOptions.runs / 2 + 1) : mOptions.runs;
}

QString TessaryBench::ProgramDirectoryFor(int templates)
{
    const QString dir = QDir(mOptions.dataDirectory).filePath(QStringLiteral("v%1-%2").arg(LibraryVersion).arg(templates));
    const QString library = dir + QStringLiteral("/Tessary.mdb");
    if (QFileInfo::exists(library))
        return dir;
    QDir().mkpath(dir);
    if (templates == 0) {
        CreateLibrary(library);
        return dir;
    }
    std::fprintf(stderr, "Making a library of %d templates...\n", templates);
    QProcess generate;
    generate.setProcessChannelMode(QProcess::ForwardedChannels);
    generate.start(mOptions.generator, {library, QString::number(templates)});
    if (!generate.waitForFinished(-1) || generate.exitStatus() != QProcess::NormalExit || generate.exitCode() != 0)
        Fail(QStringLiteral("%1 could not make %2").arg(mOptions.generator, library));
    return dir;
}

int TessaryBench::Run()
{
    try {
        const ProcessMeasure empty = MeasureInChild(ProgramDirectoryFor(0));
        QList<Result> results;
        for (int n : mOptions.sizes) {
            std::fprintf(stderr, "Measuring %d templates...\n", n);
            results.append(Measure(n));
        }
        PrintTable(results, empty);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

TessaryBench::Result TessaryBench::Measure(int templates)
{
    Result r;
    r.templates = templates;
    const QString dir = ProgramDirectoryFor(templates);
    const QString library = dir + QStringLiteral("/Tessary.mdb");
    r.fileBytes = QFileInfo(library).size();
    const int runs = RunsFor(templates);

    r.load = MedianOf(runs, [&] {
        CTemplates store(library);
        QElapsedTimer t;
        t.start();
        store.Load();
        const double ms = Ms(t);
        if (store.Count() != templates)
            Fail(QStringLiteral("%1 holds %2 templates, not %3").arg(library).arg(store.Count()).arg(templates));
        return ms;
    });

    // The engine's own shell reading the same rows: the floor for getting the data off the disk.
    r.sqlite = MedianOf(runs, [&] {
        QProcess shell;
        shell.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), library, QString::fromLatin1(LoadSql)});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            Fail(QStringLiteral("the sqlite3 program could not read %1").arg(library));
        return Ms(t);
    });

    SetProgramDirectory(dir);
    MeasureWindow(r);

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
    return r;
}

void TessaryBench::MeasureWindow(Result& r)
{
    const int runs = RunsFor(r.templates);

    // Start-up in a warm process: constructing the window to its first frame.
    r.startWarm = MedianOf(runs, [] {
        QElapsedTimer t;
        t.start();
        FTessary window;
        ShowFirstFrame(window);
        return Ms(t);
    });

    FTessary window;
    window.InitializeWindow();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        Fail(QStringLiteral("the main window was never shown"));
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    PaintProbe probe(grid->viewport());

    r.fillGrid = MedianOf(runs, [&] {
        probe.Reset();
        QElapsedTimer t;
        t.start();
        window.FillGrid();
        probe.WaitForPaint();
        return Ms(t);
    });

    // A template in the middle of the list is selected, changed and selected again.
    const QString uid = grid->CellText(grid->Rows() / 2, 0);
    window.SelectByUID(uid);
    r.reload = MedianOf(runs, [&] {
        probe.Reset();
        QElapsedTimer t;
        t.start();
        window.mTemplates.reset();
        window.Reload();
        window.ShowSelectedTemplate();
        window.SelectByUID(uid);
        probe.WaitForPaint();
        return Ms(t);
    });
    if (window.GetSelectedUID() != uid)
        Fail(QStringLiteral("the reload lost the selected template"));

    MeasureSearch(r, window);
}

void TessaryBench::MeasureSearch(Result& r, FTessary& window)
{
    const int runs = std::max(RunsFor(r.templates), 15);
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    const QString number = grid->CellText(grid->Rows() / 2, 1);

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
            QElapsedTimer t;
            t.start();
            QTest::keyClick(box, term.back().toLatin1());
            if (!probe.WaitForPaint())
                Fail(QStringLiteral("the search results were never drawn"));
            const double ms = Ms(t);
            *found = results->Rows() - 1;
            return ms;
        });
    };

    auto* byNumber = Child<QLineEdit>(&search, "txtNumber");
    r.keyNumber = keystroke(byNumber, number, &r.foundNumber);

    QTest::mouseClick(Child<QRadioButton>(&search, "optDescription"), Qt::LeftButton);
    auto* byDescription = Child<QLineEdit>(&search, "txtDescription");
    if (!byDescription->isEnabled())
        Fail(QStringLiteral("the description box did not open"));
    r.keyAll = keystroke(byDescription, QStringLiteral("e"), &r.foundAll);
    r.keyOne = keystroke(byDescription, QStringLiteral("invoice"), &r.foundOne);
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

int TessaryBench::MeasureProcess(const QString& programDirectory)
{
    try {
        SetProgramDirectory(programDirectory);
        QElapsedTimer t;
        t.start();
        FTessary window;
        ShowFirstFrame(window);
        const double startMs = Ms(t);
        PaintProbe probe(Child<ui::TemplateGrid>(&window, "grdDataGrid")->viewport());
        const qint64 peak = StatusKb("VmHWM:");

        // Every write lets go of the collection, then reads the library again.
        probe.Reset();
        window.mTemplates.reset();
        window.Reload();
        probe.WaitForPaint();
        const qint64 peakAfterReload = StatusKb("VmHWM:");
        std::printf("%.3f %lld %lld\n", startMs, peak, peakAfterReload);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

void TessaryBench::PrintTable(const QList<Result>& results, const ProcessMeasure& empty) const
{
    QString cpu;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly))
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("model name")) {
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
    std::printf("Tessary benchmarks: %d cores (%s), Qt %s, median of %d runs (%d at 100,000 templates), times in ms\n\n",
                QThread::idealThreadCount(), qPrintable(cpu), qVersion(), mOptions.runs, RunsFor(100000));

    auto row = [](const QStringList& cells) {
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += i == 0 ? cells[i].leftJustified(26) : cells[i].rightJustified(12);
        std::printf("%s\n", qPrintable(line));
    };
    auto fixed = [](double v, int decimals = 1) { return QString::number(v, 'f', decimals); };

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
    add(QStringLiteral("Load"), [&](const Result& r) { return fixed(r.load); });
    add(QStringLiteral("sqlite3 same query"), [&](const Result& r) { return fixed(r.sqlite); });
    add(QStringLiteral("Load / sqlite3"), [&](const Result& r) { return fixed(r.load / r.sqlite, 2); });
    add(QStringLiteral("FillGrid + frame"), [&](const Result& r) { return fixed(r.fillGrid, 2); });
    add(QStringLiteral("start-up, new process"), [&](const Result& r) { return fixed(r.startCold); });
    add(QStringLiteral("start-up, warm"), [&](const Result& r) { return fixed(r.startWarm); });
    add(QStringLiteral("key: \"e\" (all)"), [&](const Result& r) { return fixed(r.keyAll, 2); });
    add(QStringLiteral("  templates found"), [&](const Result& r) { return QString::number(r.foundAll); });
    add(QStringLiteral("key: \"invoice\" (1 %)"), [&](const Result& r) { return fixed(r.keyOne, 2); });
    add(QStringLiteral("  templates found"), [&](const Result& r) { return QString::number(r.foundOne); });
    add(QStringLiteral("key: a number"), [&](const Result& r) { return fixed(r.keyNumber, 2); });
    add(QStringLiteral("  templates found"), [&](const Result& r) { return QString::number(r.foundNumber); });
    add(QStringLiteral("reload after a write"), [&](const Result& r) { return fixed(r.reload); });
    add(QStringLiteral("peak memory MB"), [&](const Result& r) { return Mb(r.peakKb * 1024); });
    add(QStringLiteral("  after a write's reload"), [&](const Result& r) { return Mb(r.peakAfterReloadKb * 1024); });
    add(QStringLiteral("  empty window's process"), [&](const Result&) { return Mb(empty.peakKb * 1024); });
    add(QStringLiteral("(peak - empty) / file"), [&](const Result& r) {
        return fixed(double(r.peakKb - empty.peakKb) * 1024.0 / double(r.fileBytes), 2);
    });
    std::printf("\nTargets at 32766: key \"e\" < 16 ms, key 1 %% < 5 ms, Load / sqlite3 < 1.5, start-up < 300 ms,\n"
                "reload < 100 ms, (peak - empty) / file < 3.\n");
}
