#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class FTessary;

// Times the program's own code paths over generated libraries of several sizes
// and prints one table: the median of repeated runs, in milliseconds, beside
// what the same work costs elsewhere (the engine alone reading the list, grep
// searching the descriptions), and the goals each figure is held to.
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
        int cycles = 1000; // add, search, change and delete cycles for the memory of a long session
        // measure only these (list, window, search, find, sort, write, process, cycles, long-line); empty: all
        QStringList only;
    };

    explicit TessaryBench(Options options);
    int Run();

    // The child processes, each over the library in programDirectory.
    // MeasureProcess: the start-up to the first frame (processor time since the
    // process began, time on the wall since startedNs) and the peak memory once
    // the list shows all of its templates. MeasureLongLine: selects the long
    // one-line template, prints the time to its frame and the peak memory that
    // took. MeasureCycles: resident memory before and after the cycles.
    static int MeasureProcess(const QString& programDirectory, int templates, qint64 startedNs);
    static int MeasureLongLine(const QString& programDirectory);
    static int MeasureCycles(const QString& programDirectory, int cycles);

private:
    struct Result {
        int templates = 0;
        qint64 fileBytes = 0;
        double list = 0, floorList = 0;
        double lookUs = 0;
        double startCpu = 0, startWall = 0;
        qint64 peakKb = 0;
        double keyAll = 0, keyOne = 0, keyNumber = 0, keyUmlaut = 0, keyAscii5 = 0;
        double grepAll = 0, grepOne = 0, grepUmlaut = 0;
        int foundAll = 0, foundOne = 0, foundNumber = 0, foundUmlaut = 0, foundAscii5 = 0;
        double saveShown = 0, deleteShown = 0;
        double sortDescription = 0, sortNumber = 0;
        // Find in Templates: the term entered to the first template found in the list,
        // and to the search's end; the longest the dialog's events waited meanwhile.
        double findFirst = 0, findAll = 0, findNone = 0, findOneAll = 0, findGap = 0;
        int foundText = 0, foundTextOne = 0;
    };
    struct Start {
        double cpuMs = 0, wallMs = 0;
        qint64 peakKb = 0;
    };
    struct LongLine {
        bool measured = false;
        qint64 textBytes = 0;
        double ms = 0;
        qint64 peakKb = 0;
    };
    struct Cycles {
        bool measured = false;
        int cycles = 0;
        qint64 beforeKb = 0, afterKb = 0;
    };

    bool Wanted(const char* what) const;
    QString ProgramDirectoryFor(int templates, qint64 oneLineBytes = 0); // makes the library the first time
    // The descriptions of a library, one a line, for grep to search.
    QString DescriptionsFileFor(int templates);
    Result Measure(int templates);
    void MeasureWindow(Result& r);
    void MeasureWrites(Result& r, FTessary& window);
    void MeasureSort(Result& r, FTessary& window);
    void MeasureSearch(Result& r, FTessary& window);
    void MeasureFindText(Result& r, FTessary& window);
    double Floor(const QString& library, int runs, const QStringList& statement) const;
    double Grep(const QString& file, const QString& term, int runs) const;
    Start StartInChildren(const QString& programDirectory, int runs, int templates);
    LongLine MeasureLongLineInChildren();
    Cycles MeasureCyclesInChild();
    int RunsFor(int templates) const;
    void PrintTable(const QList<Result>& results, const Start& empty, const LongLine& longLine,
                    const Cycles& cycles) const;
    void WritePlotData(const QList<Result>& results) const;

    Options mOptions;
};
