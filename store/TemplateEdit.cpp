#include "store/TemplateEdit.h"

#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/NumberText.h"

const QString TemplateEdit::ReadAgainNote = QStringLiteral("The list now shows the library as it is.");

TemplateEdit::TemplateEdit(std::shared_ptr<CTemplates> templates, std::shared_ptr<const CTemplate> shown)
    : mTemplates(std::move(templates))
    , mShown(std::move(shown))
    , mChanging(mShown != nullptr)
{
}

bool TemplateEdit::ReadAgain(QString* why)
{
    try {
        mTemplates->Load();
        return true;
    } catch (const Failure& f) {
        *why = f.Message();
        return false;
    }
}

TemplateEdit::Outcome TemplateEdit::Save(const Typed& typed)
{
    Outcome out;
    // Unless said otherwise, the editor opens again on the same template with everything typed.
    out.next = {mShown, typed.number, typed.description, typed.text};
    auto readAgain = [&](QString* why) { return out.readAgain |= ReadAgain(why); };
    QString why;
    // A library that could not be read before is read first: nothing is written blind.
    if (!mTemplates->IsLoaded() && !readAgain(&why)) {
        out.message = why;
        out.error = true;
        return out;
    }
    QString replacedNote; // said once, with whatever comes next
    for (;;) {
        try {
            if (mShown)
                mTemplates->UpdateTemplate(*mShown, typed.number, typed.description, typed.text);
            else
                mTemplates->InsertTemplate(typed.number, typed.description, typed.text);
            out.saved = true;
            out.addedInstead = mChanging && !mShown;
            if (!replacedNote.isEmpty())
                out.message = replacedNote + QStringLiteral("\n\nTessary read it again and saved the template there.");
            return out;
        } catch (const Failure& f) {
            const bool firstReplace = replacedNote.isEmpty();
            const QString said = firstReplace ? f.Message() : replacedNote + QStringLiteral("\n\n") + f.Message();
            replacedNote.clear();
            switch (f.WhatKind()) {
            case Failure::Kind::Replaced:
                if (firstReplace && readAgain(&why)) {
                    // Another file has the library's name now: go on with it, checked against
                    // what the user was shown. A new template's number must still be free there.
                    replacedNote = f.Message();
                    const auto number = WholeNumber(typed.number);
                    if (!mShown && number && mTemplates->HasNumber(*number)) {
                        out.message = replacedNote
                            + QStringLiteral("\n\nTessary read it again. This number is assigned to another "
                                             "template.  Please choose another.");
                        return out;
                    }
                    continue;
                }
                out.message = why.isEmpty() ? said : said + QStringLiteral("\n\n") + why;
                out.error = true;
                return out;
            case Failure::Kind::Changed:
            case Failure::Kind::Outdated: {
                // The user's own edits go over the version now in the library; what they left
                // alone shows that version.
                std::shared_ptr<const CTemplate> now;
                if (readAgain(&why)) {
                    try {
                        now = mTemplates->Item(QString::number(mShown->UID()));
                        now->Template(); // read now, with the list it belongs to
                    } catch (const Failure&) { // gone meanwhile too
                        now.reset();
                    }
                }
                if (now) {
                    out.next = {now, std::nullopt, std::nullopt, std::nullopt};
                    if (typed.number != QString::number(mShown->Number()))
                        out.next.number = typed.number;
                    if (typed.description != mShown->Description())
                        out.next.description = typed.description;
                    if (typed.text != mShown->Template())
                        out.next.text = typed.text;
                    mShown = now;
                } else {
                    mShown.reset(); // the editor offers to save the texts as a new template
                    out.next.shown = nullptr;
                }
                out.message = said + QStringLiteral("\n\n") + ReadAgainNote
                    + QStringLiteral(" The editor opens again with your changes over the newer version: save to keep "
                                     "them, or cancel to keep the newer version.");
                return out;
            }
            case Failure::Kind::Deleted:
                readAgain(&why);
                mShown.reset();
                out.next.shown = nullptr;
                out.message = said + QStringLiteral("\n\n") + ReadAgainNote
                    + QStringLiteral(" The editor opens again with your text: save it as a new template, or cancel.");
                return out;
            case Failure::Kind::NumberTaken:
                // Another program gave the number to a template while the editor was open.
                readAgain(&why);
                out.message = said + QStringLiteral("\n\n") + ReadAgainNote
                    + QStringLiteral(" The editor opens again with your texts: choose another number.");
                return out;
            case Failure::Kind::Plain:
                // A failed write changes nothing in the library, so the list is still right.
                out.message = said;
                out.error = true;
                return out;
            }
        }
    }
}
