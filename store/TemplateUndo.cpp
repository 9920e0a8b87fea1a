/*
 * Takes back the newest step of the library's undo stack inside one write batch. Each entry is
 * first checked against the row it left, by UID and digest. Then an add is deleted, a change is
 * reversed from its kept version, and a delete is brought back through BringBack. Failures from
 * other programs' work drop the step; any other failure keeps it; success pops it and lists
 * renumbered templates.
 */
#include "store/TemplateUndo.h"

#include "store/Failure.h"
#include "store/Library.h"
#include "store/TemplateRestore.h"

#include <QStringList>

namespace {

using Entry = UndoStack::Entry;

// The row a step's entry left, unchanged since; fails naming the template otherwise.
StoredRow Unchanged(Storage::Batch& batch, const Entry& entry, const QString& cannot)
{
    // A missing row fails as Deleted, and a row whose digest differs from the recorded one fails
    // as Changed; thrown inside the batch, either leaves nothing written.
    const auto row = batch.Row(entry.uid);
    const QString nothing = QStringLiteral(" Nothing was written.");
    if (!row)
        throw Failure(cannot + QStringLiteral("another program deleted template number %1 since.").arg(entry.number)
                          + nothing,
                      Failure::Kind::Deleted);
    if (UndoStack::Digest(*row) != entry.digest)
        throw Failure(cannot + QStringLiteral("another program changed template number %1 since.").arg(entry.number)
                          + nothing,
                      Failure::Kind::Changed);
    return *row;
}

} // namespace

UndoOutcome UndoLastStep(Library& library)
{
    UndoOutcome out;
    UndoStack& steps = library.UndoSteps();
    if (steps.IsEmpty()) {
        out.nothing = true;
        out.message = QStringLiteral("There is nothing to undo: this window has not added, changed or deleted a "
                                     "template since it was opened.");
        return out;
    }
    // A copy, so it stays valid after the Pop below.
    const UndoStack::Step step = steps.Last();
    const QString what = UndoStack::Describe(step);
    const QString cannot = QStringLiteral("Cannot undo %1 in the library %2: ").arg(what, library.Location());
    QStringList renumbered;
    try {
        library.WriteBatch(
            cannot,
            [&](Storage::Batch& batch) {
                // Entries are taken back newest first, so each one meets the rows as the later
                // entries found them.
                for (auto e = step.entries.rbegin(); e != step.entries.rend(); ++e) {
                    switch (e->was) {
                    case Entry::Was::Added: {
                        const StoredRow row = Unchanged(batch, *e, cannot);
                        batch.Delete(row, true);
                        break;
                    }
                    case Entry::Was::Changed: {
                        const StoredRow row = Unchanged(batch, *e, cannot);
                        // kept is the version the change replaced; its row holds the earlier
                        // number and texts.
                        const auto before = batch.Version(e->kept);
                        if (!before)
                            throw Failure(cannot
                                              + QStringLiteral("the history no longer keeps the version of template "
                                                               "number %1 that it replaced. Nothing was written.")
                                                    .arg(e->number),
                                          Failure::Kind::Deleted);
                        // Tested only when the number moves: row itself holds row.number, so any
                        // count of the old number is another template.
                        if (before->row.number != row.number && batch.CountNumber(before->row.number) > 0)
                            throw Failure(cannot
                                              + QStringLiteral("template number %1 had the number %2 before, which "
                                                               "another template has now. Nothing was written.")
                                                    .arg(e->number)
                                                    .arg(before->row.number),
                                          Failure::Kind::NumberTaken);
                        // out.uid is overwritten per entry; walking backwards, the template of the
                        // earliest changed or deleted entry is the one shown. Added entries set
                        // nothing, since their rows are gone.
                        batch.Update(row, true, before->row.number, before->row.description, before->row.text);
                        out.uid = row.uid;
                        break;
                    }
                    case Entry::Was::Deleted: {
                        // No number is given, so the template gets its old number when free,
                        // otherwise the smallest free one.
                        const BroughtBack back = BringBack(batch, e->kept, std::nullopt, cannot);
                        if (back.number != back.oldNumber)
                            renumbered << QStringLiteral("Template number %1 is back as number %2: another template "
                                                         "has the number %1 now.")
                                              .arg(back.oldNumber)
                                              .arg(back.number);
                        out.uid = back.uid;
                        break;
                    }
                    }
                }
            },
            QString(), false);
    } catch (const Failure& f) {
        switch (f.WhatKind()) {
        case Failure::Kind::Changed:
        case Failure::Kind::Deleted:
        case Failure::Kind::NumberTaken:
            // Another program's work since: this step can never be taken back.
            if (!steps.IsEmpty())
                steps.Pop();
            out.message = f.Message()
                + QStringLiteral("\n\nIt stays as it is; the next undo takes back what came before %1.").arg(what);
            // Nothing was written, so no template is named to show, and the renumber notes
            // gathered in the batch are dropped.
            out.uid.reset();
            return out;
        default:
            out.error = true;
            out.message = f.Message();
            out.uid.reset();
            return out;
        }
    }
    // Reached only when the batch returned without a failure.
    if (!steps.IsEmpty())
        steps.Pop();
    out.undone = true;
    out.message = QStringLiteral("Undid %1.").arg(what);
    // Example: a deleted template whose number 5 is now taken comes back as 3, adding "Template
    // number 5 is back as number 3..." after "Undid ...".
    if (!renumbered.isEmpty())
        out.message += QLatin1Char(' ') + renumbered.join(QLatin1Char(' '));
    return out;
}
