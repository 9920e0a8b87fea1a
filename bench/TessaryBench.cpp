/*
 * Benchmarks the program by driving its real main window and dialogs with synthetic Qt input and
 * timing each action from the input to the next paint of the affected view. Run calls the parts in
 * a fixed order: the empty-library start-up, then Measure for each size (list read, window
 * actions, start-up), then the long one-line template, then the add, search, change and delete
 * cycles. After that, PrintTable reports the figures against goals and WritePlotData writes them
 * for plotting. Libraries are generated once per size into the data directory and reused.
 * Start-up, long-line and cycle figures come from child runs of this same executable started with
 * --process, --long-line or --cycles; each prints its figures as words on standard output. Any
 * std::exception that reaches a top-level entry point is printed and turns into exit status 1.
 */
#include "bench/TessaryBench.h"

#include "bench/Measuring.h"
#include "bench/PaintProbe.h"
#include "editor/FAdd.h"
#include "mainwin/FFindText.h"
#include "mainwin/FTessary.h"
#include "search/FSearch.h"
#include "store/CTemplates.h"
#include "store/Library.h"
#include "store/LibraryFile.h"
#include "store/ProgramDirectory.h"
#include "ui/MessageBox.h"
#include "ui/TemplateGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>
#include <sqlite3.h>

using namespace measuring;

namespace {

// Bump when the generator's output changes, so old cached libraries are not reused.
constexpr int LibraryVersion = 1;

// The long one-line template: a minified page of 5 MB.
constexpr qint64 LongLineBytes = 5 * 1000 * 1000;

// Loads the library into the window and returns once its first frame is drawn.
// asTheProgram: everything the program's start does (Main), the wait for the
// first automatic backup too.
void ShowFirstFrame(FTessary& window, bool asTheProgram = false)
{
    // The probe is set on the grid's viewport before the window is initialised and shown, so the
    // first paint cannot happen before it is watched.
    PaintProbe probe(Child<ui::TemplateGrid>(&window, "grdDataGrid")->viewport());
    window.InitializeWindow();
    window.show();
    // Backups are started only after show, so a program-like start counts them in its time to the
    // first frame.
    if (asTheProgram)
        window.StartAutomaticBackups();
    if (!probe.WaitForPaint())
        Fail(QStringLiteral("the main window was never drawn"));
}

void Trigger(FTessary& window, FTessary::Command command)
{
    // The command goes through the window's own QAction, found by the object name ActionName gives
    // it, rather than through a direct method call.
    Child<QAction>(&window, qPrintable(FTessary::ActionName(command)))->trigger();
}

// The editor filled in and saved, as a user does it.
void FillAndSave(FAdd* editor, const QString& description, const QString& text)
{
    Child<QLineEdit>(editor, "txtFields(1)")->setText(description);
    // An empty text leaves the template field as the editor filled it; the change step of a cycle
    // relies on this to alter only the description.
    if (!text.isEmpty())
        Child<QPlainTextEdit>(editor, "rtbTemplate")->setPlainText(text);
    Child<QPushButton>(editor, "cmdSave")->click();
}

// The child's whole output is trimmed of its closing newline and split on single spaces; callers
// check the word count: three from --process, two from --long-line and --cycles.
QStringList Words(QProcess& child)
{
    return QString::fromLatin1(child.readAllStandardOutput().trimmed()).split(QLatin1Char(' '));
}

} // namespace

TessaryBench::TessaryBench(Options options)
    : mOptions(std::move(options))
{
}

// An empty only list wants every part; otherwise names must match exactly, so with only = {"list",
// "sort"} Wanted("search") is false.
bool TessaryBench::Wanted(const char* what) const
{
    return mOptions.only.isEmpty() || mOptions.only.contains(QString::fromLatin1(what));
}

// With 9 runs, a library of 100,000 or more gets max(3, 9/2 + 1) = 5 runs, while 99,999 still gets
// 9; with 1 run asked for it gets 3, more than asked.
int TessaryBench::RunsFor(int templates) const
{
    // The largest libraries take seconds per run; fewer runs keep the whole bench short.
    return templates >= 100000 ? std::max(3, mOptions.runs / 2 + 1) : mOptions.runs;
}

QString TessaryBench::ProgramDirectoryFor(int templates, qint64 oneLineBytes)
{
    // The directory name carries the generator version, the size and any long line: 1000 templates
    // give "v1-1000", and the long-line library gives "v1-1-line5000000".
    const QString name = oneLineBytes > 0
        ? QStringLiteral("v%1-%2-line%3").arg(LibraryVersion).arg(templates).arg(oneLineBytes)
        : QStringLiteral("v%1-%2").arg(LibraryVersion).arg(templates);
    const QString dir = QDir(mOptions.dataDirectory).filePath(name);
    const QString library = dir + QStringLiteral("/Tessary.mdb");
    // An existing Tessary.mdb counts as finished, so generation happens once per name; changing
    // LibraryVersion gives new names and so fresh libraries.
    if (QFileInfo::exists(library))
        return dir;
    QDir().mkpath(dir);
    // The empty library is made here in this process; every other size goes to the generator
    // program.
    if (templates == 0 && oneLineBytes == 0) {
        CreateLibrary(library);
        return dir;
    }
    std::fprintf(stderr, "Making a library of %d templates...\n", templates);
    QStringList arguments{library, QString::number(templates)};
    if (oneLineBytes > 0)
        arguments << QStringLiteral("--one-line") << QString::number(oneLineBytes);
    QProcess generate;
    // Only the generator's error channel is forwarded, so its progress shows on this console while
    // its standard output is left unread.
    generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    generate.start(mOptions.generator, arguments);
    // waitForFinished(-1) waits without a time limit, since the largest libraries can take long to
    // generate.
    if (!generate.waitForFinished(-1) || generate.exitStatus() != QProcess::NormalExit || generate.exitCode() != 0)
        Fail(QStringLiteral("%1 could not make %2").arg(mOptions.generator, library));
    return dir;
}

