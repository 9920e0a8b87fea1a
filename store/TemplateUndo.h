#pragma once

#include <QString>
#include <optional>

class Library;

// What an undo came to.
struct UndoOutcome {
    bool undone = false;
    bool nothing = false; // there was no step to take back
    bool error = false; // the message tells of a failure; the step stays to be tried again
    QString message; // for the user
    std::optional<qint32> uid; // the template to show afterwards, when there is one
};

// Takes back the last step of the library's undo stack (Library::KeepUndoSteps)
// in one transaction, by the rules of any write: an add is deleted, a change
// gets back the number and texts it replaced, byte for byte, a delete is
// brought back (under the smallest free number when its own is taken), an
// import all of these at once. Refused, with nothing written, when another
// program changed or deleted one of its templates since, or gave the number a
// change replaced to another template: such a step can never be taken back and
// leaves the stack, so that the next undo takes back the one before. A failure
// of the library itself leaves the step to be tried again.
UndoOutcome UndoLastStep(Library& library);
