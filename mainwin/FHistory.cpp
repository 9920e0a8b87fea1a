/*
 * Shows the earlier versions of one template from the library's history. The constructor reads
 * them through ReadHistory by the template's UID, picks the intro by whether any exist, and fills
 * a VersionList. Restore stores the current version's id in mChoice and accepts; Copy puts that
 * version's decoded text on the clipboard. Both are enabled only while a version is current.
 */
#include "mainwin/FHistory.h"

#include "mainwin/VersionList.h"
#include "store/CTemplate.h"
#include "store/Library.h"
#include "store/Quotes.h"
#include "ui/DialogFont.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FHistory::FHistory(std::shared_ptr<Library> library, std::shared_ptr<const CTemplate> shown, const QString& backupNote,
                   QWidget* parent)
    : QDialog(parent)
    , mVersions(new VersionList(library, QStringLiteral("Replaced"), true, this))
    , mIntro(new QLabel(this))
{
    setObjectName(QStringLiteral("FHistory"));
    setFont(ui::DialogFont(font()));
    // The title names the template by its number, the intro below by number and quoted
    // description.
    setWindowTitle(QStringLiteral("History of Template Number %1").arg(shown->Number()));
    resize(680, 480);

    std::vector<StoredVersion> versions;
    // Read whole into the vector first, so the intro can test for emptiness before the vector is
    // moved into the list.
    library->ReadHistory(shown->UID(), false, [&](const StoredVersion& v) { versions.push_back(v); });
    const QString named =
        QStringLiteral("template number %1 (%2)").arg(shown->Number()).arg(Quoted(shown->Description()));
    mIntro->setText(versions.empty()
                        ? QStringLiteral("There are no earlier versions of %1: no change of Tessary or tessary-cli "
                                         "replaced it yet, or the history no longer keeps them.")
                              .arg(named)
                        : QStringLiteral("The earlier versions of %1, newest first. Changes of other programs are not "
                                         "recorded.")
                              .arg(named));
    mIntro->setObjectName(QStringLiteral("lblIntro"));
    mIntro->setWordWrap(true);
    mIntro->setBuddy(mVersions->Tree());

    auto* buttons = new QDialogButtonBox(this);
    mRestore = buttons->addButton(QStringLiteral("&Restore This Version"), QDialogButtonBox::AcceptRole);
    mRestore->setObjectName(QStringLiteral("cmdRestore"));
    mRestore->setAccessibleName(QStringLiteral("Restore this version"));
    // Neither Restore nor Copy is a default button; Close is, so Enter presses Close.
    mRestore->setAutoDefault(false);
    mCopy = buttons->addButton(QStringLiteral("&Copy Text"), QDialogButtonBox::ActionRole);
    mCopy->setObjectName(QStringLiteral("cmdCopy"));
    mCopy->setAccessibleName(QStringLiteral("Copy the text of this version"));
    mCopy->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mIntro);
    layout->addWidget(mVersions, 1);
    AddBackupNote(layout, backupNote, this);
    layout->addWidget(buttons);

    connect(mRestore, &QPushButton::clicked, this, [this] {
        if (const StoredVersion* v = mVersions->Current()) {
            mChoice = v->id;
            accept();
        }
    });
    connect(mCopy, &QPushButton::clicked, this, [this] { CopyText(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before SetVersions; UpdateButtons also runs once after filling, so the buttons
    // match the list before the user changes anything.
    connect(mVersions, &VersionList::CurrentChanged, this, [this] { UpdateButtons(); });
    mVersions->SetVersions(std::move(versions));
    UpdateButtons();
    mVersions->Tree()->setFocus();
}

FHistory::~FHistory() = default;

void FHistory::UpdateButtons()
{
    const bool any = mVersions->Current() != nullptr;
    mRestore->setEnabled(any);
    mCopy->setEnabled(any);
}

void FHistory::CopyText()
{
    const StoredVersion* v = mVersions->Current();
    // With no current version, as with an empty history, the clipboard is left as it was.
    if (!v)
        return;
    // The version's text exactly, as Copy gives a template's.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Decoded from the stored bytes by DecodeStoredText, the same way the find dialog decodes
    // descriptions.
    clipboard->setText(DecodeStoredText(v->row.text.bytes));
}
