#include "store/Transfer.h"

#include "store/Failure.h"
#include "store/LibraryConnection.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

void BindStored(SQLite::Statement& statement, int index, const StoredText& value)
{
    if (value.blob)
        statement.bind(index, value.bytes.constData(), int(value.bytes.size()));
    else
        statement.bind(index, std::string(value.bytes.constData(), size_t(value.bytes.size())));
}

QString Origin(const QString& origin) { return origin.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(origin); }

// The library's rows by number: (number, UID) in number order. A row whose
// number is no whole number takes none; the check names it.
using NumberedRows = std::vector<std::pair<qint64, qint64>>;

NumberedRows NumbersInLibrary(SQLite::Database& db)
{
    NumberedRows rows;
    SQLite::Statement query(db, "SELECT UID, Template_Number, typeof(Template_Number) FROM Kovell");
    while (query.executeStep()) {
        const std::string type = query.getColumn(2).getString();
        qint64 number = 0;
        if (type == "integer") {
            number = query.getColumn(1).getInt64();
        } else if (type == "real") {
            const double d = query.getColumn(1).getDouble();
            if (d != std::trunc(d) || std::fabs(d) > 9.0e15)
                continue;
            number = qint64(d);
        } else {
            continue;
        }
        rows.emplace_back(number, query.getColumn(0).getInt64());
    }
    // Stable: the rows of one number keep the order the engine gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rows;
}

// The rows that hold number.
std::pair<NumberedRows::const_iterator, NumberedRows::const_iterator> RowsWith(const NumberedRows& rows, qint64 number)
{
    const auto from =
        std::lower_bound(rows.begin(), rows.end(), number, [](const auto& row, qint64 n) { return row.first < n; });
    auto to = from;
    while (to != rows.end() && to->first == number)
        ++to;
    return {from, to};
}

// For every incoming template with a number, the index of the first one with
// that number (its own when it is the first); -1 for those without.
std::vector<qint64> FirstWithNumber(const TemplateSource& templates)
{
    const qint64 count = templates.Count();
    std::vector<std::pair<qint32, qint64>> byNumber;
    byNumber.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i)
        if (const auto n = templates.Number(i))
            byNumber.emplace_back(*n, i);
    std::sort(byNumber.begin(), byNumber.end());
    std::vector<qint64> first(size_t(count), -1);
    for (size_t i = 0; i < byNumber.size(); ++i)
        first[size_t(byNumber[i].second)] = i > 0 && byNumber[i - 1].first == byNumber[i].first
            ? first[size_t(byNumber[i - 1].second)]
            : byNumber[i].second;
    return first;
}

// Whether the engine would give a new row a UID beyond what the programs read.
// At the very end of its range the engine refuses the insert as if the disk
// were full, so this is known before an insert as well as after it.
bool UidsUsedUpBefore(SQLite::Database& db)
{
    constexpr qint64 Last = std::numeric_limits<qint32>::max();
    SQLite::Statement highest(db, "SELECT max(UID) FROM Kovell");
    if (highest.executeStep() && !highest.getColumn(0).isNull() && highest.getColumn(0).getInt64() >= Last)
        return true;
    // AUTOINCREMENT never hands out a UID again, deleted or not: its counter counts too.
    SQLite::Statement sequence(db, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
    if (!sequence.executeStep())
        return false;
    SQLite::Statement counter(db, "SELECT max(seq) FROM sqlite_sequence WHERE name = 'Kovell' COLLATE NOCASE");
    return counter.executeStep() && !counter.getColumn(0).isNull() && counter.getColumn(0).getInt64() >= Last;
}

} // namespace

