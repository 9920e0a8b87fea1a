#pragma once

#include <QString>

class CTemplate;
class CTemplates;

// What a delete the user asked for came to.
struct DeletionOutcome {
    bool deleted = false;
    bool readAgain = false; // the collection was read again: a list must show it
    QString message; // for the user; empty when there is nothing to say
};

// Deletes the template the user was shown, and no other: only while its row
// still holds what was shown. A library file replaced meanwhile is read again
// once and the template deleted there; a template another program changed or
// deleted is left as it is, and the collection is read again to show it.
// Other failures are thrown.
DeletionOutcome DeleteShownTemplate(CTemplates& templates, const CTemplate& shown);
