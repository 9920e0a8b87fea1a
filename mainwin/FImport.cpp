/*
 * Lets the user pick JSON export files or a folder, reads them into an ImportSources, and tells
 * what would come in before anything is written. ChooseFile and ChooseFolder pass the chosen paths
 * to SetSources, which builds the sources and calls ShowSources. ShowSources counts the templates,
 * checks each number against mTaken and against the other incoming numbers, and shows the clash
 * options only when a number collides. TakeSources and Clash give the caller the sources and the
 * chosen rule.
 */
#include "mainwin/FImport.h"

#include "mainwin/ImportSources.h"
#include "store/Failure.h"
#include "ui/DialogFont.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <unordered_set>

namespace {

// The passed-over files a confirmation names; the rest are counted.
constexpr int SkippedNamed = 8;

// Singular for one; otherwise the count in the locale's digits, so 3 gives "3 templates".
QString Templates(qint64 count)
{
    return count == 1 ? QStringLiteral("1 template") : QStringLiteral("%1 templates").arg(QLocale().toString(count));
}

QLabel* TextLabel(QWidget* parent, const char* name, const QString& spoken)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(spoken);
    label->setWordWrap(true);
    // Plain text, so file names and failure messages are never read as rich text markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    label->setFocusPolicy(Qt::TabFocus); // read from the keyboard too
    return label;
}

} // namespace

// taken is asked of each incoming number and is true when the library already holds that number.
FImport::FImport(std::function<bool(qint32)> taken, QWidget* parent)
    : QDialog(parent)
    , mTaken(std::move(taken))
{
    setObjectName(QStringLiteral("FImport"));
    setWindowTitle(QStringLiteral("Import Templates"));
    setAccessibleName(QStringLiteral("Import Templates"));
    setFont(ui::DialogFont(font()));

    mSummary = TextLabel(this, "lblSummary", QStringLiteral("What comes in"));
    mSkipped = TextLabel(this, "lblSkipped", QStringLiteral("Files passed over"));
    mSkipped->hide();

    mFile = new QPushButton(QStringLiteral("Choose an Export &File..."), this);
    mFile->setObjectName(QStringLiteral("cmdChooseFile"));
    mFile->setAccessibleName(QStringLiteral("Choose an export file"));
    mFile->setAccessibleDescription(QStringLiteral("A JSON export of templates"));
    mFolder = new QPushButton(QStringLiteral("Choose a F&older..."), this);
    mFolder->setObjectName(QStringLiteral("cmdChooseFolder"));
    mFolder->setAccessibleName(QStringLiteral("Choose a folder"));
    mFolder->setAccessibleDescription(QStringLiteral("A folder export, or a folder of web pages"));
    for (QPushButton* b : {mFile, mFolder})
        b->setAutoDefault(false);

    mClashes = new QGroupBox(QStringLiteral("When a number is taken"), this);
    mClashes->setObjectName(QStringLiteral("fraClashes"));
    mClashes->setAccessibleName(QStringLiteral("When a number is taken"));
    mRenumber = new QRadioButton(QStringLiteral("&Give the template the smallest free number"), mClashes);
    mRenumber->setObjectName(QStringLiteral("optRenumber"));
    mReplace = new QRadioButton(QStringLiteral("&Replace the library's template that has the number"), mClashes);
    mReplace->setObjectName(QStringLiteral("optReplace"));
    mRefuse = new QRadioButton(QStringLiteral("Import &nothing"), mClashes);
    mRefuse->setObjectName(QStringLiteral("optRefuse"));
    auto* choices = new QVBoxLayout(mClashes);
    for (QRadioButton* option : {mRenumber, mReplace, mRefuse}) {
        // The spoken name is the label without its mnemonic sign, so "Import &nothing" is spoken
        // as "Import nothing".
        option->setAccessibleName(QString(option->text()).remove(QLatin1Char('&')));
        choices->addWidget(option);
    }
    // Nothing the library holds is overwritten unless the user asks for it.
    mRenumber->setChecked(true);
    // ShowSources shows it only when some number collides.
    mClashes->hide();

    mImport = new QPushButton(QStringLiteral("&Import"), this);
    mImport->setObjectName(QStringLiteral("cmdImport"));
    mImport->setAccessibleName(QStringLiteral("Import"));
    mImport->setDefault(true);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("cmdCancel"));
    mCancel->setAccessibleName(QStringLiteral("Cancel"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(mImport, QDialogButtonBox::AcceptRole);
    buttons->addButton(mCancel, QDialogButtonBox::RejectRole);

    auto* choose = new QHBoxLayout;
    choose->addWidget(mFile);
    choose->addWidget(mFolder);
    choose->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choose);
    layout->addWidget(mSummary);
    layout->addWidget(mClashes);
    layout->addWidget(mSkipped);
    layout->addStretch(1);
    layout->addWidget(buttons);

    setTabOrder(mFile, mFolder);
    setTabOrder(mFolder, mSummary);
    setTabOrder(mSummary, mRenumber);
    setTabOrder(mRenumber, mReplace);
    setTabOrder(mReplace, mRefuse);
    setTabOrder(mRefuse, mSkipped);
    setTabOrder(mSkipped, mImport);
    setTabOrder(mImport, mCancel);

    connect(mFile, &QPushButton::clicked, this, [this] { ChooseFile(); });
    connect(mFolder, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    // Import only accepts the dialog; the sources stay in mSources until TakeSources.
    connect(mImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);

    // No sources yet: the prompt is shown and Import is disabled.
    ShowSources();
    resize(520, 300);
}

FImport::~FImport() = default;

void FImport::SetSources(const QStringList& paths)
{
    // Dropped first, so a failed read leaves no sources and Import disabled.
    mSources.reset();
    mSummary->setText(QString());
    // A large export is read whole here, before the user is told what it holds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on both paths, including when ImportSources throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    try {
        mSources = std::make_unique<ImportSources>(paths);
        ShowSources();
    } catch (const Failure& e) {
        // Said where the user looks for what comes in: nothing can.
        ShowSources();
        mSummary->setText(e.Message());
    }
}

