#include "mainwin/TemplateList.h"

#include "mainwin/TemplateView.h"
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "ui/TemplateGrid.h"

#include <QLineEdit>
#include <algorithm>

TemplateList::TemplateList(const MainWidgets& ui, const std::shared_ptr<CTemplates>& templates,
                           std::function<bool()> readAgain)
    : mUi(ui)
    , mTemplates(templates)
    , mReadAgain(std::move(readAgain))
{
}

void TemplateList::FillGrid()
{
    // The list shares the library's numbers and descriptions; it holds no template text.
    if (mTemplates)
        mUi.grid->SetListing(mTemplates->List());
    else
        mUi.grid->SetRows(std::vector<ui::GridRow>());
}

void TemplateList::SelectRow(int row) { mUi.grid->SelectRow(row); }

QString TemplateList::GetSelectedUID() const
{
    const int row = mUi.grid->CurrentRow();
    return row > 0 ? mUi.grid->CellText(row, 0) : QString();
}

void TemplateList::ShowSelectedTemplate()
{
    const QString uid = GetSelectedUID();
    if (uid.isEmpty() || !mTemplates)
        return;
    // A text shown belongs to the list's state of the library: when another
    // program wrote since, the list is read again first, and shows the template as it is now.
    if (mTemplates->ChangedSinceLoad() && mReadAgain())
        return;
    const auto record = mTemplates->Item(uid);
    try {
        record->Template();
    } catch (const Failure& f) {
        if (f.WhatKind() != Failure::Kind::Outdated)
            throw;
        mReadAgain();
        return;
    }
    mUi.number->setText(QString::number(record->Number()));
    mUi.description->setText(record->Description());
    mUi.text->ShowText(record->Template());
    mShown = record;
}

void TemplateList::ClearFields()
{
    mUi.number->clear();
    mUi.description->clear();
    mUi.text->ShowText(QString());
    mShown.reset();
}

void TemplateList::SelectByUID(const QString& uid)
{
    const int found = mUi.grid->FindRow(0, uid);
    SelectRow(found);
    ShowSelectedTemplate();
    SelectRow(found);
}

void TemplateList::SelectByNumber(const QString& number)
{
    const int found = mUi.grid->FindRow(1, number);
    SelectRow(found);
    ShowSelectedTemplate();
    SelectRow(found);
}

void TemplateList::ScrollToSelected()
{
    const int top = mUi.grid->TopRow();
    const int current = mUi.grid->CurrentRow();
    if (current <= 0 || mUi.grid->IsRowVisible(current))
        return;
    if (current < top)
        mUi.grid->SetTopRow(current);
    else // the selected row becomes the ninth shown, or the last one shown wholly
        mUi.grid->SetTopRow(std::max(1, current - std::clamp(mUi.grid->VisibleRowCount() - 1, 0, 8)));
}

void TemplateList::ShowCurrentRow()
{
    ShowSelectedTemplate();
    SelectRow(mUi.grid->CurrentRow());
    ScrollToSelected();
}

void TemplateList::SortByColumn(int column) { mUi.grid->SortByColumn(column == 1 ? 1 : 2); }

TemplateList::ShownNow TemplateList::ShowAgain()
{
    const int sorted = mUi.grid->SortedColumn();
    const int top = mUi.grid->TopRow();
    const bool wasEmpty = mUi.grid->Rows() < 2;
    const QString selected = GetSelectedUID();
    const std::shared_ptr<const CTemplate> shown = mShown;
    const bool selectedIsShown = shown && QString::number(shown->UID()) == selected;
    FillGrid();
    if (sorted != 0)
        mUi.grid->SortByColumn(sorted);
    mUi.grid->SetTopRow(top);
    const int row = selected.isEmpty() ? 0 : mUi.grid->FindRow(0, selected);
    if (row == 0) {
        // Nothing is selected, so no command acts on another template; the
        // fields keep the texts the user was reading.
        SelectRow(0);
        // A library that was empty shows its first template, as at the start.
        if (!shown && wasEmpty && mUi.grid->Rows() >= 2) {
            SelectRow(1);
            ShowSelectedTemplate();
            SelectRow(1);
        }
        return selectedIsShown ? ShownNow::Gone : ShownNow::Same;
    }
    SelectRow(row);
    ShowSelectedTemplate();
    SelectRow(row);
    ScrollToSelected();
    const bool same = !selectedIsShown
        || (mShown && mShown->Number() == shown->Number() && mShown->StoredDescription() == shown->StoredDescription()
            && mShown->StoredTemplate() == shown->StoredTemplate());
    return same ? ShownNow::Same : ShownNow::Changed;
}
