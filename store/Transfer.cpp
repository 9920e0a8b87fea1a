#include "Transfer.h"

#include "Failure.h"
#include "LibraryConnection.h"

#include <QHash>
#include <QSet>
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

QString Origin(const IncomingTemplate& t)
{
    return t.origin.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(t.origin);
}

// The UIDs of the rows that hold each whole number. A row whose number is no
// whole number takes none; the check names it.
QHash<qint64, QList<qint64>> NumbersInLibrary(SQLite::Database& db)
{
    QHash<qint64, QList<qint64>> rows;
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
        rows[number].append(query.getColumn(0).getInt64());
    }
    return rows;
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

std::vector<ImportedTemplate> ImportTemplates(const QString& libraryPath,
                                              const std::vector<IncomingTemplate>& templates,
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
        const auto inLibrary = NumbersInLibrary(*db);

        // Which templates keep their numbers; the rest get free ones afterwards,
        // so a renumbered template never takes a number another one keeps.
        std::vector<ImportedTemplate> plan(templates.size());
        std::vector<qint64> replacedUid(templates.size(), 0);
        std::vector<size_t> needNumber;
        QSet<qint64> taken;
        for (auto it = inLibrary.cbegin(); it != inLibrary.cend(); ++it)
            taken.insert(it.key());
        QHash<qint32, size_t> firstInInput;
        QStringList clashes;
        for (size_t i = 0; i < templates.size(); ++i) {
            const IncomingTemplate& t = templates[i];
            plan[i].requested = t.number;
            plan[i].origin = t.origin;
            if (!t.number) {
                needNumber.push_back(i);
                continue;
            }
            const qint32 n = *t.number;
            const auto earlier = firstInInput.constFind(n);
            const bool repeated = earlier != firstInInput.cend();
            if (!repeated)
                firstInInput.insert(n, i);
            const auto held = inLibrary.constFind(n);
            const bool held1 = held != inLibrary.cend();
            if (options.clash == NumberClash::Renumber && (repeated || held1)) {
                needNumber.push_back(i);
                continue;
            }
            if (repeated) {
                const QString first = templates[*earlier].origin, second = t.origin;
                clashes << QStringLiteral("number %1 comes twice in the input%2")
                               .arg(n)
                               .arg(first.isEmpty() || second.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" (%1 and %2)").arg(first, second));
                continue;
            }
            if (held1 && options.clash == NumberClash::Replace) {
                if (held->size() > 1)
                    throw Failure(cannot
                                  + QStringLiteral("%1 templates in the library have the number %2, so it is not "
                                                   "clear which one to replace.")
                                        .arg(held->size())
                                        .arg(n)
                                  + nothing);
                plan[i].outcome = ImportedTemplate::Outcome::Replaced;
                replacedUid[i] = held->front();
            } else if (held1) {
                clashes << QStringLiteral("number %1%2 is already in the library").arg(n).arg(Origin(t));
                continue;
            }
            plan[i].number = n;
            taken.insert(n);
        }
        if (!clashes.isEmpty()) {
            QString message = cannot + clashes.front();
            if (clashes.size() > 1)
                message += QStringLiteral(", and %1 more number%2 clash")
                               .arg(clashes.size() - 1)
                               .arg(clashes.size() > 2 ? "s" : "");
            message += QLatin1Char('.');
            if (!options.clashAdvice.isEmpty())
                message += QLatin1Char(' ') + options.clashAdvice;
            throw Failure(message + nothing);
        }
        qint64 next = 1;
        for (size_t i : needNumber) {
            while (taken.contains(next))
                ++next;
            if (next > std::numeric_limits<qint32>::max())
                throw Failure(
                    cannot
                    + QStringLiteral("there is no free number left for the template%1.").arg(Origin(templates[i]))
                    + nothing);
            plan[i].number = qint32(next);
            taken.insert(next);
        }

        const bool adds = std::any_of(plan.cbegin(), plan.cend(), [](const ImportedTemplate& p) {
            return p.outcome == ImportedTemplate::Outcome::Added;
        });
        if (adds && UidsUsedUpBefore(*db))
            throw Failure(library::UidsUsedUp(libraryPath));

        SQLite::Statement insert(*db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
        SQLite::Statement replace(*db, "UPDATE Kovell SET Description = ?, Template = ? WHERE UID = ?");
        const qint64 total = qint64(templates.size());
        for (size_t i = 0; i < templates.size(); ++i) {
            if (plan[i].outcome == ImportedTemplate::Outcome::Replaced) {
                BindStored(replace, 1, templates[i].description);
                BindStored(replace, 2, templates[i].text);
                replace.bind(3, static_cast<int64_t>(replacedUid[i]));
                replace.exec();
                replace.reset();
            } else {
                insert.bind(1, plan[i].number);
                BindStored(insert, 2, templates[i].description);
                BindStored(insert, 3, templates[i].text);
                insert.exec();
                insert.reset();
                // Whatever way the engine chose the UID, a row the programs cannot
                // read is never committed; the transaction takes back every row.
                const qint64 uid = db->getLastInsertRowid();
                if (uid != qint32(uid))
                    throw Failure(library::UidsUsedUp(libraryPath));
            }
            if (options.progress)
                options.progress(qint64(i) + 1, total);
        }
        transaction.commit();
        return plan;
    } catch (const SQLite::Exception& e) {
        throw Failure(cannot + library::Reason(e) + QLatin1Char('.') + nothing);
    }
}