// Produces the text that grep searches: one description per line, in list order, cached beside the
// library.
QString TessaryBench::DescriptionsFileFor(int templates)
{
    const QString dir = ProgramDirectoryFor(templates);
    const QString file = dir + QStringLiteral("/descriptions.txt");
    if (QFileInfo::exists(file))
        return file;
    // Each description as the list shows it, one a line.
    CTemplates store(dir + QStringLiteral("/Tessary.mdb"));
    // The descriptions are read through the program's own store, so grep sees each one as the list
    // holds it.
    store.Load();
    const auto list = store.List();
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("cannot write %1").arg(file));
    // Newlines inside a description become spaces; this keeps one description per line, so grep -c
    // counts templates rather than lines.
    for (int i = 0; i < list->Count(); ++i)
        out.write(list->Description(i).replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8() + '\n');
    return file;
}

int TessaryBench::Run()
{
    try {
        Start empty;
        // The empty-library start-up is measured first; the table and the first goal divide each
        // size's start-up by it.
        if (Wanted("process"))
            empty = StartInChildren(ProgramDirectoryFor(0), mOptions.runs, 0);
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
        Cycles cycles;
        if (Wanted("cycles")) {
            std::fprintf(stderr, "Measuring %d cycles of add, search, change and delete...\n", mOptions.cycles);
            cycles = MeasureCyclesInChild();
        }
        // The table is printed before the plot data is written, so a plot file that cannot be
        // opened still leaves the table on screen.
        PrintTable(results, empty, longLine, cycles);
        WritePlotData(results);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

// Runs the floor program with the library, the run count and the statement words, for example
// {"list"}, and returns the median of the times it prints one per line.
double TessaryBench::Floor(const QString& library, int runs, const QStringList& statement) const
{
    QProcess floor;
    floor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    floor.start(mOptions.floor, QStringList{library, QString::number(runs)} + statement);
    if (!floor.waitForFinished(-1) || floor.exitCode() != 0)
        Fail(QStringLiteral("%1 failed on %2").arg(mOptions.floor, library));
    std::vector<double> times;
    // Blank lines, such as the one after the final newline, are skipped so they add no zero times.
    for (const QByteArray& line : floor.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.toDouble());
    return Median(times);
}

double TessaryBench::Grep(const QString& file, const QString& term, int runs) const
{
    // grep's own processor time (or its time on the wall), each run a process of its own.
    return MedianOf(runs, [&] {
        QProcess grep;
        // The children's processor time is read before and after the wait, and the difference is
        // taken as grep's own time; the wall clock is used instead when WallClock() says so.
        const double cpu = ChildrenCpuMs();
        QElapsedTimer wall;
        wall.start();
        // -i ignores case, -F takes the term as a fixed string, and -c prints only a count of
        // matching lines, so printing the matches costs nothing.
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-i"), QStringLiteral("-F"), QStringLiteral("-c"), term, file});
        if (!grep.waitForFinished(-1))
            Fail(QStringLiteral("grep did not run"));
        return WallClock() ? double(wall.nsecsElapsed()) / 1.0e6 : ChildrenCpuMs() - cpu;
    });
}

TessaryBench::Result TessaryBench::Measure(int templates)
{
    Result r;
    r.templates = templates;
    const QString dir = ProgramDirectoryFor(templates);
    const QString library = dir + QStringLiteral("/Tessary.mdb");
    // The file size is kept for the table and for the peak-memory-to-file ratios.
    r.fileBytes = QFileInfo(library).size();
    const int runs = RunsFor(templates);

    if (Wanted("list")) {
        // The list a window holds: every number and description, read into a new session.
        r.list = MedianOf(runs, [&] {
            // Each run builds a new store so that every Load starts a fresh session; the count
            // check catches a library that does not hold the size its name says.
            CTemplates store(library);
            Stopwatch t;
            store.Load();
            const double ms = t.Ms();
            if (store.Count() != templates)
                Fail(QStringLiteral("%1 holds %2 templates, not %3").arg(library).arg(store.Count()).arg(templates));
            return ms;
        });
        // The engine-alone floor runs the same list statement on the same file, for comparison
        // with the list read above.
        r.floorList = Floor(library, runs, {QStringLiteral("list")});
        // The look the window takes before every command and once a second.
        CTemplates store(library);
        store.Load();
        // A single look is too short to time, so 1000 are timed together and the result is scaled
        // to microseconds each: 2 ms for 1000 looks gives 2 µs.
        constexpr int Looks = 1000;
        r.lookUs = MedianOf(runs, [&] {
            Stopwatch t;
            for (int i = 0; i < Looks; ++i)
                if (store.ChangedSinceLoad())
                    Fail(QStringLiteral("%1 changed while it was measured").arg(library));
            return t.Ms() * 1000.0 / Looks;
        });
    }

    // The program directory is set before any window is built, so FTessary and its dialogs open
    // this size's library.
    SetProgramDirectory(dir);
    if (Wanted("window") || Wanted("search") || Wanted("find") || Wanted("sort") || Wanted("write"))
        MeasureWindow(r);
    if (Wanted("process")) {
        // Each start-up run is a whole child process, so it is capped at three runs whatever the
        // run count.
        const Start start = StartInChildren(dir, std::min(3, runs), templates);
        r.startCpu = start.cpuMs;
        r.startWall = start.wallMs;
        r.peakKb = start.peakKb;
    }
    return r;
}

void TessaryBench::MeasureWindow(Result& r)
{
    // One window serves the sort, search, find and write parts in that order; the search and find
    // parts take their number from the middle row as the last sort by number left it.
    FTessary window;
    ShowFirstFrame(window);
    if (Wanted("sort"))
        MeasureSort(r, window);
    if (Wanted("search"))
        MeasureSearch(r, window);
    if (Wanted("find"))
        MeasureFindText(r, window);
    if (Wanted("write"))
        MeasureWrites(r, window);
}

void TessaryBench::MeasureWrites(Result& r, FTessary& window)
{
    const int runs = RunsFor(r.templates);
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    // timDelay is the window's wait after a write; its timeout starts the save stopwatch, so the
    // wait itself is left out of the save time.
    auto* delay = Child<QTimer>(&window, "timDelay");
    PaintProbe probe(grid->viewport());
    // Auto-answering applies to the whole process from here on, covering the delete confirmation
    // in every run.
    ui::MessageBox::SetAutoAnswer(true); // the delete question is answered OK
    std::vector<double> saves, deletes;
    // A template is added and deleted again, so the library is as it was.
    for (int i = 0; i <= runs; ++i) {
        // From the end of the post-write wait to the list drawn again.
        std::optional<Stopwatch> afterWait;
        // The timeout handler restarts the probe so that only a paint after the wait ends is
        // counted.
        const auto tick = QObject::connect(delay, &QTimer::timeout, [&] {
            probe.Reset();
            afterWait.emplace();
        });
        // AnswerModal fills in and saves the add dialog once it appears; editor.Done() then tells
        // whether that happened.
        AnswerModal<FAdd> editor([](FAdd* dlg) {
            FillAndSave(dlg, QStringLiteral("Measured template"), QStringLiteral("<p>measured</p>"));
        });
        Trigger(window, FTessary::Command::Add);
        // The connection lasts only for the add, so later timeouts from other writes cannot move
        // the stopwatch.
        QObject::disconnect(tick);
        // No stopwatch after the add means the wait never ended during it, and the run fails
        // instead of reporting a time.
        if (!editor.Done() || !afterWait || !probe.WaitForPaint())
            Fail(QStringLiteral("the added template was never shown"));
        const double save = afterWait->Ms();
        // Column 2 holds the description; the new template has to be the selected row, because
        // Delete acts on the selection.
        if (grid->CellText(grid->CurrentRow(), 2) != QStringLiteral("Measured template"))
            Fail(QStringLiteral("the added template is not the selected one"));

        probe.Reset();
        Stopwatch t;
        Trigger(window, FTessary::Command::Delete);
        if (!probe.WaitForPaint())
            Fail(QStringLiteral("the list was never drawn after the delete"));
        const double del = t.Ms();
        // Rows() counts one row more than the templates, which is why row 1 is the first template;
        // after the delete the count has to be back to the library's size.
        if (grid->Rows() - 1 != r.templates)
            Fail(QStringLiteral("the delete did not take the added template away"));
        // The loop runs runs + 1 times, and the first pair of times is dropped as warm-up.
        if (i > 0) { // the first is a warm-up
            saves.push_back(save);
            deletes.push_back(del);
        }
    }
    r.saveShown = Median(saves);
    r.deleteShown = Median(deletes);
}

void TessaryBench::MeasureSort(Result& r, FTessary& window)
{
    const int runs = RunsFor(r.templates);
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    QWidget* header = grid->horizontalHeader()->viewport();
    PaintProbe probe(grid->viewport());
    // A press on a header, as the user makes it, to the sorted rows drawn.
    auto press = [&](int column) {
        // The press lands 5 pixels inside the left edge of the column, at the middle height of the
        // header viewport, so it hits that column's section.
        const QPoint at(grid->CellRect(1, column).left() + 5, header->height() / 2);
        probe.Reset();
        Stopwatch t;
        // Only the press is timed up to the paint; the release comes afterwards so the header sees
        // a complete click.
        QTest::mousePress(header, Qt::LeftButton, {}, at);
        if (!probe.WaitForPaint())
            Fail(QStringLiteral("the sorted list was never drawn"));
        const double ms = t.Ms();
        QTest::mouseRelease(header, Qt::LeftButton, {}, at);
        return ms;
    };
    // Each sort starts from the other order, so every one moves the rows.
    std::vector<double> byDescription, byNumber;
    // These two untimed presses leave the list sorted by number, so every timed press changes the
    // order: description after number, number after description.
    press(2);
    press(1);
    for (int i = 0; i < runs; ++i) {
        byDescription.push_back(press(2));
        byNumber.push_back(press(1));
    }
    r.sortDescription = Median(byDescription);
    r.sortNumber = Median(byNumber);
    // After the final press on column 1, the first row's number must not be greater than the last
    // row's, which shows that sorting by number took effect.
    if (grid->CellText(1, 1).toInt() > grid->CellText(grid->Rows() - 1, 1).toInt())
        Fail(QStringLiteral("the press on the number header did not sort by number"));
}

void TessaryBench::MeasureSearch(Result& r, FTessary& window)
{
    // The search always gets at least 9 runs, because single keystroke times are short and vary.
    const int runs = std::max(RunsFor(r.templates), 9);
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    // Column 1 holds the number; the middle row gives a number that really exists in this library.
    const QString number = grid->CellText(grid->Rows() / 2, 1);

    FSearch search(&window);
    search.show();
    if (!QTest::qWaitForWindowExposed(&search))
        Fail(QStringLiteral("the search dialog was never shown"));
    auto* results = Child<ui::TemplateGrid>(&search, "grdSearchGrid");
    PaintProbe probe(results->viewport());

    // The keystroke that completes the term: the box holds the rest, found as typed.
    auto keystroke = [&](QLineEdit* box, const QString& term, int* found) {
        // Each run puts the term less its last letter into the box, then types that letter and
        // times it to the results paint. For "invoice" the box is set to "invoic" and 'e' is
        // typed; for "e" the box is cleared.
        return MedianOf(runs, [&] {
            const QString before = term.chopped(1);
            if (box->text() != before) {
                probe.Reset();
                box->setText(before);
                // The paint after setting the prefix is waited for at most 500 ms and never fails
                // the run, since the prefix may already be showing.
                probe.WaitForPaint(500);
            }
            probe.Reset();
            Stopwatch t;
            QTest::keyClicks(box, term.right(1));
            if (!probe.WaitForPaint())
                Fail(QStringLiteral("the search results were never drawn"));
            const double ms = t.Ms();
            *found = results->Rows() - 1;
            return ms;
        });
    };

    auto* byNumber = Child<QLineEdit>(&search, "txtNumber");
    // The found count is overwritten by every run, so it holds the last run's count.
    r.keyNumber = keystroke(byNumber, number, &r.foundNumber);

    // The description box is enabled only after its option is chosen; the check that follows fails
    // the search if it stays disabled.
    QTest::mouseClick(Child<QRadioButton>(&search, "optDescription"), Qt::LeftButton);
    auto* byDescription = Child<QLineEdit>(&search, "txtDescription");
    if (!byDescription->isEnabled())
        Fail(QStringLiteral("the description box did not open"));
    // The descriptions file is made before the grep timings, so writing it is never part of grep's
    // time.
    const QString descriptions = DescriptionsFileFor(r.templates);
    r.keyAll = keystroke(byDescription, QStringLiteral("e"), &r.foundAll);
    // Each keystroke time is followed by grep on the same term over the same descriptions, giving
    // the pair the table and the goals compare.
    r.grepAll = Grep(descriptions, QStringLiteral("e"), runs);
    r.keyOne = keystroke(byDescription, QStringLiteral("invoice"), &r.foundOne);
    r.grepOne = Grep(descriptions, QStringLiteral("invoice"), runs);
    // A term with a letter beyond ASCII beside an ASCII one found as often.
    r.keyUmlaut = keystroke(byDescription, QStringLiteral("über"), &r.foundUmlaut);
    // "über" has a grep time but "german" does not; "german" serves only as the ASCII comparison
    // for the 1.5 x goal.
    r.grepUmlaut = Grep(descriptions, QStringLiteral("über"), runs);
    r.keyAscii5 = keystroke(byDescription, QStringLiteral("german"), &r.foundAscii5);
    search.hide();
}

void TessaryBench::MeasureFindText(Result& r, FTessary& window)
{
    const int runs = RunsFor(r.templates);
    auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
    const QString number = grid->CellText(grid->Rows() / 2, 1);

    // The dialog is given a new Library on the current library path, opened here and not shared
    // with the window.
    FFindText find(std::make_shared<Library>(LibraryPath()), &window);
    find.show();
    if (!QTest::qWaitForWindowExposed(&find))
        Fail(QStringLiteral("Find in Templates was never shown"));
    auto* term = Child<QLineEdit>(&find, "txtTerm");
    auto* results = Child<ui::TemplateGrid>(&find, "grdFound");
    auto* status = Child<QLabel>(&find, "lblStatus");

    // A term entered at once, as pasted; the dialog's events are let in until
    // the search says it is done. A timer that fires whenever events are let
    // in sees the first template found, and how long events waited.
    struct Search {
        // first and all are milliseconds from entering the text; gapMs is the longest time between
        // two passes of the event loop; found is the number of result rows.
        double first = 0, all = 0, gapMs = 0;
        int found = 0;
    };
    auto search = [&](const QString& text) {
        // Clearing the box and waiting until the status goes back to its idle text ensures that no
        // earlier search is still running when the next one starts.
        term->clear();
        while (find.Searching() || status->text() != QLatin1String("Type the text to find."))
            QCoreApplication::processEvents();
        Search s;
        QTimer tick;
        // A zero-interval timer fires on each pass of the event loop, so the time between two
        // firings is how long events had to wait.
        tick.setInterval(0);
        // A stopwatch is read once, at the end; the first template and the waits
        // are timed on the same clock.
        QElapsedTimer wall;
        wall.start();
        const double cpu = CpuNowMs();
        // The same clock choice as the rest of the bench: wall time since start, or processor time
        // since start.
        const auto now = [&] { return WallClock() ? double(wall.nsecsElapsed()) / 1.0e6 : CpuNowMs() - cpu; };
        // lastEvents starts at zero, so the first gap covers the time from the start to the first
        // pass of the loop.
        double lastEvents = 0;
        Stopwatch t;
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const double at = now();
            s.gapMs = std::max(s.gapMs, at - lastEvents);
            // first is set once, the first time a result row appears; zero stands for not yet
            // found.
            lastEvents = at;
            if (s.first == 0 && results->Rows() > 1)
                s.first = at;
        });
        tick.start();
        // The whole term is set in one call, as a paste would do, and that starts the search.
        term->setText(text);
        // Done means the search has stopped, the status no longer says it is searching, and the
        // status is not the idle text that shows no search has run.
        const auto done = [&] {
            return !find.Searching() && !status->text().startsWith(QLatin1String("Searching"))
                && status->text() != QLatin1String("Type the text to find.");
        };
        // Each pass lets in what is there, so the end is seen as soon as it comes.
        while (!done())
            QCoreApplication::processEvents();
        // all comes from its own Stopwatch and so follows that class's clock, not the now lambda.
        s.all = t.Ms();
        tick.stop();
        // The row count is read after the timer has stopped, and without the row that Rows() adds.
        s.found = results->Rows() - 1;
        return s;
    };
    std::vector<double> first, all, none, one, gaps;
    for (int i = 0; i <= runs; ++i) {
        // Each run searches three terms: one that occurs often, one that should be found nowhere,
        // and one that should be found once only.
        const Search common = search(QStringLiteral("Köln"));
        const Search nowhere = search(QStringLiteral("zebra crossing"));
        // The middle row's number, set into this text, is the term expected to match exactly one
        // template.
        const Search single = search(QStringLiteral("template %1 -->").arg(number));
        // The counts are checked even in the warm-up run, so a wrong result fails the bench before
        // any time is kept.
        if (nowhere.found != 0 || single.found != 1)
            Fail(QStringLiteral("Find in Templates found %1 and %2 templates, not 0 and 1")
                     .arg(nowhere.found)
                     .arg(single.found));
        r.foundText = common.found;
        r.foundTextOne = single.found;
        // The counts are set before the warm-up is skipped, so they are reported even when runs is
        // zero.
        if (i == 0)
            continue; // the warm-up
        first.push_back(common.first);
        all.push_back(common.all);
        none.push_back(nowhere.all);
        one.push_back(single.all);
        // A run's gap is the largest of its three searches; the median then drops the odd run that
        // stalled.
        gaps.push_back(std::max({common.gapMs, nowhere.gapMs, single.gapMs}));
    }
    r.findFirst = Median(first);
    r.findAll = Median(all);
    r.findNone = Median(none);
    r.findOneAll = Median(one);
    // A run's longest wait, as most runs see it: a machine shared with other
    // work stalls a read now and then, whatever reads.
    r.findGap = Median(gaps);
    find.hide();
}

