#pragma once

#include "store/CTemplate.h"

#include <QString>
#include <memory>
#include <optional>

class CTemplates;

// An add or a change a person makes in an editor, until the texts are in the
// library or the person gives up. A write that meets another program's work
// never goes over it and never loses what was typed: each try says what
// happened and what the editor shows next. The window only asks and shows.
class TemplateEdit
{
public:
    // templates: the collection the editor reads, read again here when another
    // program wrote; shown: the template to change, none to add one.
    TemplateEdit(std::shared_ptr<CTemplates> templates, std::shared_ptr<const CTemplate> shown);

    struct Typed {
        QString number, description, text;
    };
    // What the editor opens on next: a template to change (none: a new one) and
    // the typed texts to put over what it fills in itself (none: keep its own).
    struct Reopen {
        std::shared_ptr<const CTemplate> shown;
        std::optional<QString> number, description, text;
    };
    struct Outcome {
        bool saved = false;
        bool addedInstead = false; // the changed template was gone: the texts became a new one
        bool readAgain = false; // the collection was read again: a list must show it
        QString message; // for the user; empty when there is nothing to say
        bool error = false; // the message tells of a failure, not of another program's work
        Reopen next; // when not saved
    };

    // Writes the typed texts.
    Outcome Save(const Typed& typed);

    const std::shared_ptr<CTemplates>& Templates() const { return mTemplates; }
    const std::shared_ptr<const CTemplate>& Shown() const { return mShown; }

    // Added to a message after the list was read again because of another program.
    static const QString ReadAgainNote;

private:
    // Reads the library again; false (and why) when it cannot be read.
    bool ReadAgain(QString* why);

    std::shared_ptr<CTemplates> mTemplates;
    std::shared_ptr<const CTemplate> mShown;
    bool mChanging;
};