// Moves the sources out; mSources is null afterwards, so a second call gets nothing.
std::unique_ptr<ImportSources> FImport::TakeSources() { return std::move(mSources); }

NumberClash FImport::Clash() const
{
    // Renumber is the fallback when neither other option is checked, matching the constructor's
    // default.
    return mReplace->isChecked() ? NumberClash::Replace
        : mRefuse->isChecked()   ? NumberClash::Refuse
                                 : NumberClash::Renumber;
}

void FImport::ChooseFile()
{
    QFileDialog dialog(this, QStringLiteral("Import an Export File"), QString(),
                       QStringLiteral("Template exports (*.json);;All files (*)"));
    dialog.setObjectName(QStringLiteral("dlgImportFile"));
    // Several files may be chosen at once; all go to one ImportSources.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A cancelled dialog, or one with nothing selected, leaves the current sources as they are.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetSources(dialog.selectedFiles());
}

void FImport::ChooseFolder()
{
    QFileDialog dialog(this, QStringLiteral("Import a Folder"));
    dialog.setObjectName(QStringLiteral("dlgImportFolder"));
    // Directory mode: the chosen folder is the one path passed on.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SetSources(dialog.selectedFiles());
}

void FImport::ShowSources()
{
    // Missing sources count as zero, so Import stays disabled.
    const qint64 count = mSources ? mSources->Count() : 0;
    mImport->setEnabled(count > 0);
    // Both are hidden on each call, so new sources do not keep the notes of the previous ones.
    mClashes->hide();
    mSkipped->hide();
    if (!mSources) {
        mSummary->setText(QStringLiteral("Choose a JSON export file, a folder export, or a folder of web pages. "
                                         "Nothing is written before you press Import."));
        return;
    }
    QStringList lines;
    lines << (count == 0 ? QStringLiteral("No template would come in from:")
                         : QStringLiteral("%1 will come in from:").arg(Templates(count)));
    for (const QString& source : mSources->Described())
        lines << QStringLiteral("    ") + source;

    // The numbers the library holds now, and those the input gives twice.
    qint64 taken = 0, twice = 0, unnumbered = 0;
    std::unordered_set<qint32> seen;
    for (qint64 i = 0; i < count; ++i) {
        const auto number = mSources->Number(i);
        if (!number)
            ++unnumbered;
        else if (mTaken(*number))
            ++taken;
        else if (!seen.insert(*number).second)
            ++twice;
    }
    // For example, 4 templates without numbers give "Each gets the smallest free number.", while 2
    // of 4 without numbers give the counted line instead.
    if (unnumbered == count && count > 0)
        lines << QStringLiteral("Each gets the smallest free number.");
    else if (unnumbered > 0)
        lines << QStringLiteral("%1 without a number get the smallest free numbers.").arg(Templates(unnumbered));
    if (taken > 0)
        lines << (taken == 1 ? QStringLiteral("1 of them has a number that the library holds already.")
                             : QStringLiteral("%1 of them have numbers that the library holds already.")
                                   .arg(QLocale().toString(taken)));
    if (twice > 0)
        lines << (twice == 1 ? QStringLiteral("1 of them has a number that another one coming in has too.")
                             : QStringLiteral("%1 of them have numbers that another one coming in has too.")
                                   .arg(QLocale().toString(twice)));
    // The options matter only then; while they are hidden, Clash still returns the checked option,
    // Renumber unless the user changed it.
    if (taken > 0 || twice > 0)
        mClashes->show();
    mSummary->setText(lines.join(QLatin1Char('\n')));

    const QStringList& skipped = mSources->Skipped();
    if (!skipped.isEmpty()) {
        // At most SkippedNamed files are named; 11 skipped files give 8 indented names and "and 3
        // more".
        QStringList named = skipped.mid(0, SkippedNamed);
        for (QString& line : named)
            line.prepend(QStringLiteral("    "));
        if (skipped.size() > SkippedNamed)
            named << QStringLiteral("    and %1 more").arg(skipped.size() - SkippedNamed);
        mSkipped->setText(QStringLiteral("Passed over, not imported:\n") + named.join(QLatin1Char('\n')));
        mSkipped->show();
    }
}
