/*
 * Sets up the Qt application and reads the command line, then either acts as one of the bench's
 * internal child measurements or runs the whole bench. The options --process, --long-line and
 * --cycles each send control to a static TessaryBench measurement and return its exit code at
 * once. Without them, every other option is gathered into TessaryBench::Options. Library sizes are
 * checked before anything is measured, and runs and cycle counts are made positive. The result of
 * TessaryBench::Run becomes the exit code.
 */
#include "bench/TessaryBench.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

int main(int argc, char* argv[])
{
    // A requested frame is drawn at once: the times show the work, not the frame pacing.
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QApplication app(argc, argv);
    // Registers the compiled artwork resources so their files can be opened through resource
    // paths.
    Q_INIT_RESOURCE(artwork);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times Tessary's list, start-up, search, sort and writes over generated libraries."));
    parser.addHelpOption();
    // The default folders and programs are found relative to this program's own folder, not the
    // working directory, so the bench finds them wherever it is started from.
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder for the generated libraries."),
                                  QStringLiteral("folder"),
                                  QDir(app.applicationDirPath()).filePath(QStringLiteral("../bench-data")));
    const QCommandLineOption generator(
        QStringLiteral("generator"), QStringLiteral("The GenerateLibrary program."), QStringLiteral("file"),
        QDir(app.applicationDirPath()).filePath(QStringLiteral("../tools/GenerateLibrary")));
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Library sizes, comma-separated."),
                                   QStringLiteral("list"), QStringLiteral("1000,3162,10000,32766,100000,1000000"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Repetitions per measurement."),
                                  QStringLiteral("count"), QStringLiteral("7"));
    const QCommandLineOption floor(QStringLiteral("floor"), QStringLiteral("The SqliteFloor program."),
                                   QStringLiteral("file"),
                                   QDir(app.applicationDirPath()).filePath(QStringLiteral("SqliteFloor")));
    const QCommandLineOption plotData(QStringLiteral("plot-data"),
                                      QStringLiteral("Write the scaling figures for the plot here."),
                                      QStringLiteral("file"));
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral("Measure only these, comma-separated: list, window, sort, search, find, write, process, cycles, "
                       "long-line."),
        QStringLiteral("list"));
    // These three are for children started from this same program; each takes the program folder
    // to measure over.
    const QCommandLineOption process(QStringLiteral("process"),
                                     QStringLiteral("Internal: measure one process over a program folder."),
                                     QStringLiteral("folder"));
    const QCommandLineOption longLine(QStringLiteral("long-line"),
                                      QStringLiteral("Internal: show the long one-line template."),
                                      QStringLiteral("folder"));
    const QCommandLineOption cycleCount(QStringLiteral("cycle-count"),
                                        QStringLiteral("Add, search, change and delete cycles for the memory row."),
                                        QStringLiteral("count"), QStringLiteral("1000"));
    const QCommandLineOption cycles(QStringLiteral("cycles"),
                                    QStringLiteral("Internal: run that many cycles over a program folder."),
                                    QStringLiteral("count"));
    parser.addOptions({data, generator, floor, plotData, sizes, runs, only, cycleCount, process, longLine, cycles});
    parser.process(app);

    // The child modes are checked in this order, so --process wins if several are given. Its
    // positional arguments are the template count and the start time in nanoseconds; a missing one
    // reads as 0, because value() of an absent index is an empty string and its toInt() is 0.
    if (parser.isSet(process))
        return TessaryBench::MeasureProcess(parser.value(process), parser.positionalArguments().value(0).toInt(),
                                            parser.positionalArguments().value(1).toLongLong());
    if (parser.isSet(longLine))
        return TessaryBench::MeasureLongLine(parser.value(longLine));
    // Here the folder is the positional argument and the option's value is the cycle count.
    if (parser.isSet(cycles))
        return TessaryBench::MeasureCycles(parser.positionalArguments().value(0), parser.value(cycles).toInt());

    TessaryBench::Options options;
    // Made absolute against the current folder.
    options.dataDirectory = QDir(parser.value(data)).absolutePath();
    options.generator = parser.value(generator);
    options.floor = parser.value(floor);
    options.plotData = parser.value(plotData);
    // SkipEmptyParts turns an absent --only into an empty list, which means measure everything.
    options.only = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& s : parser.value(sizes).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = s.trimmed().toInt(&ok);
        // Any bad entry stops the bench with exit code 2 before any library is made; for example,
        // "1000,0" fails on 0 and "1000,ten" fails on "ten".
        if (!ok || n < 1) {
            std::fprintf(stderr, "TessaryBench: %s is no library size\n", qPrintable(s));
            return 2;
        }
        options.sizes.append(n);
    }
    // toInt() gives 0 for text that is no number, so --runs=abc and --runs=0 both become 1 run.
    options.runs = std::max(1, parser.value(runs).toInt());
    options.cycles = std::max(1, parser.value(cycleCount).toInt());
    return TessaryBench(options).Run();
}
