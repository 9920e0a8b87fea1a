/*
 * Deletes the shown template through the collection. When the library file was replaced, it reads
 * the collection again and retries once there. A plain failure before that is rethrown; any other
 * failure reads the collection again and returns the message with a note.
 */
#include "store/TemplateDeletion.h"

#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/TemplateEdit.h"

DeletionOutcome DeleteShownTemplate(CTemplates& templates, const CTemplate& shown)
{
    // Stays empty until the first Replaced failure, so it limits the retry to one and carries that
    // message into what is said next.
    QString replacedNote;
    for (;;) {
        try {
            templates.Remove(shown);
            DeletionOutcome done{true, !replacedNote.isEmpty(), QString()};
            if (!replacedNote.isEmpty())
                done.message =
                    replacedNote + QStringLiteral("\n\nTessary read it again and deleted the template there.");
            return done;
        } catch (const Failure& f) {
            if (f.WhatKind() == Failure::Kind::Replaced && replacedNote.isEmpty()) {
                // Another file has the library's name now: delete the template there if it
                // still is what the user was shown.
                replacedNote = f.Message();
                templates.Load();
                continue;
            }
            // After a replacement, even a plain failure is reported rather than thrown, since the
            // collection was already read again.
            if (f.WhatKind() == Failure::Kind::Plain && replacedNote.isEmpty())
                throw;
            templates.Load();
            const QString said =
                replacedNote.isEmpty() ? f.Message() : replacedNote + QStringLiteral("\n\n") + f.Message();
            return {false, true, said + QStringLiteral("\n\n") + TemplateEdit::ReadAgainNote};
        }
    }
}
