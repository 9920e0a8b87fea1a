#pragma once

#include "store/Storage.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class Library;
class QTreeWidget;
class QVBoxLayout;
class TemplateView;

// Versions a library's history keeps, as a list (the time, the program, what
// became of the version, its number and its description) and, below it, the
// text of the one selected, read-only and as the main window shows a template.
// The texts are read one at a time, when a version is selected.
class VersionList : public QWidget
{
    Q_OBJECT
public:
    // timeHeader: "Replaced" or "Deleted"; withWas: a column that says "changed" or "deleted".
    VersionList(std::shared_ptr<Library> library, const QString& timeHeader, bool withWas, QWidget* parent = nullptr);

    void SetVersions(std::vector<StoredVersion> versions);
    int Count() const { return int(mVersions.size()); }
    // The selected version, its text read; none when nothing is selected.
    const StoredVersion* Current() const;
    void SelectRow(int row);

    QTreeWidget* Tree() const { return mTree; }

signals:
    void CurrentChanged();

private:
    void ShowCurrent();

    std::shared_ptr<Library> mLibrary;
    bool mWithWas;
    QTreeWidget* mTree;
    TemplateView* mText;
    std::vector<StoredVersion> mVersions;
    std::optional<StoredVersion> mShown; // with its text
};

// Below a dialog's list of versions: what the automatic backups' last failure
// was, when there is one to tell (an empty note adds nothing).
void AddBackupNote(QVBoxLayout* layout, const QString& note, QWidget* dialog);
