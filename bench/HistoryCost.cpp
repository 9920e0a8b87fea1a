// What the history costs. Makes a library of N templates and changes each one
// C times through the program's own writes (batches of 10,000 changes, each
// change keeping the version it replaced, as an import with --replace does),
// and beside it the same templates written once, without history. Then prints
// both files' sizes and the time of a save (the change the window and
// tessary-cli make, one transaction with its sync) on each, the median of R
// saves of different templates, in processor time and on the wall; and what
// the history's own reads and its daily pruning take.
//   HistoryCost FOLDER [--templates N] [--changes C] [--saves R]
// The two libraries are made anew in FOLDER every run and removed at the end.
#include "bench/Measuring.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/LibraryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int ChangesPerBatch = 10000;

// A template's text: an HTML body of 200 bytes to 2 KB, the same for the same
// number, with the round of changes it comes from at its end.
QByteArray Text(qint32 number, int round)
{
    std::mt19937 random(quint32(number) * 2654435761u);
    const int lines = 3 + int(random() % 30);
    QByteArray text = "<div class=\"offer\">\n";
    for (int i = 0; i < lines; ++i)
        text += "  <p>Line " + QByteArray::number(i) + " of template " + QByteArray::number(number)
            + ": it's the customer's offer, valid until the end of the month.</p>\n";
    return text + "</div>\n<!-- revision " + QByteArray::number(round) + " -->\n";
}

QByteArray Description(qint32 number) { return "Bob's offer number " + QByteArray::number(number); }

struct Timed {
    double cpu = 0;
    double wall = 0;
};

template <typename Work>
Timed Time(Work work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = measuring::CpuNowMs();
    work();
    return {measuring::CpuNowMs() - cpu, double(wall.nsecsElapsed()) / 1.0e6};
}

Timed MedianTimed(const std::vector<Timed>& runs)
{
    std::vector<double> cpu;
    std::vector<double> wall;
    for (const Timed& t : runs) {
        cpu.push_back(t.cpu);
        wall.push_back(t.wall);
    }
    return {measuring::Median(cpu), measuring::Median(wall)};
}

// Writes the templates 1..n in batches; their texts as of round.
void WriteAll(Library& library, qint32 n, int round, bool insert)
{
    for (qint32 first = 1; first <= n; first += ChangesPerBatch) {
        library.WriteBatch(QStringLiteral("Cannot write the benchmark's templates: "), [&](Storage::Batch& batch) {
            for (qint32 number = first; number < first + ChangesPerBatch && number <= n; ++number) {
                const StoredText description{Description(number), false};
                const StoredText text{Text(number, round), false};
                if (insert)
                    batch.Insert(number, description, text, number); // UID = number
                else
                    batch.Replace(number, description, text);
            }
        });
    }
}

// R saves of different templates, spread over the library, each a new text for it.
Timed Saves(Library& library, qint32 n, int saves, int round)
{
    std::vector<Timed> times;
    std::mt19937 random(7);
    for (int i = 0; i <= saves; ++i) { // the first one warms up
        const auto list = library.Current();
        const int position = int(random() % quint32(n));
        const std::optional<StoredRow> shown = library.RowAt(*list, position);
        if (!shown)
            measuring::Fail(QStringLiteral("template at %1 cannot be read").arg(position));
        const StoredText text{Text(shown->number, round), false};
        const Timed t = Time([&] { library.Update(*shown, true, shown->number, shown->description, text); });
        if (i > 0)
            times.push_back(t);
    }
    return MedianTimed(times);
}

double MbOf(const QString& path) { return double(QFileInfo(path).size()) / 1048576.0; }

QString LoadAverage()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (!loadavg.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(loadavg.readAll()).section(QLatin1Char(' '), 0, 2);
}

