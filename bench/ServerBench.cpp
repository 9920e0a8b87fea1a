// The library on a PostgreSQL server beside the library file: the list read, a
// search keystroke, a save and a search in the texts at several sizes; and a
// concurrency run of writer processes and following readers on one server
// library, which must end with no lost update and no number given twice.
//   ServerBench --server ADDRESS --data DIR --generator PATH [--sizes 1000,10000,100000] [--runs 5]
//   ServerBench --server ADDRESS --concurrency SECONDS [--writers 8] [--viewers 2]
// ADDRESS reaches the server's maintenance database (postgresql:///postgres?host=...);
// the bench makes a database of its own for each library there and drops it after.
#include "bench/Measuring.h"
#include "store/DescriptionMatch.h"
#include "store/Engines.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/LibraryCopy.h"
#include "store/TextSearch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <libpq-fe.h>

#include <cstdio>
#include <poll.h>

namespace {

using namespace measuring;

// Set once in main from --server; every Database is created and dropped through it, and
// DatabaseAddress builds the other databases' addresses from it.
QString gServer; // the maintenance database's address

// Opens a connection for this one statement and closes it before checking the status, so nothing
// stays open when Fail throws; the error text is read before PQfinish frees it. The empty notice
// processor silences the notices that DROP ... IF EXISTS sends.
void Run(const QString& address, const QString& sql)
{
    PGconn* conn = PQconnectdb(address.toUtf8().constData());
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr); // "does not exist, skipping"
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const auto status = PQresultStatus(result);
    const QString error = QString::fromUtf8(PQerrorMessage(conn));
    PQclear(result);
    PQfinish(conn);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(QStringLiteral("the server refused %1: %2").arg(sql, error));
}

// Gives the first column of the first row as text; a result with no rows counts as refused, so
// only queries that always return a row, such as count(*), fit here.
QString Query(const QString& address, const QString& sql)
{
    PGconn* conn = PQconnectdb(address.toUtf8().constData());
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0;
    const QString value = ok ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
    const QString error = QString::fromUtf8(PQerrorMessage(conn));
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        Fail(QStringLiteral("the server refused %1: %2").arg(sql, error));
    return value;
}

// The address of another database on the same server.
QString DatabaseAddress(const QString& name)
{
    QString address = gServer;
    const qsizetype slash = address.indexOf(QLatin1Char('/'), QStringLiteral("postgresql://").size());
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    return address.left(slash + 1) + name + (query >= 0 ? address.mid(query) : QString());
}

