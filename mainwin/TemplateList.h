#pragma once

#include "mainwin/MainWidgets.h"

#include <QString>
#include <functional>
#include <memory>

class CTemplate;
class CTemplates;

// The main window's list of templates and the three fields that show the
// selected one: how the window fills the list, selects a row, shows its
// template and scrolls it into view. Rows count from 1; 0 is the header.
class TemplateList
{
public:
    // What became of the shown template when the list was shown again.
    enum class ShownNow { Same, Changed, Gone };

    // templates: the window's collection (the window replaces it; an empty one
    // shows an empty list). readAgain: asked before a template is shown from a
    // list another program outdated; true when it read the library again and
    // showed the list anew.
    TemplateList(const MainWidgets& ui, const std::shared_ptr<CTemplates>& templates, std::function<bool()> readAgain);

    void FillGrid();
    void SelectRow(int row);
    QString GetSelectedUID() const;
    void ShowSelectedTemplate();
    void ClearFields();
    void SelectByUID(const QString& uid);
    void SelectByNumber(const QString& number);
    void ScrollToSelected();
    void ShowCurrentRow();
    void SortByColumn(int column);

    // Shows the collection as the user left the list: the same sort, the
    // selected template selected and shown as the collection now holds it. When
    // it is gone, nothing is selected and the fields keep its texts.
    ShownNow ShowAgain();

    // The template the fields show; none before the first or after ClearFields.
    const std::shared_ptr<const CTemplate>& Shown() const { return mShown; }

private:
    MainWidgets mUi;
    const std::shared_ptr<CTemplates>& mTemplates;
    std::function<bool()> mReadAgain;
    std::shared_ptr<const CTemplate> mShown;
};