int Run(const QString& folder, qint32 n, int changes, int saves)
{
    const QString withHistory = folder + QStringLiteral("/history-cost-with.mdb");
    const QString without = folder + QStringLiteral("/history-cost-without.mdb");
    for (const QString& path : {withHistory, without})
        for (const char* end : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(end));
    CreateLibrary(withHistory);
    CreateLibrary(without);

    std::printf("History cost: %d templates, each changed %d times; load average %s at the start\n", n, changes,
                qPrintable(LoadAverage()));
    Library a(withHistory);
    a.SetRetention(Retention{});
    const Timed made = Time([&] {
        WriteAll(a, n, 0, true);
        for (int round = 1; round <= changes; ++round)
            WriteAll(a, n, round, false);
    });
    Library b(without);
    b.SetRetention(Retention{});
    WriteAll(b, n, changes, true);

    std::printf("made in %.0f s on the wall (%d batches of up to %d writes)\n", made.wall / 1000.0,
                (changes + 1) * ((n + ChangesPerBatch - 1) / ChangesPerBatch), ChangesPerBatch);
    std::printf("%-40s %12s %12s\n", "", "history", "no history");
    std::printf("%-40s %12.1f %12.1f\n", "library file MB", MbOf(withHistory), MbOf(without));
    const Timed saveA = Saves(a, n, saves, changes + 1);
    const Timed saveB = Saves(b, n, saves, changes + 1);
    std::printf("%-40s %12.2f %12.2f\n", "save, processor ms (median)", saveA.cpu, saveB.cpu);
    std::printf("%-40s %12.2f %12.2f\n", "save, on the wall ms (median)", saveA.wall, saveB.wall);

    // What the History dialog reads first (the versions without texts), and one text.
    std::vector<Timed> reads;
    std::vector<Timed> texts;
    for (qint32 uid = 1; uid <= 21; ++uid) {
        std::vector<qint64> ids;
        reads.push_back(Time([&] { a.ReadHistory(uid, false, [&](const StoredVersion& v) { ids.push_back(v.id); }); }));
        if (ids.size() < size_t(changes))
            measuring::Fail(QStringLiteral("template %1 has %2 versions").arg(uid).arg(ids.size()));
        texts.push_back(Time([&] { a.ReadVersion(ids.back()); }));
    }
    std::printf("%-40s %12.2f\n", "a template's versions listed, ms", MedianTimed(reads).wall);
    std::printf("%-40s %12.2f\n", "a version's text read, ms", MedianTimed(texts).wall);

    // The daily pruning with nothing to remove (every version young), then 100
    // days on: every version beyond the newest 10 of a template goes.
    const Timed look = Time([&] { a.Prune(Retention{}, QDateTime::currentDateTimeUtc()); });
    std::printf("%-40s %12.0f\n", "daily pruning, nothing to remove, ms", look.wall);
    Retention tighter;
    tighter.versions = 2;
    Storage::Pruned pruned;
    const Timed prune = Time([&] { pruned = a.Prune(tighter, QDateTime::currentDateTimeUtc().addDays(100)); });
    std::printf("%-40s %12.0f  (%lld versions removed)\n", "pruning to 2 versions 100 days on, ms", prune.wall,
                pruned.versions);
    std::printf("load average %s at the end\n", qPrintable(LoadAverage()));

    for (const QString& path : {withHistory, without})
        QFile::remove(path);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tessary"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: HistoryCost FOLDER [--templates N] [--changes C] [--saves R]\n");
        return 2;
    }
    const QString folder = args.takeFirst();
    qint32 n = 100000;
    int changes = 10;
    int saves = 21;
    while (args.size() >= 2) {
        const QString option = args.takeFirst();
        const int value = args.takeFirst().toInt();
        if (value < 1) {
            std::fprintf(stderr, "HistoryCost: %s needs a whole number above 0\n", qPrintable(option));
            return 2;
        }
        if (option == QLatin1String("--templates"))
            n = value;
        else if (option == QLatin1String("--changes"))
            changes = value;
        else if (option == QLatin1String("--saves"))
            saves = value;
        else {
            std::fprintf(stderr, "HistoryCost: unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    if (!args.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "usage: HistoryCost FOLDER [--templates N] [--changes C] [--saves R]\n");
        return 2;
    }
    try {
        return Run(folder, n, changes, saves);
    } catch (const Failure& f) {
        std::fprintf(stderr, "HistoryCost: %s\n", qPrintable(f.Message()));
        return 1;
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "HistoryCost: %s\n", e.what());
        return 1;
    }
}