// A database of its own, dropped when done.
class Database
{
public:
    // Each run reuses the same names, so the constructor drops any database left under the name
    // (FORCE ends sessions still on it) before creating it. The name goes into the SQL unquoted
    // and must be a plain identifier such as bench_1000.
    explicit Database(const QString& name)
        : mName(name)
    {
        Run(gServer, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        Run(gServer, QStringLiteral("CREATE DATABASE %1").arg(name));
    }
    ~Database() { Run(gServer, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(mName)); }
    QString Address() const { return DatabaseAddress(mName); }

private:
    QString mName;
};

// Gives DIR/v1-N/Tessary.mdb and runs the generator with that path and the count only when the
// file is missing; a nonzero exit fails.
QString FileFor(const QString& data, const QString& generator, int templates)
{
    // The same libraries as the window's benchmark, made once.
    const QString dir = QDir(data).filePath(QStringLiteral("v1-%1").arg(templates));
    const QString library = dir + QStringLiteral("/Tessary.mdb");
    if (QFileInfo::exists(library))
        return library;
    QDir().mkpath(dir);
    std::fprintf(stderr, "Making a library of %d templates...\n", templates);
    if (QProcess::execute(generator, {library, QString::number(templates)}) != 0)
        Fail(QStringLiteral("%1 could not make %2").arg(generator, library));
    return library;
}

// One figure per engine; MeasureOn fills one side through a member pointer, so the file and server
// runs share a Row.
struct Row {
    double file = 0;
    double server = 0;
};

// One library's figures on either engine.
void MeasureOn(const QString& location, int runs, double Row::*on, Row& read, Row& key, Row& save, Row& text)
{
    // Each run opens a new Library, but the Stopwatch starts only after it is made, so opening is
    // left out and only the list read is timed.
    read.*on = MedianOf(runs, [&] {
        Library fresh(location);
        Stopwatch watch;
        fresh.Current();
        return watch.Ms();
    });
    Library library(location);
    const auto list = library.Current();
    const DescriptionPattern german = DescriptionPattern::ForTerm(QStringLiteral("german"));
    // The list is read once outside the timing, so this times only the in-memory match.
    key.*on = MedianOf(runs, [&] {
        Stopwatch watch;
        const auto found = list->Matching(german);
        return found.empty() ? watch.Ms() : watch.Ms();
    });
    int round = 0;
    // Each save takes the middle row from a fresh list, because the previous save changed that
    // row. The counter makes every text differ, including MedianOf's warm-up: the third call
    // appends "<!-- 3 -->". The appended text grows with each run.
    save.*on = MedianOf(runs, [&] {
        const auto row = library.RowAt(*library.Current(), list->Count() / 2);
        if (!row)
            Fail(QStringLiteral("the row to change is gone"));
        const QByteArray text = row->text.bytes + "<!-- " + QByteArray::number(++round) + " -->";
        Stopwatch watch;
        library.Update(*row, true, row->number, row->description, {text, row->text.blob});
        return watch.Ms();
    });
    // found is only counted; the figure is the time of one full search.
    text.*on = MedianOf(runs, [&] {
        int found = 0;
        Stopwatch watch;
        FindInTexts(library, QStringLiteral("quarterly"), [&](const StoredRow&) { ++found; });
        return watch.Ms();
    });
}

// For each size, the file side is timed on a temporary copy, because saves change it. The server
// side gets a new database filled from the unchanged generated file. Both sides are measured into
// the same four Rows, and all lines are printed once every size is done.
int Compare(const QString& data, const QString& generator, const QList<int>& sizes, int runs)
{
    std::printf("%-40s", "wall ms, median");
    for (int n : sizes)
        std::printf("%20d", n);
    std::printf("\n%-40s", "");
    for (int i = 0; i < sizes.size(); ++i)
        std::printf("%20s", "file / server");
    std::printf("\n");
    QList<Row> read, key, save, text;
    QList<double> serverLike;
    for (int n : sizes) {
        const QString file = FileFor(data, generator, n);
        // The copy directory and the database last one iteration; the database is dropped first,
        // being declared later.
        QTemporaryDir copyDir;
        const QString working = copyDir.filePath(QStringLiteral("Tessary.mdb"));
        QFile::copy(file, working); // the saves change it
        Database db(QStringLiteral("bench_%1").arg(n));
        std::fprintf(stderr, "Copying %d templates to the server...\n", n);
        CopyLibrary(file, db.Address());
        // Refreshes the planner's statistics after the bulk copy, so the first timed queries are
        // not planned without them.
        Run(db.Address(), QStringLiteral("VACUUM ANALYZE"));
        Row r, k, s, t;
        MeasureOn(working, runs, &Row::file, r, k, s, t);
        MeasureOn(db.Address(), runs, &Row::server, r, k, s, t);
        read << r;
        key << k;
        save << s;
        text << t;
        // For comparison only: the server's own LIKE, which folds case by the
        // database's rules and cannot read bytes that are no UTF-8.
        serverLike << MedianOf(runs, [&] {
            Stopwatch watch;
            Query(db.Address(), QStringLiteral(R"(SELECT count(*) FROM "Kovell" WHERE convert_from("Description",
                                               'UTF8') ILIKE '%german%')"));
            return watch.Ms();
        });
    }
    // Each size prints as an 11-wide file figure, " /" and a 7-wide server figure, 20 characters
    // in all, matching the header columns.
    const auto print = [&](const char* name, const QList<Row>& rows) {
        std::printf("%-40s", name);
        for (const Row& row : rows)
            std::printf("%11.1f /%7.1f", row.file, row.server);
        std::printf("\n");
    };
    print("list read (numbers, descriptions)", read);
    print("key \"german\": the match in memory", key);
    print("save: compare and write one template", save);
    print("search in the texts (\"quarterly\")", text);
    std::printf("%-40s", "the server's ILIKE, for comparison");
    for (double ms : serverLike)
        std::printf("%11s /%7.1f", "-", ms);
    std::printf("\n");
    return 0;
}

// ---- the concurrency run ----------------------------------------------------

// Each template's text is a counter that every change raises by one, from what
// the writer read. A lost update (a change over another's, unseen) would leave
// the counters short of the changes that went through.
QByteArray Counter(qint64 n) { return "count " + QByteArray::number(n); }
// Skips the six characters of "count ": "count 41" gives 41.
qint64 CounterOf(const QByteArray& text) { return text.mid(6).toLongLong(); }

// Repeats random operations until the time is up: ops 0-5 raise a random template's counter by
// one, 6-8 add a template and 9 deletes one; an empty list always leads to an add. A Failure
// counts as refused and is printed only when Plain. The five totals go to stdout in the order that
// Concurrency reads them.
int Writer(const QString& address, int seconds, quint32 seed)
{
    QRandomGenerator random(seed);
    Library library(address);
    qint64 changes = 0, adds = 0, deletes = 0, refused = 0, deletedCounts = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        try {
            const auto list = library.Current();
            const int op = int(random.bounded(10));
            // bounded(Count()) needs a count above 0, hence the check. The delete branch is
            // reached only with op 9 and a non-empty list, since an empty list is caught by the
            // add branch.
            if (op < 6 && list->Count() > 0) {
                const auto row = library.RowAt(*list, int(random.bounded(list->Count())));
                if (!row)
                    continue;
                library.Update(*row, true, row->number, row->description,
                               {Counter(CounterOf(row->text.bytes) + 1), false});
                ++changes;
            } else if (op < 9 || list->Count() == 0) {
                // Numbers from a small range: writers meet on the same ones.
                library.Insert(qint32(random.bounded(1, 400)), {"added", false}, {Counter(0), false});
                ++adds;
            } else {
                const auto row = library.RowAt(*list, int(random.bounded(list->Count())));
                if (!row)
                    continue;
                library.Delete(*row, true);
                // Added only after Delete returns, so a refused delete adds nothing; these
                // counters leave the library, and Concurrency adds them back when checking for
                // lost updates.
                deletedCounts += CounterOf(row->text.bytes);
                ++deletes;
            }
        } catch (const Failure& f) {
            if (f.WhatKind() == Failure::Kind::Plain)
                std::fprintf(stderr, "writer: %s\n", f.what());
            ++refused;
        }
    }
    std::printf("%lld %lld %lld %lld %lld\n", changes, adds, deletes, refused, deletedCounts);
    return 0;
}

