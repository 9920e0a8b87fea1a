#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class FTessary;

// Times the program's own code paths over generated libraries of several sizes
// and prints one table: median of repeated runs, in milliseconds, each beside
// its floor (the engine alone running the same statement on the same file).
class TessaryBench
{
public:
    struct Options {
        QString dataDirectory; // generated libraries are kept here between runs
        QString generator; // the GenerateLibrary program
        QString floor; // the SqliteFloor program
        QString plotData; // where the scaling figures go for the plot; empty: nowhere
        QList<int> sizes;
        int runs = 7;
        QStringList only; // measure only these (load, window, search, sort, process, long-line); empty: all
    };

    explicit TessaryBench(Options options);
    int Run();

    // The child processes. MeasureProcess opens the main window over the
    // library in programDirectory and prints its start-up time and peak memory;
    // MeasureLongLine selects the long one-line template and prints the time to
    // its frame and the peak memory that took.
    static int MeasureProcess(const QString& programDirectory);
    static int MeasureLongLine(const QString& programDirectory);

private:
    struct Result {
        int templates = 0;
        qint64 fileBytes = 0;
        double load = 0, floorAll = 0, fillGrid = 0, startWarm = 0, startCold = 0;
        double keyAll = 0, keyOne = 0, keyNumber = 0, reload = 0;
        double floorKeyAll = 0, floorKeyOne = 0, floorKeyNumber = 0;
        double sortDescription = 0, sortNumber = 0;
        double changeCheckUs = 0; // one look whether another program wrote, in microseconds
        int foundAll = 0, foundOne = 0, foundNumber = 0;
        qint64 peakKb = 0, peakAfterReloadKb = 0;
    };
    struct ProcessMeasure {
        double startMs = 0;
        qint64 peakKb = 0, peakAfterReloadKb = 0;
    };
    struct LongLine {
        bool measured = false;
        qint64 textBytes = 0;
        double ms = 0;
        qint64 peakKb = 0;
    };

    bool Wanted(const char* what) const;
    QString ProgramDirectoryFor(int templates, qint64 oneLineBytes = 0); // makes the library the first time
    Result Measure(int templates);
    void MeasureWindow(Result& r);
    void MeasureSort(Result& r, FTessary& window);
    void MeasureSearch(Result& r, FTessary& window);
    double Floor(const QString& library, int runs, const QStringList& statement) const;
    ProcessMeasure MeasureInChild(const QString& programDirectory);
    LongLine MeasureLongLineInChildren();
    int RunsFor(int templates) const;
    void PrintTable(const QList<Result>& results, const ProcessMeasure& empty, const LongLine& longLine) const;
    void WritePlotData(const QList<Result>& results) const;

    Options mOptions;
};