std::vector<ImportedTemplate> ImportTemplates(const QString& libraryPath, TemplateSource& templates,
                                              const ImportOptions& options)
{
    const QString cannot = QStringLiteral("Cannot %1 %2: ").arg(options.purpose, libraryPath);
    const QString nothing = QStringLiteral(" Nothing was written.");
    const auto db = library::Open(libraryPath, cannot);
    try {
        if (const auto problem = library::TableShapeProblem(*db, library::Use::Write))
            throw Failure(cannot + *problem + QLatin1Char('.') + nothing);
        // Immediate: the numbers read below stay the library's until the commit.
        SQLite::Transaction transaction(*db, SQLite::TransactionBehavior::IMMEDIATE);
        const NumberedRows inLibrary = NumbersInLibrary(*db);

        // Which templates keep their numbers; the rest get free ones afterwards,
        // so a renumbered template never takes a number another one keeps.
        const qint64 total = templates.Count();
        std::vector<ImportedTemplate> plan(static_cast<size_t>(total));
        std::vector<qint64> replacedUid(options.clash == NumberClash::Replace ? size_t(total) : 0, 0);
        std::vector<qint64> needNumber;
        std::vector<qint64> taken;
        taken.reserve(inLibrary.size());
        for (const auto& row : inLibrary)
            taken.push_back(row.first);
        const std::vector<qint64> firstInInput = FirstWithNumber(templates);
        QString firstClash;
        qint64 clashes = 0;
        for (qint64 i = 0; i < total; ++i) {
            const auto number = templates.Number(i);
            plan[size_t(i)].requested = number;
            if (!number) {
                needNumber.push_back(i);
                continue;
            }
            const qint32 n = *number;
            const qint64 earlier = firstInInput[size_t(i)];
            const bool repeated = earlier != i;
            const auto [heldFrom, heldTo] = RowsWith(inLibrary, n);
            const bool held1 = heldFrom != heldTo;
            if (options.clash == NumberClash::Renumber && (repeated || held1)) {
                needNumber.push_back(i);
                continue;
            }
            if (repeated) {
                if (clashes++ == 0) {
                    const QString first = templates.Origin(earlier), second = templates.Origin(i);
                    firstClash = QStringLiteral("number %1 comes twice in the input%2")
                                     .arg(n)
                                     .arg(first.isEmpty() || second.isEmpty()
                                              ? QString()
                                              : QStringLiteral(" (%1 and %2)").arg(first, second));
                }
                continue;
            }
            if (held1 && options.clash == NumberClash::Replace) {
                if (heldTo - heldFrom > 1)
                    throw Failure(cannot
                                  + QStringLiteral("%1 templates in the library have the number %2, so it is not "
                                                   "clear which one to replace.")
                                        .arg(heldTo - heldFrom)
                                        .arg(n)
                                  + nothing);
                plan[size_t(i)].outcome = ImportedTemplate::Outcome::Replaced;
                replacedUid[size_t(i)] = heldFrom->second;
            } else if (held1) {
                if (clashes++ == 0)
                    firstClash =
                        QStringLiteral("number %1%2 is already in the library").arg(n).arg(Origin(templates.Origin(i)));
                continue;
            }
            plan[size_t(i)].number = n;
            taken.push_back(n);
        }
        if (clashes > 0) {
            QString message = cannot + firstClash;
            if (clashes > 1)
                message += QStringLiteral(", and %1 more number%2 clash").arg(clashes - 1).arg(clashes > 2 ? "s" : "");
            message += QLatin1Char('.');
            if (!options.clashAdvice.isEmpty())
                message += QLatin1Char(' ') + options.clashAdvice;
            throw Failure(message + nothing);
        }
        // The free numbers in increasing order, past every number kept.
        std::sort(taken.begin(), taken.end());
        size_t passed = 0;
        qint64 next = 1;
        for (qint64 i : needNumber) {
            for (;;) {
                while (passed < taken.size() && taken[passed] < next)
                    ++passed;
                if (passed == taken.size() || taken[passed] != next)
                    break;
                ++next;
            }
            if (next > std::numeric_limits<qint32>::max())
                throw Failure(cannot
                              + QStringLiteral("there is no free number left for the template%1.")
                                    .arg(Origin(templates.Origin(i)))
                              + nothing);
            plan[size_t(i)].number = qint32(next++);
        }

        const bool adds = std::any_of(plan.cbegin(), plan.cend(), [](const ImportedTemplate& p) {
            return p.outcome == ImportedTemplate::Outcome::Added;
        });
        if (adds && UidsUsedUpBefore(*db))
            throw Failure(library::UidsUsedUp(libraryPath));

        SQLite::Statement insert(*db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
        SQLite::Statement replace(*db, "UPDATE Kovell SET Description = ?, Template = ? WHERE UID = ?");
        for (qint64 i = 0; i < total; ++i) {
            // Taken only now, one at a time; the transaction takes back every row
            // written so far when the source fails.
            const IncomingTemplate t = templates.Next();
            const ImportedTemplate& p = plan[size_t(i)];
            if (t.number != p.requested)
                throw Failure(cannot + QStringLiteral("the input changed while it was read%1.").arg(Origin(t.origin))
                              + nothing);
            if (p.outcome == ImportedTemplate::Outcome::Replaced) {
                BindStored(replace, 1, t.description);
                BindStored(replace, 2, t.text);
                replace.bind(3, static_cast<int64_t>(replacedUid[size_t(i)]));
                replace.exec();
                replace.reset();
            } else {
                insert.bind(1, p.number);
                BindStored(insert, 2, t.description);
                BindStored(insert, 3, t.text);
                insert.exec();
                insert.reset();
                // Whatever way the engine chose the UID, a row the programs cannot
                // read is never committed; the transaction takes back every row.
                const qint64 uid = db->getLastInsertRowid();
                if (uid != qint32(uid))
                    throw Failure(library::UidsUsedUp(libraryPath));
            }
            if (options.progress)
                options.progress(i + 1, total);
        }
        transaction.commit();
        return plan;
    } catch (const SQLite::Exception& e) {
        throw Failure(cannot + library::Reason(e) + QLatin1Char('.') + nothing);
    }
}
