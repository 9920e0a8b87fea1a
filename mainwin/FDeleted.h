#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class Library;
class QPushButton;
class VersionList;

// The templates the history keeps as deleted, the most recently deleted first,
// with the text of the one selected. Restore hands it back to the window,
// which brings it back (RestoreChoice, read after the dialog closed).
class FDeleted : public QDialog
{
    Q_OBJECT
public:
    FDeleted(std::shared_ptr<Library> library, const QString& backupNote, QWidget* parent = nullptr);
    ~FDeleted() override;

    std::optional<qint64> RestoreChoice() const { return mChoice; }

private:
    VersionList* mVersions;
    QPushButton* mRestore;
    std::optional<qint64> mChoice;
};
