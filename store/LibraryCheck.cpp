/*
 * Lists everything that keeps the library at a path from being used, one sentence a finding. A
 * server address goes to CheckServerLibrary, which reads the list through Library and groups UIDs
 * by template number. A file is opened with library::Open. Its checks then run in order: the
 * engine's integrity check, the table's shape for reading and for writing, and then three queries
 * on Kovell for unreadable rows, shared UIDs and shared numbers. An engine error in the integrity
 * step ends the check with that error alone. A later error is added after the findings gathered so
 * far.
 */
#include "store/LibraryCheck.h"

#include "store/Engines.h"
#include "store/Library.h"
#include "store/LibraryConnection.h"
#include "store/Quotes.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <optional>

namespace {

// Rows named one by one before the rest are only counted.
constexpr int NamedRows = 100;

// A whole number as the collection reads it: an integer, or a fraction with nothing after the point.
std::optional<qint64> Whole(const SQLite::Column& c)
{
    // getType gives the storage class of this value, not the column's declared type. So 7 stored
    // as 7.0 reads as 7, 7.5 is refused, and the text "7" is refused.
    if (c.getType() == SQLITE_INTEGER)
        return c.getInt64();
    if (c.getType() == SQLITE_FLOAT) {
        const double d = c.getDouble();
        // The bound keeps the value where a double holds every whole number exactly, so the cast
        // neither rounds nor overflows.
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
    }
    // NULL also lands here; callers test isNull before reading this result as "not whole".
    return std::nullopt;
}

// Called only for values that are neither NULL nor whole, so an integer never reaches it.
QString TypeName(int type)
{
    switch (type) {
    case SQLITE_TEXT: return QStringLiteral("text");
    case SQLITE_BLOB: return QStringLiteral("binary data");
    case SQLITE_FLOAT: return QStringLiteral("a fraction");
    default: return QStringLiteral("a value");
    }
}

QString Text(const SQLite::Column& c)
{
    // Reads the raw bytes whatever the storage class, so numbers, text and blobs can all be quoted
    // in a message.
    return DecodeStoredText(QByteArrayView(static_cast<const char*>(c.getBlob()), c.getBytes()));
}

// The rows the collection would refuse, each named by what a user can find it by.
QStringList UnreadableRows(SQLite::Database& db)
{
    static const char* const names[] = {"UID", "Template_Number", "Description", "Template"};
    QStringList findings;
    int more = 0;
    // The NULL tests run in SQL, so Description and Template bodies are never fetched; only the
    // first 61 characters of a description are fetched, to name a row. Ordering by number makes
    // position match "Row N in number order".
    SQLite::Statement rows(db,
                           "SELECT UID, Template_Number, Description IS NULL, Template IS NULL, "
                           "substr(Description, 1, 61) FROM Kovell ORDER BY Template_Number");
    for (int position = 1; rows.executeStep(); ++position) {
        const SQLite::Column uid = rows.getColumn(0), number = rows.getColumn(1);
        const auto wholeUid = Whole(uid), wholeNumber = Whole(number);
        // A whole UID names the row first, then a whole number with its description, then its
        // position. For example, UID 'x' with number 12 gives "The row numbered 12 (...)".
        const QString row = wholeUid ? QStringLiteral("The row with UID %1").arg(*wholeUid)
            : wholeNumber
            ? QStringLiteral("The row numbered %1 (%2)").arg(*wholeNumber).arg(Quoted(Text(rows.getColumn(4))))
            : QStringLiteral("Row %1 in number order").arg(position);
        QStringList problems;
        // Same order as names, so isNull[c] and names[c] describe the same column.
        const bool isNull[] = {uid.isNull(), number.isNull(), rows.getColumn(2).getInt() != 0,
                               rows.getColumn(3).getInt() != 0};
        for (int c = 0; c < 4; ++c)
            if (isNull[c])
                problems << QStringLiteral("has no %1").arg(QString::fromLatin1(names[c]));
        // Only UID and Template_Number must be whole and fit 32 bits; the text columns need only
        // be present.
        for (int c : {0, 1}) {
            const SQLite::Column& value = c == 0 ? uid : number;
            const auto& whole = c == 0 ? wholeUid : wholeNumber;
            if (value.isNull())
                continue;
            if (!whole)
                problems << QStringLiteral("holds %1 %2 in the column %3, which is not a whole number")
                                .arg(TypeName(value.getType()), Quoted(Text(value)), QString::fromLatin1(names[c]));
            else if (*whole != qint32(*whole))
                problems << QStringLiteral("holds %1 in the column %2, beyond the 32-bit range")
                                .arg(*whole)
                                .arg(QString::fromLatin1(names[c]));
        }
        if (problems.isEmpty())
            continue;
        // Past 100 named rows, rows are only counted and summed up in one line at the end.
        if (findings.size() < NamedRows)
            findings
                << QStringLiteral("%1 %2, so Tessary cannot read it.").arg(row, problems.join(QStringLiteral(" and ")));
        else
            ++more;
    }
    if (more > 0)
        findings << QStringLiteral("%1 more rows cannot be read by Tessary.").arg(more);
    return findings;
}

QStringList SharedUids(SQLite::Database& db)
{
    QStringList findings;
    SQLite::Statement shared(
        db, "SELECT UID, count(*) FROM Kovell WHERE UID IS NOT NULL GROUP BY UID HAVING count(*) > 1 ORDER BY UID");
    while (shared.executeStep())
        findings << QStringLiteral("%1 rows have the UID %2, so Tessary cannot tell them apart.")
                        .arg(shared.getColumn(1).getInt64())
                        .arg(Text(shared.getColumn(0)));
    return findings;
}

QStringList SharedNumbers(SQLite::Database& db)
{
    QStringList findings;
    SQLite::Statement shared(db,
                             "SELECT Template_Number, count(*), group_concat(UID, ', ') FROM Kovell "
                             "WHERE Template_Number IS NOT NULL GROUP BY Template_Number HAVING count(*) > 1 "
                             "ORDER BY Template_Number");
    while (shared.executeStep())
        findings << QStringLiteral("%1 templates have the number %2 (UIDs %3); a number must be unique.")
                        .arg(shared.getColumn(1).getInt64())
                        .arg(Text(shared.getColumn(0)), Text(shared.getColumn(2)));
    return findings;
}

} // namespace

