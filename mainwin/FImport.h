#pragma once

#include "store/Transfer.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class ImportSources;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The confirmation before an import: what is to come in (a JSON export, a
// folder export, a folder of web pages, or several dropped together), how
// many templates that is, and, when some of their numbers are taken, what
// becomes of those. The sources are read and judged here, before anything is
// written; Import hands them back to the window, which writes them.
class FImport : public QDialog
{
    Q_OBJECT
public:
    // taken: whether the library holds a template with that number now.
    explicit FImport(std::function<bool(qint32)> taken, QWidget* parent = nullptr);
    ~FImport() override;

    // Reads the sources now and shows what would come in, or why nothing can.
    void SetSources(const QStringList& paths);

    // After Import: the sources, to be taken once, and the user's choice for taken numbers.
    std::unique_ptr<ImportSources> TakeSources();
    NumberClash Clash() const;

private:
    void ChooseFile();
    void ChooseFolder();
    void ShowSources();

    std::function<bool(qint32)> mTaken;
    std::unique_ptr<ImportSources> mSources;
    QLabel* mSummary;
    QLabel* mSkipped;
    QPushButton* mFile;
    QPushButton* mFolder;
    QGroupBox* mClashes;
    QRadioButton* mRenumber;
    QRadioButton* mReplace;
    QRadioButton* mRefuse;
    QPushButton* mImport;
    QPushButton* mCancel;
};
