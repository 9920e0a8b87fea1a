#pragma once

#include "store/Storage.h"

#include <QString>
#include <optional>

class CTemplate;
class CTemplates;
class Library;

// Bringing back what the history keeps: an earlier version of a template, or
// a deleted template. Byte for byte, by the rules of any other write.

// Where a deleted template came back.
struct BroughtBack {
    qint32 uid = 0;
    qint32 number = 0; // its number now
    qint32 oldNumber = 0; // the number it had when it was deleted
    StoredText description;
};

// Brings back the deleted template whose deletion kept the version with the
// id, inside a batch: under its old UID when no template has it, under number
// when one is given (it must be free: Failure::Kind::NumberTaken), otherwise
// under its old number when that is free, otherwise the smallest free number
// from 1 up. Fails as Deleted when it is no longer a deleted template; cannot
// begins the messages, as the batch's own.
BroughtBack BringBack(Storage::Batch& batch, qint64 deletion, std::optional<qint32> number, const QString& cannot);

// The same as one write of its own, one step of the library's undo stack. The
// message says where it came back when that is not its old number.
struct RestoredTemplate {
    BroughtBack back;
    QString message; // for the user
};
RestoredTemplate RestoreDeleted(Library& library, qint64 deletion, std::optional<qint32> number = std::nullopt);

// Gives the template the user was shown the description and text of one of
// its earlier versions, byte for byte, while its row still holds what was
// shown; its number stays. A version that is not one of this template's, or
// no longer kept, is refused. Failures as CTemplates::UpdateTemplate.
void RestoreVersion(CTemplates& templates, const CTemplate& shown, qint64 version);

// What a restore from a window came to: a template another program changed or
// deleted meanwhile is left as it is, and the collection is read again to
// show it. Other failures are thrown.
struct RestoreOutcome {
    bool restored = false;
    bool readAgain = false; // the collection was read again: a list must show it
    QString message; // for the user; empty when there is nothing to say
};
RestoreOutcome RestoreShownVersion(CTemplates& templates, const CTemplate& shown, qint64 version);
