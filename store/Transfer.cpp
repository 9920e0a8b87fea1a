#include "store/Transfer.h"

#include "store/Failure.h"
#include "store/Library.h"
#include "store/LibraryConnection.h"

#include <algorithm>
#include <limits>

namespace {

QString Origin(const QString& origin) { return origin.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(origin); }

// The library's rows by number: (number, UID) in number order.
using NumberedRows = std::vector<std::pair<qint64, qint64>>;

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

// What becomes of each incoming template, judged from the numbers alone.
struct Planned {
    std::vector<ImportedTemplate> plan;
    std::vector<qint64> replacedUid; // for each replacing template, the UID of the row it replaces
};

Planned Plan(const NumberedRows& inLibrary, const TemplateSource& templates, const ImportOptions& options,
             const QString& cannot)
{
    const QString nothing = QStringLiteral(" Nothing was written.");
    Planned planned;
    std::vector<ImportedTemplate>& plan = planned.plan;
    std::vector<qint64>& replacedUid = planned.replacedUid;

    // Which templates keep their numbers; the rest get free ones afterwards,
    // so a renumbered template never takes a number another one keeps.
    const qint64 total = templates.Count();
    plan.resize(static_cast<size_t>(total));
    replacedUid.assign(options.clash == NumberClash::Replace ? size_t(total) : 0, 0);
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
                firstClash =
                    QStringLiteral("number %1 comes twice in the input%2")
                        .arg(n)
                        .arg(first.isEmpty() || second.isEmpty() ? QString()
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
            throw Failure(
                cannot
                + QStringLiteral("there is no free number left for the template%1.").arg(Origin(templates.Origin(i)))
                + nothing);
        plan[size_t(i)].number = qint32(next++);
    }
    return planned;
}

// Takes every template from the source, in order, and writes each through the batch (none in a dry run).
void TakeAll(TemplateSource& templates, const Planned& planned, const ImportOptions& options, const QString& cannot,
             const ImportedEach& each, Storage::Batch* batch)
{
    const QString nothing = QStringLiteral(" Nothing was written.");
    const qint64 total = qint64(planned.plan.size());
    for (qint64 i = 0; i < total; ++i) {
        // Taken only now, one at a time; the transaction takes back every row
        // written so far when the source fails.
        const IncomingTemplate t = templates.Next();
        const ImportedTemplate& p = planned.plan[size_t(i)];
        if (t.number != p.requested)
            throw Failure(cannot + QStringLiteral("the input changed while it was read%1.").arg(Origin(t.origin))
                          + nothing);
        if (batch && p.outcome == ImportedTemplate::Outcome::Replaced)
            batch->Replace(qint32(planned.replacedUid[size_t(i)]), t.description, t.text);
        else if (batch)
            batch->Insert(p.number, t.description, t.text, std::nullopt);
        if (each)
            each(p, t);
        if (options.progress)
            options.progress(i + 1, total);
    }
}

} // namespace

std::vector<ImportedTemplate> ImportTemplates(Library& library, TemplateSource& templates, const ImportOptions& options,
                                              const ImportedEach& each)
{
    const QString cannot = QStringLiteral("Cannot %1 %2: ").arg(options.purpose, library.Location());
    if (options.dryRun) {
        // The numbers as the library holds them now, in number order; nothing is held.
        NumberedRows inLibrary;
        library.ReadList([&](qint32 uid, qint32 number, QByteArrayView, bool) { inLibrary.emplace_back(number, uid); });
        Planned planned = Plan(inLibrary, templates, options, cannot);
        TakeAll(templates, planned, options, cannot, each, nullptr);
        return std::move(planned.plan);
    }
    std::vector<ImportedTemplate> plan;
    // The numbers read first stay the library's until the batch ends.
    library.WriteBatch(
        cannot,
        [&](Storage::Batch& batch) {
            Planned planned = Plan(batch.Numbers(), templates, options, cannot);
            const bool adds = std::any_of(planned.plan.cbegin(), planned.plan.cend(), [](const ImportedTemplate& p) {
                return p.outcome == ImportedTemplate::Outcome::Added;
            });
            if (adds && batch.UidsUsedUp())
                throw Failure(library::UidsUsedUp(library.Location()));
            TakeAll(templates, planned, options, cannot, each, &batch);
            plan = std::move(planned.plan);
        },
        options.step);
    return plan;
}