// A reader that follows the library as a window does: on each notification,
// and once a second, it reads the list again when another program wrote.
int Viewer(const QString& address, int seconds)
{
    // Waits up to a second on the library's wake socket, then checks whether its list is outdated
    // and rereads it if so. It prints how many times it reread.
    Library library(address);
    auto list = library.Current();
    qint64 followed = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        pollfd wait{library.WakeSocket(), POLLIN, 0};
        ::poll(&wait, 1, 1000);
        library.TakeWakes();
        try {
            if (library.Outdated(*list)) {
                list = library.Current();
                ++followed;
            }
        } catch (const Failure& f) {
            std::fprintf(stderr, "viewer: %s\n", f.what());
        }
    }
    std::printf("%lld\n", followed);
    return 0;
}

// Fills a new database with templates 1 to 200 at counter 0, then starts the writers and viewers
// as child processes of this program. It sums their reports and checks the live counters plus the
// deleted ones against the changes made. Exits 0 only with no lost update and no number held
// twice.
int Concurrency(int seconds, int writers, int viewers)
{
    Database db(QStringLiteral("bench_concurrency"));
    CreateLibraryAt(db.Address());
    {
        Library library(db.Address());
        for (int n = 1; n <= 200; ++n)
            library.Insert(n, {"start", false}, {Counter(0), false});
    }
    std::vector<std::unique_ptr<QProcess>> children;
    const auto start = [&](const QStringList& arguments) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::SeparateChannels);
        // Children run this same program; main handles --writer and --viewer before anything else,
        // with the database address, the seconds and, for writers, a seed from 1 upward as
        // positional arguments.
        child->start(QCoreApplication::applicationFilePath(), arguments);
        children.push_back(std::move(child));
    };
    for (int w = 0; w < writers; ++w)
        start({QStringLiteral("--server"), gServer, QStringLiteral("--writer"), db.Address(), QString::number(seconds),
               QString::number(w + 1)});
    for (int v = 0; v < viewers; ++v)
        start(
            {QStringLiteral("--server"), gServer, QStringLiteral("--viewer"), db.Address(), QString::number(seconds)});
    qint64 changes = 0, adds = 0, deletes = 0, refused = 0, deletedCounts = 0;
    QList<qint64> followed;
    // Children are waited for in start order, so the first writers entries are writers and print
    // five numbers; the rest are viewers and print one. Each gets the run time plus two minutes.
    for (size_t i = 0; i < children.size(); ++i) {
        QProcess& child = *children[i];
        if (!child.waitForFinished(seconds * 1000 + 120000) || child.exitCode() != 0)
            Fail(QStringLiteral("a child process failed: %1").arg(QString::fromUtf8(child.readAllStandardError())));
        std::fputs(child.readAllStandardError().constData(), stderr);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (int(i) < writers) {
            changes += words.value(0).toLongLong();
            adds += words.value(1).toLongLong();
            deletes += words.value(2).toLongLong();
            refused += words.value(3).toLongLong();
            deletedCounts += words.value(4).toLongLong();
        } else {
            followed << words.value(0).toLongLong();
        }
    }
    qint64 liveCounts = 0;
    // Sums the counters of every template still in the library.
    Library(db.Address()).ReadAll([&](const StoredRow& row) { liveCounts += CounterOf(row.text.bytes); });
    const QString shared = Query(db.Address(), QStringLiteral(R"(SELECT count(*) FROM (SELECT "Template_Number" FROM
                                 "Kovell" GROUP BY "Template_Number" HAVING count(*) > 1) AS twice)"));
    const qint64 writes = changes + adds + deletes;
    std::printf("%d writer processes and %d following readers on one server library for %d s:\n", writers, viewers,
                seconds);
    std::printf("  writes that went through: %lld (%lld changes, %lld adds, %lld deletes), %.0f a second\n", writes,
                changes, adds, deletes, double(writes) / seconds);
    std::printf("  writes refused as the rules say (changed, deleted or number taken meanwhile): %lld\n", refused);
    // With 1000 changes, live counters summing to 900 and deleted ones to 100, this prints 0 lost
    // updates; a positive figure means changes were written over unseen.
    std::printf("  lost updates: %lld (changes that went through %lld, counted in the texts %lld)\n",
                changes - (liveCounts + deletedCounts), changes, liveCounts + deletedCounts);
    std::printf("  numbers held by more than one template: %s\n", qPrintable(shared));
    std::printf("  lists read again by the readers:");
    for (qint64 f : followed)
        std::printf(" %lld", f);
    std::printf("\n");
    // Exits 1 when changes are missing from the counters or any number is held by more than one
    // template.
    return changes == liveCounts + deletedCounts && shared == QLatin1String("0") ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The server's work runs in its own processes, which this process's processor time would miss.
    // Setting the variable here also reaches the children, which inherit the environment.
    qputenv("TESSARY_BENCH_CLOCK", "wall"); // the server works in processes of its own
    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("The maintenance database."),
                                    QStringLiteral("ADDRESS"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Generated libraries."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption generator(QStringLiteral("generator"), QStringLiteral("GenerateLibrary."),
                                       QStringLiteral("PATH"));
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Library sizes."), QStringLiteral("LIST"),
                                   QStringLiteral("1000,10000,100000"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs a figure."), QStringLiteral("N"),
                                  QStringLiteral("5"));
    const QCommandLineOption concurrency(QStringLiteral("concurrency"), QStringLiteral("The concurrency run."),
                                         QStringLiteral("SECONDS"));
    const QCommandLineOption writers(QStringLiteral("writers"), QStringLiteral("Writer processes."),
                                     QStringLiteral("N"), QStringLiteral("8"));
    const QCommandLineOption viewers(QStringLiteral("viewers"), QStringLiteral("Following readers."),
                                     QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption writer(QStringLiteral("writer")), viewer(QStringLiteral("viewer"));
    parser.addOptions({server, data, generator, sizes, runs, concurrency, writers, viewers, writer, viewer});
    parser.process(app);
    gServer = parser.value(server);
    const QStringList args = parser.positionalArguments();
    try {
        // Child modes are dispatched before --server is required, since they get their database
        // address as a positional argument.
        if (parser.isSet(writer))
            return Writer(args.value(0), args.value(1).toInt(), args.value(2).toUInt());
        if (parser.isSet(viewer))
            return Viewer(args.value(0), args.value(1).toInt());
        if (gServer.isEmpty())
            Fail(QStringLiteral("give --server ADDRESS"));
        if (parser.isSet(concurrency))
            return Concurrency(parser.value(concurrency).toInt(), parser.value(writers).toInt(),
                               parser.value(viewers).toInt());
        // "1000,10000" gives [1000, 10000]; an entry that is not a number becomes 0.
        QList<int> list;
        for (const QString& s : parser.value(sizes).split(QLatin1Char(',')))
            list << s.toInt();
        return Compare(parser.value(data), parser.value(generator), list, parser.value(runs).toInt());
    } catch (const Failure& f) {
        std::fprintf(stderr, "ServerBench: %s\n", f.what());
        return 1;
    }
}
