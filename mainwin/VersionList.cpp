/*
 * Shows a library's stored versions as a tree of rows above a read-only TemplateView. SetVersions
 * fills one row per version and selects the first. Any change of the current row, whether from the
 * user or from SelectRow, goes through the tree's currentItemChanged signal to ShowCurrent.
 * ShowCurrent reads that version's text from the library by its id, shows it, and emits
 * CurrentChanged. AddBackupNote puts a wrapped label under a dialog's list when it is given a
 * note.
 */
#include "mainwin/VersionList.h"

#include "mainwin/TemplateView.h"
#include "store/Library.h"
#include "store/NumberText.h"
#include "store/Quotes.h"
#include "ui/Guarded.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

VersionList::VersionList(std::shared_ptr<Library> library, const QString& timeHeader, bool withWas, QWidget* parent)
    : QWidget(parent)
    , mLibrary(std::move(library))
    , mWithWas(withWas)
    , mTree(new QTreeWidget(this))
    , mText(new TemplateView(this))
{
    mTree->setObjectName(QStringLiteral("lstVersions"));
    mTree->setAccessibleName(QStringLiteral("Versions"));
    mTree->setRootIsDecorated(false);
    mTree->setUniformRowHeights(true);
    mTree->setAllColumnsShowFocus(true);
    QStringList headers{timeHeader, QStringLiteral("By")};
    // The Was column sits between By and Number only when withWas is set; SetVersions adds its
    // cell under the same flag, so the cells line up with the headers.
    if (withWas)
        headers << QStringLiteral("Was");
    headers << QStringLiteral("Number") << QStringLiteral("Description");
    mTree->setHeaderLabels(headers);
    mTree->header()->setStretchLastSection(true);
    mText->setObjectName(QStringLiteral("rtbVersion"));
    mText->setAccessibleName(QStringLiteral("Text of the selected version"));
    mText->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mTree, 2);
    layout->addWidget(mText, 3);
    connect(mTree, &QTreeWidget::currentItemChanged, this, [this] { ui::Guarded(this, [this] { ShowCurrent(); }); });
}

void VersionList::SetVersions(std::vector<StoredVersion> versions)
{
    mVersions = std::move(versions);
    // Cleared before the tree, so Current() gives none until a row is selected and read again.
    mShown.reset();
    mTree->clear();
    QList<QTreeWidgetItem*> items;
    for (const StoredVersion& v : mVersions) {
        QStringList cells{v.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), v.program};
        if (mWithWas)
            cells << (v.deleted ? QStringLiteral("deleted") : QStringLiteral("changed"));
        cells << QString::number(v.row.number) << DecodeStoredText(v.row.description.bytes);
        items << new QTreeWidgetItem(cells);
    }
    mTree->addTopLevelItems(items);
    // Every column but the last fits its contents; the last one, Description, stretches to the
    // width.
    for (int c = 0; c + 1 < mTree->columnCount(); ++c)
        mTree->resizeColumnToContents(c);
    // Selecting row 0 shows the first version's text through the signal; an empty list only clears
    // the field.
    if (!mVersions.empty())
        SelectRow(0);
    else
        mText->ShowText(QString());
}

void VersionList::SelectRow(int row)
{
    if (row >= 0 && row < mTree->topLevelItemCount())
        mTree->setCurrentItem(mTree->topLevelItem(row));
}

const StoredVersion* VersionList::Current() const { return mShown ? &*mShown : nullptr; }

void VersionList::ShowCurrent()
{
    // This is -1 when there is no current item, which fails the range check below and leaves the
    // field empty.
    const int row = mTree->indexOfTopLevelItem(mTree->currentItem());
    mShown.reset();
    mText->ShowText(QString());
    if (row >= 0 && row < int(mVersions.size())) {
        // Read now, whole: the list holds no texts.
        mShown = mLibrary->ReadVersion(mVersions[size_t(row)].id);
        if (mShown)
            mText->ShowText(DecodeStoredText(mShown->row.text.bytes));
        else
            mText->ShowText(QStringLiteral("(The history no longer keeps this version.)"));
    }
    // Emitted in every case, also when nothing is selected, so listeners can update whatever
    // depends on Current().
    emit CurrentChanged();
}

void AddBackupNote(QVBoxLayout* layout, const QString& note, QWidget* dialog)
{
    if (note.isEmpty())
        return;
    auto* label = new QLabel(note, dialog);
    label->setObjectName(QStringLiteral("lblBackupState"));
    label->setAccessibleName(QStringLiteral("Automatic backups"));
    label->setWordWrap(true);
    layout->addWidget(label);
}
