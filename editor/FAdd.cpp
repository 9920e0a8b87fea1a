/*
 * Builds and runs the modal dialog that takes a template's number, description and text, either
 * proposing a free number for a new template or loading an existing one to revise. Prepare lends
 * it the collection and the mode before it opens; OpenDialog fills the boxes and then lays any
 * Restore texts over them. Each change of the number judges it again against the collection
 * through JudgeNumber, which sets the verdict label and, with the other boxes filled, whether Save
 * is enabled. The template text is stored both as given and as the box holds it, so TemplateText
 * can return it unchanged or rebuilt with its own line ends. The collection is let go in done,
 * once the dialog closes.
 */
#include "editor/FAdd.h"

#include "editor/FAddLayout.h"
#include "editor/LineEnds.h"
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/NumberText.h"
#include "ui/Artwork.h"
#include "ui/BrandLabel.h"
#include "ui/CharacterFilter.h"
#include "ui/DialogFont.h"
#include "ui/Guarded.h"
#include "ui/OleColor.h"
#include "ui/Twips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <limits>

namespace {

// The keys the number box's CharacterFilter is given: digits, the point and backspace (char code
// 8); no minus sign is among them.
bool IsNumberKey(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == 8; }

// Drops every mnemonic ampersand, so "&Number:" is read out as "Number:".
QString Spoken(QString caption) { return caption.remove(QLatin1Char('&')); }

} // namespace

FAdd::FAdd(QWidget* parent)
    : ui::TwipsDialog(parent)
{
    setObjectName(QStringLiteral("FAdd"));
    setWindowIcon(ui::EditorIcon());
    // The controls are placed in twips for this face and size.
    setFont(ui::DialogFont(font()));

    // Caption 2 is the neutral verdict text; ShowNumberVerdict replaces it as the number is
    // judged.
    static const char* const captions[] = {"&Number:", "&Description:", "(must be unique)"};
    for (int i = 0; i < 3; ++i) {
        mLabels[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        mLabels[i]->setObjectName(QStringLiteral("lblLabels(%1)").arg(i));
        mLabels[i]->setAccessibleName(Spoken(mLabels[i]->text()));
    }
    ui::SetColor(mLabels[2], QPalette::WindowText, ui::SysButtonText);
    // Plain text, so a verdict string is never taken for rich-text markup.
    mLabels[2]->setTextFormat(Qt::PlainText);

    for (int i = 0; i < 2; ++i) {
        mFields[i] = new QLineEdit(this);
        mFields[i]->setObjectName(QStringLiteral("txtFields(%1)").arg(i));
        mFields[i]->setAccessibleName(i == 0 ? QStringLiteral("Number") : QStringLiteral("Description"));
        mLabels[i]->setBuddy(mFields[i]);
        // Both boxes report FocusOut to eventFilter, which runs the checks again.
        mFields[i]->installEventFilter(this);
        // No length limit: a description loaded or pasted keeps every character.
        mFields[i]->setMaxLength(std::numeric_limits<int>::max());
    }
    // Keys typed into the number box pass through IsNumberKey.
    new ui::CharacterFilter(mFields[0], IsNumberKey);

    mTemplate = new QPlainTextEdit(this);
    mTemplate->setObjectName(QStringLiteral("rtbTemplate"));
    mTemplate->setAccessibleName(QStringLiteral("Template text"));
    // Tab moves on instead of typing a tab, so the tab order set below reaches Save.
    mTemplate->setTabChangesFocus(true);
    mTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);

    mSave = new QPushButton(QStringLiteral("&Save"), this);
    mCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    mSave->setObjectName(QStringLiteral("cmdSave"));
    mCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {mSave, mCancel}) {
        b->setAccessibleName(Spoken(b->text()));
        // Enter in a text box must never save or cancel.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    mBrand = new ui::BrandLabel(this);
    mBrand->setObjectName(QStringLiteral("Label1"));
    mPicture = ui::NewFlyingFigureLabel(this, QStringLiteral("Image1"));

    ui::SetGeometryTwips(mLabels[0], {180, 900, 615, 255});
    ui::SetGeometryTwips(mFields[0], {1080, 840, 735, 285});
    ui::SetGeometryTwips(mLabels[1], {180, 1230, 915, 255});
    ui::SetGeometryTwips(mFields[1], {1080, 1170, 5895, 285});
    ui::SetGeometryTwips(mTemplate, {120, 1560, 6855, 3015});
    ui::SetGeometryTwips(mSave, {2280, 4740, 1215, 375});
    ui::SetGeometryTwips(mCancel, {3540, 4740, 1215, 375});
    ui::SetGeometryTwips(mLabels[2], {1920, 900, 5115, 255});
    ui::SetGeometryTwips(mBrand, {3300, 180, 2895, 450});
    ui::SetGeometryTwips(mPicture, {6180, 180, 540, 450});

    setTabOrder(mFields[0], mFields[1]);
    setTabOrder(mFields[1], mTemplate);
    setTabOrder(mTemplate, mSave);
    setTabOrder(mSave, mCancel);

    connect(mFields[0], &QLineEdit::textChanged, this, [this] { NumberChanged(); });
    connect(mFields[1], &QLineEdit::textChanged, this, [this] { UpdateSaveButton(); });
    connect(mTemplate, &QPlainTextEdit::textChanged, this, [this] { UpdateSaveButton(); });
    // Save is the only path that sets mSaved true; Cancel sets it false, so the caller can tell
    // the two apart through Saved.
    connect(mSave, &QPushButton::clicked, this, [this] {
        mSaved = true;
        accept();
    });
    connect(mCancel, &QPushButton::clicked, this, [this] {
        mSaved = false;
        reject();
    });

    // The client size the twips positions above were laid out for.
    ui::ResizeClientTwips(this, FAddLayout::ClientWidth, FAddLayout::ClientHeight);
}

