#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

class CTemplate;
class Library;
class QLabel;
class QPushButton;
class VersionList;

// The earlier versions of the template the main window shows, newest first,
// with the text of the one selected. Copy puts that text on the clipboard;
// Restore hands the version back to the window, which writes it as any change
// (RestoreChoice, read after the dialog closed).
class FHistory : public QDialog
{
    Q_OBJECT
public:
    // backupNote: what the window says of its automatic backups (a failure), or nothing.
    FHistory(std::shared_ptr<Library> library, std::shared_ptr<const CTemplate> shown, const QString& backupNote,
             QWidget* parent = nullptr);
    ~FHistory() override;

    std::optional<qint64> RestoreChoice() const { return mChoice; }

private:
    void UpdateButtons();
    void CopyText();

    VersionList* mVersions;
    QLabel* mIntro;
    QPushButton* mRestore;
    QPushButton* mCopy;
    std::optional<qint64> mChoice;
};
