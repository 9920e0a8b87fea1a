#pragma once

#include "editor/NumberVerdict.h"

#include "ui/TwipsDialog.h"
#include <QString>
#include <memory>
#include <optional>

class CTemplates;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The modal dialog in which the user fills in a new template or revises one.
// It only reads the collection it is lent; the caller writes what it hands back.
class FAdd : public ui::TwipsDialog
{
    Q_OBJECT
public:
    explicit FAdd(QWidget* parent = nullptr);
    ~FAdd() override;

    // Call before the dialog is shown. revisedUID is the key of the template to
    // revise, empty in add mode.
    void Prepare(std::shared_ptr<CTemplates> templates, bool addMode, const QString& revisedUID);
    // The same for a collection the caller keeps alive while the dialog lives.
    void Prepare(CTemplates& templates, bool addMode, const QString& revisedUID);

    // Texts the user typed earlier, put back into their boxes once the dialog
    // opens, after its own filling (a write that failed is tried again). A text
    // left out keeps what the dialog filled in.
    struct Typed {
        std::optional<QString> number, description, text;
    };
    void Restore(Typed typed);

    bool Saved() const { return mSaved; }
    QString NumberText() const;
    QString DescriptionText() const;
    // The template box's text. Left as it was given, it is exactly that text,
    // line ends and all; edited, it keeps the given text's line ends.
    QString TemplateText() const;

    void done(int result) override;

protected:
    void OpenDialog() override;
    void ApplyLayout(double w, double h) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillBoxes();
    void ProposeNumber();
    void LoadForRevision();
    void NumberChanged();
    void ShowNumberVerdict();
    void UpdateSaveButton();
    void SetTemplateText(const QString& text);

    QLabel* mLabels[3]; // lblLabels(0..2); 2 is the verdict
    QLineEdit* mFields[2]; // txtFields(0) the number, (1) the description
    QPlainTextEdit* mTemplate; // rtbTemplate
    QPushButton* mSave;
    QPushButton* mCancel;
    QLabel* mBrand; // Label1
    QLabel* mPicture; // Image1

    std::shared_ptr<CTemplates> mTemplates;
    bool mAddMode = true;
    QString mRevisedUID;
    QString mStartingNumberText;
    bool mSaved = false;
    bool mRevisedMissing = false; // revise mode, but the collection has no such template
    Typed mRestore;
    QString mGivenTemplate; // the text the template box was last given
    QString mGivenTemplateRaw; // and how the box holds it
};