FAdd::~FAdd() = default;

// In add mode the key is discarded whatever is passed, so only revise mode ever looks a template
// up.
void FAdd::Prepare(std::shared_ptr<CTemplates> templates, bool addMode, const QString& revisedUID)
{
    mTemplates = std::move(templates);
    mAddMode = addMode;
    mRevisedUID = addMode ? QString() : revisedUID;
}

// An aliasing shared_ptr with an empty owner points at templates but never deletes it; the reset
// in done only drops the pointer.
void FAdd::Prepare(CTemplates& templates, bool addMode, const QString& revisedUID)
{
    // Borrowed: the caller owns the collection and outlives the modal show.
    Prepare(std::shared_ptr<CTemplates>(std::shared_ptr<CTemplates>(), &templates), addMode, revisedUID);
}

void FAdd::Restore(Typed typed) { mRestore = std::move(typed); }

QString FAdd::NumberText() const { return mFields[0]->text(); }
QString FAdd::DescriptionText() const { return mFields[1]->text(); }
// An untouched box returns the given string itself; once edited, WithGivenLineEnds rebuilds the
// text from the raw lines with the given text's line ends.
QString FAdd::TemplateText() const
{
    // The raw text: the box's plain text would also turn no-break spaces into blanks.
    const QString raw = mTemplate->document()->toRawText();
    if (raw == mGivenTemplateRaw)
        return mGivenTemplate;
    return WithGivenLineEnds(mGivenTemplate, raw);
}

// Both copies are taken together: TemplateText tells an edit by comparing the box's raw text with
// the one recorded right after this setPlainText, which also fires textChanged and so
// UpdateSaveButton.
void FAdd::SetTemplateText(const QString& text)
{
    mGivenTemplate = text;
    mTemplate->setPlainText(text);
    mGivenTemplateRaw = mTemplate->document()->toRawText();
}

// The base done runs first, so the dialog is hidden before the collection is released.
void FAdd::done(int result)
{
    ui::TwipsDialog::done(result);
    // Once hidden the dialog reads the collection no more; the caller may drop it.
    mTemplates.reset();
}

void FAdd::OpenDialog()
{
    ui::Guarded(this, [this] { FillBoxes(); });
}

// The mode's own filling runs first and the Restore texts after it, so a retried write shows what
// the user typed rather than what was loaded; each setText fires textChanged, so the verdict and
// the Save button follow.
void FAdd::FillBoxes()
{
    if (mAddMode) {
        setWindowTitle(QStringLiteral("Add a New Template"));
        ProposeNumber();
        UpdateSaveButton();
    } else {
        setWindowTitle(QStringLiteral("Revise This Template"));
        LoadForRevision();
    }
    if (mRestore.number)
        mFields[0]->setText(*mRestore.number);
    if (mRestore.description)
        mFields[1]->setText(*mRestore.description);
    if (mRestore.text)
        SetTemplateText(*mRestore.text);
}

