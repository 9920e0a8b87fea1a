#include "mainwin/TemplateWrites.h"

#include "editor/FAdd.h"
#include "mainwin/TemplateList.h"
#include "mainwin/WriteSettling.h"
#include "store/CTemplates.h"
#include "store/TemplateDeletion.h"
#include "store/TemplateEdit.h"
#include "ui/MessageBox.h"
#include "ui/TemplateGrid.h"

#include <QWidget>

TemplateWrites::TemplateWrites(Window window)
    : QObject(window.widget)
    , mWindow(std::move(window))
{
}

TemplateWrites::Written TemplateWrites::EditAndWrite(std::shared_ptr<const CTemplate> shown)
{
    TemplateEdit edit(mWindow.templates, shown);
    TemplateEdit::Reopen next{shown, std::nullopt, std::nullopt, std::nullopt};
    for (;;) {
        FAdd editor(mWindow.widget);
        editor.Prepare(edit.Templates(), !next.shown, next.shown ? QString::number(next.shown->UID()) : QString());
        editor.Restore({next.number, next.description, next.text});
        editor.exec();
        if (!editor.Saved())
            return {};
        const auto outcome = edit.Save({editor.NumberText(), editor.DescriptionText(), editor.TemplateText()});
        if (outcome.readAgain)
            mWindow.list.ShowAgain(); // the list shows the library as it is now
        if (!outcome.message.isEmpty()) {
            if (outcome.error)
                ui::MessageBox::Error(mWindow.widget, outcome.message);
            else
                mWindow.tell(outcome.message);
        }
        if (outcome.saved)
            return {true, editor.NumberText(), outcome.addedInstead};
        next = outcome.next;
    }
}

bool TemplateWrites::SettleAndReload()
{
    mWindow.templates.reset();
    mWindow.settling->Wait();
    if (mWindow.closing)
        return false;
    // The list is rebuilt from what the window holds and what it wrote, in number order.
    mWindow.reload();
    mWindow.list.ShowSelectedTemplate();
    mWindow.settling->Release();
    return true;
}

void TemplateWrites::Add()
{
    const Written written = EditAndWrite(nullptr);
    if (written.saved) {
        if (!SettleAndReload())
            return;
        // The number as typed: 014 finds no row, since the list writes 14.
        mWindow.list.SelectByNumber(written.number);
    }
    mWindow.list.ScrollToSelected();
}

void TemplateWrites::Change()
{
    TemplateList& list = mWindow.list;
    const QString uid = list.GetSelectedUID();
    if (uid.isEmpty() || !mWindow.templates) // no template selected
        return;
    // The editor works on what the user is shown, text and all.
    const auto shown = mWindow.templates->Item(uid);
    shown->Template();
    const Written written = EditAndWrite(shown);
    if (written.saved && !SettleAndReload())
        return;
    if (written.addedInstead)
        list.SelectByNumber(written.number);
    else
        list.SelectByUID(uid);
}

void TemplateWrites::Delete()
{
    TemplateList& list = mWindow.list;
    ui::TemplateGrid* grid = mWindow.grid;
    // The header row of a list with templates names none: nothing to delete.
    const QString uid = list.GetSelectedUID();
    if (uid.isEmpty() && grid->Rows() > 1)
        return;
    if (!ui::MessageBox::OkCancel(mWindow.widget, QStringLiteral("Are you sure you want to delete this template?"),
                                  QStringLiteral("OK to Delete?")))
        return;
    const int row = grid->CurrentRow();
    CTemplates& templates = *mWindow.templates;
    if (uid.isEmpty()) { // an empty list: nothing is found, and the list is read again
        templates.Remove(uid);
        mWindow.reload();
        list.ClearFields();
        return;
    }
    const auto outcome = DeleteShownTemplate(templates, *templates.Item(uid));
    if (!outcome.deleted) {
        list.ShowAgain();
        list.SelectByUID(uid);
        list.ScrollToSelected();
        mWindow.tell(outcome.message);
        return;
    }
    mWindow.reload();
    list.SelectRow(row > 0 && row < grid->Rows() ? row : row - 1);
    if (grid->Rows() > 1)
        list.ShowCurrentRow();
    else
        list.ClearFields();
    if (!outcome.message.isEmpty())
        mWindow.tell(outcome.message);
}
