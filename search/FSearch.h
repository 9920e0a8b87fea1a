#pragma once

#include "ui/TwipsDialog.h"

#include <QString>
#include <memory>

class CTemplates;
class Library;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ui {
class TemplateGrid;
}

// The modal dialog that searches the library by number or by description on
// every edit and hands back the template the user chooses.
class FSearch : public ui::TwipsDialog
{
    Q_OBJECT
public:
    explicit FSearch(QWidget* parent = nullptr);
    // Searches the library a window already holds: in memory while it is current.
    explicit FSearch(std::shared_ptr<Library> library, QWidget* parent = nullptr);
    ~FSearch() override;

    bool SearchChoice() const { return mSearchChoice; }
    QString UID() const { return mUID; } // decimal text; empty until a choice

protected:
    void ApplyLayout(double w, double h) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunSearch();
    void FillResults(const CTemplates& results);
    void SelectResultRow(int row);
    void ChooseResult();
    void ApplySearchMode();

    QRadioButton* mOptNumber;
    QRadioButton* mOptDescription;
    QLineEdit* mTxtNumber;
    QLineEdit* mTxtDescription;
    ui::TemplateGrid* mGrid;
    QLabel* mBrand;
    QLabel* mPicture;

    std::shared_ptr<Library> mLibrary; // none until the first search: then the library beside the program
    QString mUID;
    bool mSearchChoice = false;
    QString mLastError; // shown once, not again on every keystroke while it lasts
};