void FAdd::ProposeNumber()
{
    // Without a collection the proposal is 1; with numbers 1, 2 and 4 in use it is 3.
    const qint32 n = mTemplates ? SmallestFreeNumber(*mTemplates) : 1;
    mFields[0]->setText(QString::number(n));
}

void FAdd::LoadForRevision()
{
    std::shared_ptr<CTemplate> record;
    try {
        // A missing collection takes the same catch as a missing template.
        if (!mTemplates)
            throw Failure(QStringLiteral("There is no template collection to revise from."));
        record = mTemplates->Item(mRevisedUID);
    } catch (const Failure&) {
        // Nothing to revise: fill nothing, and Save can never hand anything back.
        mRevisedMissing = true;
        UpdateSaveButton();
        return;
    }
    // Known before the box changes, so the first verdict accepts the template's own number.
    mStartingNumberText = QString::number(record->Number());
    mFields[0]->setText(QString::number(record->Number()));
    mFields[1]->setText(record->Description());
    SetTemplateText(record->Template());
}

void FAdd::NumberChanged()
{
    // Text that NumberValue rejects is selected whole before the verdict is shown.
    const QString text = mFields[0]->text();
    // A bad number is selected whole, so the next key replaces it.
    if (!text.isEmpty() && !NumberValue(text))
        mFields[0]->setSelection(0, int(text.size()));
    ShowNumberVerdict();
    UpdateSaveButton();
}

void FAdd::ShowNumberVerdict()
{
    const NumberVerdict verdict = JudgeNumber(mFields[0]->text(), mTemplates.get(), mStartingNumberText);
    QLabel* label = mLabels[2];
    const QString text = VerdictText(verdict);
    label->setText(text);
    label->setAccessibleName(text);
    ui::SetColor(label, QPalette::WindowText, VerdictColor(verdict));
    // The label keeps its designed width; a face wider than designed shrinks to fit.
    QFont f = font();
    // Starts again from the dialog's font on each verdict, so a shorter text gets the full size
    // back, then steps down 0.25 point at a time until the text fits the label or the size reaches
    // 6 points: from 8 points it tries 7.75, 7.5 and so on.
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text) > label->width())
        f.setPointSizeF(f.pointSizeF() - 0.25);
    label->setFont(f);
}

void FAdd::UpdateSaveButton()
{
    const QString number = mFields[0]->text();
    // The first reason found wins and becomes Save's tooltip; no reason enables Save and clears
    // the tooltip. JudgeNumber calls a value such as 7.5 Acceptable, so WholeNumber is tested
    // after it.
    QString why;
    if (mRevisedMissing)
        why = QStringLiteral("The template to revise is not in the list.");
    else if (number.isEmpty() || mFields[1]->text().isEmpty() || mTemplate->document()->isEmpty())
        why = QStringLiteral("Fill in the number, the description and the text.");
    else if (const NumberVerdict v = JudgeNumber(number, mTemplates.get(), mStartingNumberText);
             v != NumberVerdict::Acceptable)
        why = VerdictText(v);
    else if (!WholeNumber(number))
        why = QStringLiteral("The number must be a whole number from -2147483648 to 2147483647.");
    mSave->setEnabled(why.isEmpty());
    mSave->setToolTip(why);
}

// Only the stretching controls move; the labels and fields keep the places the constructor gave
// them. w and h are the window's outer size in twips.
void FAdd::ApplyLayout(double w, double h)
{
    const FAddLayout l = FAddLayout::For(w, h);
    ui::SetGeometryTwips(mTemplate, l.templateBox);
    ui::SetGeometryTwips(mSave, l.save);
    ui::SetGeometryTwips(mCancel, l.cancel);
    ui::SetGeometryTwips(mPicture, l.picture);
    ui::SetGeometryTwips(mBrand, l.brand);
}

// FocusOut runs the checks even when the text did not change; the event always goes on to the base
// filter and is never consumed here.
bool FAdd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == mFields[0]) {
            ShowNumberVerdict();
            UpdateSaveButton();
        } else if (watched == mFields[1]) {
            UpdateSaveButton();
        }
    }
    return ui::TwipsDialog::eventFilter(watched, event);
}