namespace {

// On a server the table's types keep every row readable and every UID its
// own; what is left to find are numbers that more than one template has.
QStringList CheckServerLibrary(const QString& address)
{
    // std::map keeps the numbers sorted, so server findings come in number order, like the ORDER
    // BY of the file query.
    std::map<qint32, QStringList> uids;
    Library(address).ReadList(
        [&](qint32 uid, qint32 number, QByteArrayView, bool) { uids[number] << QString::number(uid); });
    QStringList findings;
    for (const auto& [number, shared] : uids)
        if (shared.size() > 1)
            findings << QStringLiteral("%1 templates have the number %2 (UIDs %3); a number must be unique.")
                            .arg(shared.size())
                            .arg(number)
                            .arg(shared.join(QStringLiteral(", ")));
    return findings;
}

} // namespace

QStringList CheckLibrary(const QString& path)
{
    // Server addresses are handled before library::Open, which only opens files.
    if (IsServerLocation(path))
        return CheckServerLibrary(path);
    const auto db = library::Open(path, QStringLiteral("Cannot check the library %1: ").arg(path));
    QStringList findings;
    try {
        SQLite::Statement integrity(*db, "PRAGMA integrity_check");
        QStringList engine;
        while (integrity.executeStep())
            engine << QString::fromStdString(integrity.getColumn(0).getString());
        // A sound file gives exactly one row, "ok"; anything else is reported line by line.
        if (engine != QStringList{QStringLiteral("ok")})
            for (const QString& line : engine)
                findings << QStringLiteral("The engine's integrity check: %1").arg(line);
    } catch (const SQLite::Exception& e) {
        // Nothing has been found yet at this point, so this one finding is all that is returned.
        return {QStringLiteral("The file cannot be read: %1.").arg(library::Reason(e))};
    }
    try {
        // A shape unfit for reading ends the check, because the row queries name the four columns
        // and would fail on the engine.
        if (const auto problem = library::TableShapeProblem(*db, library::Use::Read)) {
            findings << QStringLiteral("The file is no template library: %1.").arg(*problem);
            return findings;
        }
        // A shape unfit for writing is only noted; the rows can still be read and checked.
        if (const auto problem = library::TableShapeProblem(*db, library::Use::Write))
            findings << QStringLiteral("Tessary can read the library but not add to it: %1.").arg(*problem);
        // Each << appends one list before the next query runs, so findings from finished queries
        // stay when a later one throws.
        findings << UnreadableRows(*db) << SharedUids(*db) << SharedNumbers(*db);
    } catch (const SQLite::Exception& e) {
        findings << QStringLiteral("The library cannot be read to the end: %1.").arg(library::Reason(e));
    }
    return findings;
}
