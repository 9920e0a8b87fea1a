#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class Library;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace ui {
class TemplateGrid;
}

// Finds the templates whose text holds a term: a dialog of its own beside the
// search dialog, which looks at numbers and descriptions only. The templates
// found are listed as they are found, with the search's progress; the search
// runs between the dialog's events, so the term can be changed, the search
// stopped or the dialog closed at any time, and a new term starts a new
// search. Choosing a template (Select, Enter or a double click) hands it back
// to the window, which shows it.
class FFindText : public QDialog
{
    Q_OBJECT
public:
    explicit FFindText(std::shared_ptr<Library> library, QWidget* parent = nullptr);
    ~FFindText() override;

    bool Chosen() const { return !mUID.isEmpty(); }
    QString UID() const { return mUID; } // decimal text; empty until a choice

    // Whether a search is running now.
    bool Searching() const { return mSearching; }

public slots:
    void reject() override;

private:
    class FoundRows;

    // Runs searches until none is asked for any more: a term changed while
    // one ran starts the next one.
    void RunSearches();
    // Reading the library: shows what was found so far, and lets the dialog's
    // events in; ends the search (by throwing) when it is no longer wanted.
    void Report(qint64 done, qint64 total);
    void ShowFound();
    enum class Phase { Idle, Searching, Stopped, Failed, Done };
    // What the search says below the list; read: the templates read when it stopped.
    void ShowStatus(Phase phase, qint64 read = 0);
    void Choose();
    void Stop();
    void UpdateButtons();

    std::shared_ptr<Library> mLibrary;
    QLineEdit* mTerm;
    ui::TemplateGrid* mResults;
    QProgressBar* mProgress;
    QLabel* mStatus;
    QPushButton* mSelect;
    QPushButton* mStop;
    QPushButton* mClose;
    QTimer* mStart; // a search starts once the edit that asked for it is done

    std::shared_ptr<FoundRows> mFound;
    QString mSearched; // the term of the running or last search
    bool mSearching = false;
    bool mRestart = false; // the term changed: the running search gives way to a new one
    bool mStopped = false; // Stop, a choice or closing: the running search ends
    QString mUID;
};
