#pragma once

#include "TwipsDialog.h"

#include <QString>

class CTemplates;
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

    QString mUID;
    bool mSearchChoice = false;
    QString mLastError; // shown once, not again on every keystroke while it lasts
};
