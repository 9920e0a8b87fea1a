/*
 * Lists the deleted templates the library's history keeps and lets the user pick one to bring
 * back. The constructor reads them all at once through ReadDeleted, picks the intro by whether any
 * came back, and hands them to a VersionList. Restore stores the current version's id in mChoice
 * and accepts, so RestoreChoice holds a value only after Restore with a version current.
 */
#include "mainwin/FDeleted.h"

#include "mainwin/VersionList.h"
#include "store/Library.h"
#include "ui/DialogFont.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

FDeleted::FDeleted(std::shared_ptr<Library> library, const QString& backupNote, QWidget* parent)
    : QDialog(parent)
    , mVersions(new VersionList(library, QStringLiteral("Deleted"), false, this))
{
    setObjectName(QStringLiteral("FDeleted"));
    setFont(ui::DialogFont(font()));
    setWindowTitle(QStringLiteral("Deleted Templates"));
    resize(680, 480);

    std::vector<StoredVersion> deleted;
    // Collected first so the intro can test for emptiness; the vector is moved into the list only
    // at the end, after that test.
    library->ReadDeleted(false, [&](const StoredVersion& v) { deleted.push_back(v); });
    auto* intro = new QLabel(
        deleted.empty() ? QStringLiteral("There are no deleted templates: none was deleted by Tessary or tessary-cli, "
                                         "or the history no longer keeps them.")
                        : QStringLiteral("The templates Tessary and tessary-cli deleted, the most recently deleted "
                                         "first. A template comes back under its old number, or the smallest free "
                                         "number when another template has it now."),
        this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);
    intro->setBuddy(mVersions->Tree());

    auto* buttons = new QDialogButtonBox(this);
    mRestore = buttons->addButton(QStringLiteral("&Restore"), QDialogButtonBox::AcceptRole);
    mRestore->setObjectName(QStringLiteral("cmdRestore"));
    mRestore->setAccessibleName(QStringLiteral("Restore the selected template"));
    // Restore is not a default button and Close is, so Enter presses Close, not Restore.
    mRestore->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(mVersions, 1);
    AddBackupNote(layout, backupNote, this);
    layout->addWidget(buttons);

    connect(mRestore, &QPushButton::clicked, this, [this] {
        // With no current version the click does nothing and mChoice stays empty.
        if (const StoredVersion* v = mVersions->Current()) {
            mChoice = v->id;
            accept();
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(mVersions, &VersionList::CurrentChanged, this,
            [this] { mRestore->setEnabled(mVersions->Current() != nullptr); });
    mVersions->SetVersions(std::move(deleted));
    // Set once here after filling the list and kept by CurrentChanged from then on: Restore is
    // enabled only while a version is current, so an empty list leaves it disabled.
    mRestore->setEnabled(mVersions->Current() != nullptr);
    mVersions->Tree()->setFocus();
}

FDeleted::~FDeleted() = default;