TessaryBench::Start TessaryBench::StartInChildren(const QString& programDirectory, int runs, int templates)
{
    std::vector<double> cpu, wall, peak;
    // Each child is this executable given --process, the directory, the expected size and the
    // current monotonic time, so the child can measure the wall time from before it was started.
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child measures the time on the wall from here to its first frame.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--process"), programDirectory, QString::number(templates),
                     QString::number(MonotonicNs())});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            Fail(QStringLiteral("the measuring process over %1 failed").arg(programDirectory));
        const QStringList words = Words(child);
        // The child prints processor milliseconds, wall milliseconds and peak kilobytes; anything
        // other than three words fails the measurement.
        if (words.size() != 3)
            Fail(QStringLiteral("the measuring process over %1 printed no result").arg(programDirectory));
        cpu.push_back(words[0].toDouble());
        wall.push_back(words[1].toDouble());
        peak.push_back(words[2].toDouble());
    }
    // Each figure takes its median separately, so the three may come from different runs.
    return {Median(cpu), Median(wall), qint64(Median(peak))};
}

int TessaryBench::MeasureProcess(const QString& programDirectory, int templates, qint64 startedNs)
{
    try {
        // The directory must be set before the window is built, for the window to open this
        // library.
        SetProgramDirectory(programDirectory);
        FTessary window;
        ShowFirstFrame(window, true);
        // The processor time since the process began: the program's whole start.
        const double start = CpuNowMs();
        // startedNs comes from the parent's clock just before it started this process; the
        // difference is the wall time from spawn to the first frame.
        const double wall = double(MonotonicNs() - startedNs) / 1.0e6;
        // The peak memory once the list is read whole.
        auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
        QElapsedTimer waited;
        waited.start();
        // Waits up to 600,000 ms, ten minutes, for the list to fill, blocking at most 100 ms per
        // pass so that the elapsed check runs.
        while (grid->Rows() - 1 < templates && waited.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        if (grid->Rows() - 1 != templates)
            Fail(QStringLiteral("the list never showed all %1 templates").arg(templates));
        // Prints the three words StartInChildren expects, and flushes, so the parent reads them
        // once this process ends.
        std::printf("%.3f %.3f %lld\n", start, wall, StatusKb("VmHWM:"));
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

TessaryBench::LongLine TessaryBench::MeasureLongLineInChildren()
{
    LongLine result;
    // The library asked for with one template and a 5 MB line holds two templates, as
    // MeasureLongLine checks.
    const QString dir = ProgramDirectoryFor(1, LongLineBytes);
    {
        CTemplates store(dir + QStringLiteral("/Tessary.mdb"));
        store.Load();
        // Items are read with Count() as the index here, and the stored bytes of that template
        // give the text size for the ratios.
        result.textBytes = store.Item(store.Count())->StoredTemplate().bytes.size();
    }
    std::vector<double> times, peaks;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each child is this executable given --long-line and the directory; it prints two words,
        // milliseconds and kilobytes.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--long-line"), dir});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            Fail(QStringLiteral("the long-line process over %1 failed").arg(dir));
        const QStringList words = Words(child);
        if (words.size() != 2)
            Fail(QStringLiteral("the long-line process over %1 printed no result").arg(dir));
        times.push_back(words[0].toDouble());
        peaks.push_back(words[1].toDouble());
    }
    result.measured = true;
    // Three runs are always made, whatever the options, and medians are taken.
    result.ms = Median(times);
    result.peakKb = qint64(Median(peaks));
    return result;
}

int TessaryBench::MeasureLongLine(const QString& programDirectory)
{
    try {
        SetProgramDirectory(programDirectory);
        FTessary window;
        ShowFirstFrame(window);
        auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
        // Three rows means two templates plus the row that Rows() adds.
        if (grid->Rows() != 3)
            Fail(QStringLiteral("the long-line library should hold two templates"));
        // The window has to be active and the grid focused, or the Down key sent next would not
        // move the selection.
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        // Whatever the template field is made of, its frame is drawn inside it.
        PaintProbe probe(Child<QWidget>(&window, "rtbTemplate"), true);
        QCoreApplication::processEvents();
        // The peak is reset and the resident size read just before the key, so the reported memory
        // is what selecting the long template adds.
        ResetPeakMemory();
        const qint64 before = StatusKb("VmRSS:");
        probe.Reset();
        Stopwatch t;
        // Down moves the selection from the first template to the second, the long one.
        QTest::keyClick(grid, Qt::Key_Down); // the user selects the long template
        // Drawing the long template is allowed up to 300,000 ms, five minutes, before the run
        // fails.
        if (!probe.WaitForPaint(300000))
            Fail(QStringLiteral("the long template was never drawn"));
        const double ms = t.Ms();
        // Row 2 is the second template, the long one.
        if (grid->CurrentRow() != 2)
            Fail(QStringLiteral("the long template was not selected"));
        // The figure is the high-water mark minus the resident size before the key; the timing
        // comes first on the line, as the parent expects.
        std::printf("%.3f %lld\n", ms, StatusKb("VmHWM:") - before);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

TessaryBench::Cycles TessaryBench::MeasureCyclesInChild()
{
    // The cycles write: they run on a copy, so the kept library stays as generated.
    QTemporaryDir dir;
    // QTemporaryDir deletes the copy when this method returns, after the child has finished with
    // it.
    if (!QFile::copy(ProgramDirectoryFor(1000) + QStringLiteral("/Tessary.mdb"), dir.filePath("Tessary.mdb")))
        Fail(QStringLiteral("cannot copy the library of 1000 templates"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // On a real display server when there is one: what the window system keeps
    // for each dialog counts as well, which the offscreen platform never shows.
    const QByteArray display = qgetenv("TESSARY_BENCH_DISPLAY");
    // Without TESSARY_BENCH_DISPLAY the child inherits this process's environment unchanged.
    if (!display.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
        child.setProcessEnvironment(environment);
    }
    // The child gets --cycles, the cycle count and the copy's directory, and prints the resident
    // kilobytes before and after.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--cycles"), QString::number(mOptions.cycles), dir.path()});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        Fail(QStringLiteral("the cycles process failed"));
    const QStringList words = Words(child);
    if (words.size() != 2)
        Fail(QStringLiteral("the cycles process printed no result"));
    // measured, the cycle count, then the two kilobyte figures in the order the child prints them.
    return {true, mOptions.cycles, words[0].toLongLong(), words[1].toLongLong()};
}

int TessaryBench::MeasureCycles(const QString& programDirectory, int cycles)
{
    try {
        SetProgramDirectory(programDirectory);
        // Auto-answering means the delete in every cycle goes ahead without a dialog that would
        // wait for a person.
        ui::MessageBox::SetAutoAnswer(true); // the delete question is answered OK
        FTessary window;
        ShowFirstFrame(window);
        // The post-write wait is not what is measured here; a cycle still goes through it.
        Child<QTimer>(&window, "timDelay")->setInterval(1);
        // The post-write wait is cut to 1 ms just before this line, so a cycle still goes through
        // the wait without spending its full length.
        auto* grid = Child<ui::TemplateGrid>(&window, "grdDataGrid");
        auto cycle = [&](int i) {
            {
                // Each AnswerModal sits in its own block, so it is finished with before the next
                // command is triggered.
                AnswerModal<FAdd> add([&](FAdd* dlg) {
                    FillAndSave(dlg, QStringLiteral("Cycle %1").arg(i), QStringLiteral("<p>cycle %1</p>").arg(i));
                });
                Trigger(window, FTessary::Command::Add);
            }
            // After the add, the selected row is the new template; its number is what the search
            // types in.
            const QString number = grid->CellText(grid->CurrentRow(), 1);
            {
                AnswerModal<FSearch> search([&](FSearch* dlg) {
                    auto* box = Child<QLineEdit>(dlg, "txtNumber");
                    // The number is typed key by key and then confirmed with Return, which selects
                    // the template the search found for the change that follows.
                    QTest::keyClicks(box, number);
                    QTest::keyClick(box, Qt::Key_Return);
                });
                Trigger(window, FTessary::Command::Search);
            }
            {
                // An empty text leaves the template as added; only the description changes.
                AnswerModal<FAdd> change(
                    [&](FAdd* dlg) { FillAndSave(dlg, QStringLiteral("Cycle %1, changed").arg(i), QString()); });
                Trigger(window, FTessary::Command::Change);
            }
            Trigger(window, FTessary::Command::Delete);
            // One pass of the event loop lets work left by the delete run before the next cycle
            // starts.
            QCoreApplication::processEvents();
        };
        // Twenty untimed cycles come first, so memory that stays for the whole session is already
        // in place before the baseline reading.
        for (int i = 0; i < 20; ++i) // what a session keeps anyway: caches, fonts, the first dialogs
            cycle(i);
        const qint64 before = StatusKb("VmRSS:");
        for (int i = 0; i < cycles; ++i)
            cycle(i);
        // Every cycle deletes what it added, so the copy must still hold 1000 templates, with 1001
        // rows counting the one Rows() adds.
        if (grid->Rows() != 1001)
            Fail(QStringLiteral("the cycles left %1 templates, not 1000").arg(grid->Rows() - 1));
        std::printf("%lld %lld\n", before, StatusKb("VmRSS:"));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "TessaryBench: %s\n", e.what());
        return 1;
    }
}

void TessaryBench::WritePlotData(const QList<Result>& results) const
{
    // An empty plot path means no plot file is wanted.
    if (mOptions.plotData.isEmpty())
        return;
    QFile out(mOptions.plotData);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        Fail(QStringLiteral("cannot write %1").arg(mOptions.plotData));
    // The comment line names the columns in the order written below; every value except the size
    // has three decimals.
    out.write("# templates keyAll grepAll keyOne grepOne saveShown list floorList (ms)\n");
    for (const auto& r : results)
        out.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                      .arg(r.templates)
                      .arg(r.keyAll, 0, 'f', 3)
                      .arg(r.grepAll, 0, 'f', 3)
                      .arg(r.keyOne, 0, 'f', 3)
                      .arg(r.grepOne, 0, 'f', 3)
                      .arg(r.saveShown, 0, 'f', 3)
                      .arg(r.list, 0, 'f', 3)
                      .arg(r.floorList, 0, 'f', 3)
                      .toUtf8());
}

void TessaryBench::PrintTable(const QList<Result>& results, const Start& empty, const LongLine& longLine,
                              const Cycles& cycles) const
{
    QString cpu;
    // The processor name is taken from the first "model name" line, after its colon; if the file
    // cannot be read, the name stays empty.
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly))
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("model name")) {
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
                break;
            }
    QString load;
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    // The first three fields of /proc/loadavg: the 1, 5 and 15 minute averages.
    if (loadavg.open(QIODevice::ReadOnly))
        load = QString::fromLatin1(loadavg.readAll()).section(QLatin1Char(' '), 0, 2);
    // The run count for the largest libraries is shown as RunsFor(100000), the same reduction
    // Measure applies.
    std::printf("Tessary benchmarks: %d cores (%s), Qt %s, SQLite %s, load average %s;\n"
                "median of %d runs (%d from 100,000 templates on), %s in ms\n\n",
                QThread::idealThreadCount(), qPrintable(cpu), qVersion(), sqlite3_libversion(), qPrintable(load),
                mOptions.runs, RunsFor(100000), WallClock() ? "times on the wall" : "processor times (user + system)");

    // The first cell is padded to 34 characters on the right and each other cell to 10 on the
    // left, so the columns line up for each size.
    auto row = [](const QStringList& cells) {
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += i == 0 ? cells[i].leftJustified(34) : cells[i].rightJustified(10);
        std::printf("%s\n", qPrintable(line));
    };
    auto fixed = [](double v, int decimals = 1) { return QString::number(v, 'f', decimals); };
    // A dash stands in when either value is zero or less, so a part that was not measured prints
    // no ratio; 300 over 200 prints 1.50.
    auto ratio = [&](double ours, double other) {
        return other > 0 && ours > 0 ? fixed(ours / other, 2) : QStringLiteral("-");
    };
    // A time of zero or less prints as a dash.
    auto ms = [&](double v, int decimals = 1) { return v > 0 ? fixed(v, decimals) : QStringLiteral("-"); };
    QStringList head{QStringLiteral("templates")};
    for (const auto& r : results)
        head << QString::number(r.templates);
    row(head);
    // Each row is built by calling the cell function once per measured size, in the order of the
    // sizes.
    auto add = [&](const QString& name, const std::function<QString(const Result&)>& cell) {
        QStringList cells{name};
        for (const auto& r : results)
            cells << cell(r);
        row(cells);
    };
    add(QStringLiteral("library file MB"), [&](const Result& r) { return Mb(r.fileBytes); });
    add(QStringLiteral("list read (numbers, descriptions)"), [&](const Result& r) { return ms(r.list); });
    add(QStringLiteral("  the engine alone"), [&](const Result& r) { return ms(r.floorList); });
    add(QStringLiteral("look for other writers, us"), [&](const Result& r) { return ms(r.lookUs); });
    add(QStringLiteral("start-up to first frame"), [&](const Result& r) { return ms(r.startCpu); });
    // Each size's start-up divided by the empty library's.
    add(QStringLiteral("  x an empty library's"), [&](const Result& r) { return ratio(r.startCpu, empty.cpuMs); });
    add(QStringLiteral("  on the wall"), [&](const Result& r) { return ms(r.startWall); });
    add(QStringLiteral("peak memory MB"),
        [&](const Result& r) { return r.peakKb > 0 ? Mb(r.peakKb * 1024) : QStringLiteral("-"); });
    add(QStringLiteral("  x the file"), [&](const Result& r) {
        // Peak memory in bytes over the library's file size: 100,000 kB over a 409,600,000 byte
        // file gives 0.250.
        return r.peakKb > 0 ? fixed(double(r.peakKb) * 1024.0 / double(r.fileBytes), 3) : QStringLiteral("-");
    });
    add(QStringLiteral("key \"e\" (all match)"), [&](const Result& r) { return ms(r.keyAll, 2); });
    add(QStringLiteral("  grep -i -F"), [&](const Result& r) { return ms(r.grepAll, 2); });
    add(QStringLiteral("  found"), [&](const Result& r) { return QString::number(r.foundAll); });
    add(QStringLiteral("key \"invoice\" (1 %)"), [&](const Result& r) { return ms(r.keyOne, 2); });
    add(QStringLiteral("  grep -i -F"), [&](const Result& r) { return ms(r.grepOne, 2); });
    add(QStringLiteral("  found"), [&](const Result& r) { return QString::number(r.foundOne); });
    add(QStringLiteral("key \"über\" (5 %, not ASCII)"), [&](const Result& r) { return ms(r.keyUmlaut, 2); });
    add(QStringLiteral("  grep -i -F"), [&](const Result& r) { return ms(r.grepUmlaut, 2); });
    add(QStringLiteral("  found"), [&](const Result& r) { return QString::number(r.foundUmlaut); });
    add(QStringLiteral("key \"german\" (5 %, ASCII)"), [&](const Result& r) { return ms(r.keyAscii5, 2); });
    add(QStringLiteral("  found"), [&](const Result& r) { return QString::number(r.foundAscii5); });
    add(QStringLiteral("key: a number"), [&](const Result& r) { return ms(r.keyNumber, 2); });
    add(QStringLiteral("find in texts \"Köln\": first found"), [&](const Result& r) { return ms(r.findFirst); });
    add(QStringLiteral("  all found"), [&](const Result& r) { return ms(r.findAll); });
    add(QStringLiteral("  found"), [&](const Result& r) { return QString::number(r.foundText); });
    add(QStringLiteral("find in texts: one template"), [&](const Result& r) { return ms(r.findOneAll); });
    add(QStringLiteral("find in texts: none holds it"), [&](const Result& r) { return ms(r.findNone); });
    add(QStringLiteral("  longest between events"), [&](const Result& r) { return ms(r.findGap); });
    add(QStringLiteral("save: after the wait to the list"), [&](const Result& r) { return ms(r.saveShown); });
    add(QStringLiteral("delete to the list"), [&](const Result& r) { return ms(r.deleteShown); });
    add(QStringLiteral("sort by description"), [&](const Result& r) { return ms(r.sortDescription); });
    add(QStringLiteral("sort by number"), [&](const Result& r) { return ms(r.sortNumber); });
    // The empty-library line is always printed, including when "process" was not wanted.
    std::printf("\nempty library: start-up to first frame %.1f ms (on the wall %.1f ms), peak memory %s MB\n",
                empty.cpuMs, empty.wallMs, qPrintable(Mb(empty.peakKb * 1024)));
    if (longLine.measured)
        std::printf(
            "long one-line template (%s MB): selected to its frame %.1f ms, peak memory for it %s MB (%.1f x the text)\n",
            qPrintable(Mb(longLine.textBytes)), longLine.ms, qPrintable(Mb(longLine.peakKb * 1024)),
            double(longLine.peakKb) * 1024.0 / double(longLine.textBytes));
    // Growth per cycle is the kB difference over the cycle count, with at least 1 as the divisor:
    // 20,480 kB over 1000 cycles gives 20.48 kB a cycle.
    if (cycles.measured)
        std::printf("%d cycles of add, search, change and delete (1,000 templates): resident memory %s MB before, %s "
                    "MB after (%.2f kB a cycle)\n",
                    cycles.cycles, qPrintable(Mb(cycles.beforeKb * 1024)), qPrintable(Mb(cycles.afterKb * 1024)),
                    double(cycles.afterKb - cycles.beforeKb) / double(std::max(1, cycles.cycles)));

    // The goals, each against what this run measured.
    auto at = [&](int n) -> const Result* {
        // Returns the result for exactly this size, or null if it was not measured, and then the
        // goals for it are left out.
        for (const auto& r : results)
            if (r.templates == n)
                return &r;
        return nullptr;
    };
    std::printf("\nGoals:\n");
    // Prints "met" or "MISSED" when measured, and otherwise "-" with "not measured" in place of
    // the figure.
    auto goal = [](const QString& what, bool measured, bool met, const QString& figure) {
        std::printf("  %-66s %-8s %s\n", qPrintable(what), measured ? (met ? "met" : "MISSED") : "-",
                    measured ? qPrintable(figure) : "not measured");
    };
    // The goals are pinned to 1,000, 100,000 and 1,000,000 templates; other sizes appear in the
    // table only.
    const Result* k1 = at(1000);
    const Result* k100 = at(100000);
    const Result* m1 = at(1000000);
    // Met when the start-up is at most twice the empty one: 300 ms against 200 ms is 1.50 x, met.
    if (k100)
        goal(QStringLiteral("start-up at 100,000: within 2 x an empty library's"),
             k100->startCpu > 0 && empty.cpuMs > 0, k100->startCpu <= 2 * empty.cpuMs,
             ratio(k100->startCpu, empty.cpuMs) + QStringLiteral(" x"));
    if (m1 && k1)
        goal(QStringLiteral("start-up at 1,000,000: within 3 x a library of 1,000's"),
             m1->startCpu > 0 && k1->startCpu > 0, m1->startCpu <= 3 * k1->startCpu,
             ratio(m1->startCpu, k1->startCpu) + QStringLiteral(" x"));
    // The test is strict: exactly a quarter of the file misses.
    if (m1)
        goal(QStringLiteral("peak memory at 1,000,000: under a quarter of the file"), m1->peakKb > 0,
             double(m1->peakKb) * 1024.0 < 0.25 * double(m1->fileBytes),
             fixed(double(m1->peakKb) * 1024.0 / double(m1->fileBytes), 3) + QStringLiteral(" x"));
    // Only the save time decides whether the goal counts as measured, but both save and delete
    // have to be under the limit for it to be met.
    for (const auto& [r, limit] : {std::pair{k100, 50.0}, std::pair{m1, 100.0}})
        if (r)
            goal(QStringLiteral("save at %1: the list shown within %2 ms after the wait").arg(r->templates).arg(limit),
                 r->saveShown > 0, r->saveShown < limit && r->deleteShown < limit,
                 QStringLiteral("%1 ms, delete %2 ms").arg(fixed(r->saveShown), fixed(r->deleteShown)));
    for (const auto& [r, limit] : {std::pair{k100, 16.0}, std::pair{m1, 50.0}})
        if (r) {
            // 16 ms at 100,000 and 50 ms at 1,000,000 for the keystroke that matches every
            // template.
            goal(QStringLiteral("key, all match, at %1: under %2 ms").arg(r->templates).arg(limit), r->keyAll > 0,
                 r->keyAll < limit, fixed(r->keyAll, 2) + QStringLiteral(" ms"));
            // Both the all-match and the 1 % keystrokes have to beat grep on the same term.
            goal(QStringLiteral("key at %1: all match and 1 % faster than grep").arg(r->templates),
                 r->keyAll > 0 && r->grepAll > 0, r->keyAll < r->grepAll && r->keyOne < r->grepOne,
                 QStringLiteral("%1 x and %2 x grep").arg(ratio(r->keyAll, r->grepAll), ratio(r->keyOne, r->grepOne)));
            // Met when the non-ASCII term takes at most 1.5 times the ASCII term, which the table
            // labels as found as often.
            goal(QStringLiteral("key at %1: a term beyond ASCII within 1.5 x an ASCII one").arg(r->templates),
                 r->keyUmlaut > 0 && r->keyAscii5 > 0, r->keyUmlaut <= 1.5 * r->keyAscii5,
                 ratio(r->keyUmlaut, r->keyAscii5) + QStringLiteral(" x"));
        }
    // Both the time to the first result and the longest wait between event-loop passes have to be
    // within their limits.
    if (k100)
        goal(QStringLiteral("find in texts at 100,000: first in 50 ms, events every 100 ms"),
             k100->findFirst > 0 && k100->findGap > 0, k100->findFirst < 50 && k100->findGap < 100,
             QStringLiteral("%1 ms, %2 ms").arg(fixed(k100->findFirst), fixed(k100->findGap)));
    for (const auto& [r, limit] : {std::pair{k100, 100.0}, std::pair{m1, 1000.0}})
        if (r)
            goal(QStringLiteral("sort by description at %1: within %2 ms").arg(r->templates).arg(limit),
                 r->sortDescription > 0, r->sortDescription < limit, fixed(r->sortDescription) + QStringLiteral(" ms"));
    // This goal is printed in every case; the divisor is kept at least 1 so the figure is defined
    // even when the long line was not measured.
    goal(QStringLiteral("long one-line template: frame within 200 ms, memory under 10 x"), longLine.measured,
         longLine.ms <= 200 && double(longLine.peakKb) * 1024.0 < 10.0 * double(longLine.textBytes),
         QStringLiteral("%1 ms, %2 x")
             .arg(fixed(longLine.ms),
                  fixed(double(longLine.peakKb) * 1024.0 / double(std::max<qint64>(1, longLine.textBytes)), 1)));
}
