/*
 * Reads every row of the library once, tests each text against the pattern built from term, and
 * reports progress as it goes.
 */
#include "store/TextSearch.h"

#include "store/DescriptionMatch.h"
#include "store/Library.h"

void FindInTexts(Library& library, const QString& term, const std::function<void(const StoredRow&)>& found,
                 const ProgressReport& progress)
{
    const DescriptionPattern pattern = DescriptionPattern::ForTerm(term);
    qint64 total = 0, done = 0;
    // Reported about every 1,000 rows: a report is a repaint for a window.
    constexpr qint64 Every = 1024;
    library.ReadAll(
        [&](const StoredRow& row) {
            if (pattern.Matches(row.text.bytes))
                found(row);
            // done == total catches the final row: 2,500 rows report at 1024, 2048 and 2500.
            if (progress && (++done % Every == 0 || done == total))
                progress(done, total);
        },
        [&](qint64 rows) {
            total = rows;
            if (progress)
                progress(0, total);
        });
}
