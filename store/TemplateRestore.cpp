/*
 * Brings back what the history keeps: a deleted template, either inside a batch or as a write of
 * its own, or an earlier version's texts for a template that still exists. BringBack picks the
 * number and UID and hands them to the batch's Restore, and RestoreDeleted runs it in one library
 * write and words the result. RestoreShownVersion checks a version through RestoreVersion and
 * turns failures of any kind but Plain into a reread list instead of an exception.
 */
#include "store/TemplateRestore.h"

#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Quotes.h"
#include "store/TemplateEdit.h"

#include <limits>

namespace {

// The smallest number from 1 up that no row has.
qint32 SmallestFreeNumber(Storage::Batch& batch, const QString& cannot)
{
    // Rows come in number order, so next climbs past each run of used numbers, and a repeated
    // number or one below next falls through both branches. Example: numbers 1, 2, 2, 4 give next
    // 2, then 3, then 4 breaks with 3.
    qint64 next = 1;
    for (const auto& [number, uid] : batch.Numbers()) { // in number order
        if (number == next)
            ++next;
        else if (number > next)
            break;
    }
    // next is 64-bit, so it can pass the largest qint32 without overflowing before this test.
    if (next > std::numeric_limits<qint32>::max())
        throw Failure(cannot + QStringLiteral("there is no free number left. Nothing was written."));
    return qint32(next);
}

} // namespace

BroughtBack BringBack(Storage::Batch& batch, qint64 deletion, std::optional<qint32> number, const QString& cannot)
{
    const auto version = batch.Version(deletion);
    // Only a version that is the record of its own deletion counts as a deleted template.
    if (!version || version->deletion != version->id)
        throw Failure(cannot
                          + QStringLiteral("it is no longer among the deleted templates: it was brought back or its "
                                           "history was pruned meanwhile. Nothing was written."),
                      Failure::Kind::Deleted);
    BroughtBack back;
    back.oldNumber = version->row.number;
    back.description = version->row.description;
    if (number)
        back.number = *number; // the engine refuses it when it is taken
    else if (batch.CountNumber(version->row.number) == 0)
        back.number = version->row.number;
    else
        back.number = SmallestFreeNumber(batch, cannot);
    // The old UID is reused only when no row holds it now; otherwise Restore gets none, and
    // back.uid takes whatever Restore returns.
    const bool uidFree = !batch.Row(version->row.uid).has_value();
    back.uid = batch.Restore(deletion, back.number, uidFree ? std::optional(version->row.uid) : std::nullopt);
    return back;
}

RestoredTemplate RestoreDeleted(Library& library, qint64 deletion, std::optional<qint32> number)
{
    RestoredTemplate done;
    const QString cannot =
        QStringLiteral("Cannot bring back the deleted template in the library %1: ").arg(library.Location());
    library.WriteBatch(
        cannot, [&](Storage::Batch& batch) { done.back = BringBack(batch, deletion, number, cannot); },
        QStringLiteral("restore"));
    // Worded from what the batch left in done.back; the old number names the template as the user
    // knew it.
    const QString named = QStringLiteral("template number %1 (%2)")
                              .arg(done.back.oldNumber)
                              .arg(Quoted(DecodeStoredText(done.back.description.bytes)));
    if (done.back.number == done.back.oldNumber)
        done.message = QStringLiteral("Deleted %1 is back.").arg(named);
    else if (number)
        done.message = QStringLiteral("Deleted %1 is back as number %2.").arg(named).arg(done.back.number);
    else
        done.message = QStringLiteral("Deleted %1 is back as number %2: another template has the number %3 now.")
                           .arg(named)
                           .arg(done.back.number)
                           .arg(done.back.oldNumber);
    return done;
}

void RestoreVersion(CTemplates& templates, const CTemplate& shown, qint64 version)
{
    const QString cannot = QStringLiteral("Cannot bring back version %1 of template number %2 (%3): ")
                               .arg(version)
                               .arg(shown.Number())
                               .arg(Quoted(shown.Description()));
    const auto found = templates.Session()->ReadVersion(version);
    if (!found)
        throw Failure(cannot + QStringLiteral("the history no longer keeps it (it was pruned)."));
    // Both refusals here are Plain failures, so RestoreShownVersion passes them on rather than
    // reading the collection again.
    if (found->deletion != 0 || found->row.uid != shown.UID())
        throw Failure(cannot + QStringLiteral("it is a version of another template."));
    templates.RestoreTexts(shown, found->row.description, found->row.text);
}

RestoreOutcome RestoreShownVersion(CTemplates& templates, const CTemplate& shown, qint64 version)
{
    try {
        RestoreVersion(templates, shown, version);
        return {true, false, QString()};
    } catch (const Failure& f) {
        // Any failure of another kind reloads the collection, and its message comes back with the
        // reread note instead of being thrown.
        if (f.WhatKind() == Failure::Kind::Plain)
            throw;
        // Another program's work stays as it is; the list shows it.
        templates.Load();
        return {false, true, f.Message() + QStringLiteral("\n\n") + TemplateEdit::ReadAgainNote};
    }
}
