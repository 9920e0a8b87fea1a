#pragma once

#include <QList>
#include <QString>
#include <functional>

class FTessary;

// Times the program's own code paths over generated libraries of several sizes
// and prints one table: median of repeated runs, in milliseconds.
class TessaryBench
{
public:
    struct Options {
        QString dataDirectory; // generated libraries are kept here between runs
        QString generator;     // the GenerateLibrary program
        QList<int> sizes;
        int runs = 7;
    };

    explicit TessaryBench(Options options);
    int Run();

    // The child process: opens the main window over the library in
    // programDirectory, prints its start-up time and peak memory, and returns.
    static int MeasureProcess(const QString& programDirectory);

private:
    struct Result {
        int templates = 0;
        qint64 fileBytes = 0;
        double load = 0, sqlite = 0, fillGrid = 0, startWarm = 0, startCold = 0;
        double keyAll = 0, keyOne = 0, keyNumber = 0, reload = 0;
        int foundAll = 0, foundOne = 0, foundNumber = 0;
        qint64 peakKb = 0, peakAfterReloadKb = 0;
    };
    struct ProcessMeasure {
        double startMs = 0;
        qint64 peakKb = 0, peakAfterReloadKb = 0;
    };

    QString ProgramDirectoryFor(int templates); // makes the library the first time
    Result Measure(int templates);
    void MeasureWindow(Result& r);
    void MeasureSearch(Result& r, FTessary& window);
    ProcessMeasure MeasureInChild(const QString& programDirectory);
    int RunsFor(int templates) const;
    void PrintTable(const QList<Result>& results, const ProcessMeasure& empty) const;

    Options mOptions;
};
