/*
 * Adds Undo, a template's history, deleted templates and Back Up Now to the list's context menu,
 * and works on the window only through the pointers and callbacks held in Window. The first three
 * go through RunListCommand, which waits until no write settles and brings the list up to date
 * before the work runs; Back Up Now only has its failures shown. After anything is written,
 * ShowAfterWrite rebuilds the list and selects the template written, or else the row the user was
 * on.
 */
#include "mainwin/HistoryCommands.h"

#include "mainwin/FBackup.h"
#include "mainwin/FDeleted.h"
#include "mainwin/FHistory.h"
#include "mainwin/LibraryBackups.h"
#include "mainwin/ListCommands.h"
#include "mainwin/TemplateList.h"
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/TemplateEdit.h"
#include "store/TemplateRestore.h"
#include "store/TemplateUndo.h"
#include "ui/Guarded.h"
#include "ui/MessageBox.h"
#include "ui/TemplateGrid.h"

#include <QKeySequence>
#include <QWidget>

HistoryCommands::HistoryCommands(Window window, ListCommands* commands)
    : QObject(window.widget)
    , mWindow(std::move(window))
{
    commands->Add(QStringLiteral("actUndo"), QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                  [this] { RunListCommand([this] { UndoLastWrite(); }); });
    commands->Add(QStringLiteral("actHistory"), QStringLiteral("&History of This Template..."),
                  QKeySequence(Qt::CTRL | Qt::Key_H), [this] { RunListCommand([this] { ShowHistory(); }); });
    commands->Add(QStringLiteral("actDeleted"), QStringLiteral("&Deleted Templates..."),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                  [this] { RunListCommand([this] { ShowDeleted(); }); });
    commands->AddSeparator();
    commands->Add(QStringLiteral("actBackUp"), QStringLiteral("&Back Up Now..."),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
                  [this] { ui::Guarded(mWindow.widget, [this] { ShowBackups(); }); });
}

void HistoryCommands::RunListCommand(const std::function<void()>& work)
{
    // A collection that failed to load is rebuilt, and one another program outdated is read again,
    // so the work always sees the library as it is now.
    mWindow.whenSettled([this, work] {
        if (!mWindow.templates)
            mWindow.reload();
        else
            mWindow.followIfChanged();
        work();
    });
}

void HistoryCommands::ShowAfterWrite(std::optional<qint32> uid, int row)
{
    mWindow.reload();
    ui::TemplateGrid* grid = mWindow.grid;
    // FindRow gives 0 when no row holds the UID, since row 0 is the header.
    if (uid && grid->FindRow(0, QString::number(*uid)) > 0) {
        mWindow.list.SelectByUID(QString::number(*uid));
        mWindow.list.ScrollToSelected();
        return;
    }
    // With the header and four templates (Rows() == 5), a left row of 7 falls back to row 4, the
    // last; with only the header, row 0 is chosen and the fields are emptied.
    mWindow.list.SelectRow(row > 0 && row < grid->Rows() ? row : grid->Rows() - 1);
    if (grid->Rows() > 1)
        mWindow.list.ShowCurrentRow();
    else
        mWindow.list.ClearFields();
}

void HistoryCommands::UndoLastWrite()
{
    // Taken before the undo, because the reload in ShowAfterWrite moves the current row.
    const int row = mWindow.grid->CurrentRow();
    const UndoOutcome outcome = UndoLastStep(*mWindow.library);
    if (outcome.nothing) {
        ui::MessageBox::Inform(mWindow.widget, outcome.message, QStringLiteral("Undo"));
        return;
    }
    if (outcome.error) { // nothing was written: the list stands
        ui::MessageBox::Error(mWindow.widget, outcome.message);
        return;
    }
    ShowAfterWrite(outcome.uid, row);
    // A step that was not undone yet reached this point is reported as another program's doing,
    // with the note on reading again.
    if (outcome.undone)
        ui::MessageBox::Inform(mWindow.widget, outcome.message, QStringLiteral("Undo"));
    else
        mWindow.tell(outcome.message + QStringLiteral("\n\n") + TemplateEdit::ReadAgainNote);
}

QString HistoryCommands::BackupNote() const
{
    const LibraryBackups::State state = mWindow.backups->Now();
    // No note when no backup has failed, or when a copy succeeded after the latest failure.
    if (!state.lastFailure || (state.lastCopy && *state.lastCopy > *state.lastFailure))
        return {};
    return QStringLiteral("The last backup of the library failed (%1): %2 Back Up Now tries again.")
        .arg(state.lastFailure->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), state.failure);
}

void HistoryCommands::ShowHistory()
{
    TemplateList& list = mWindow.list;
    const std::shared_ptr<const CTemplate> shown = list.Shown();
    const QString uid = list.GetSelectedUID();
    // The selected UID must be the template the fields show; otherwise nothing is restored.
    if (!shown || uid.isEmpty() || uid != QString::number(shown->UID()))
        return; // no template selected
    FHistory history(mWindow.library, shown, BackupNote(), mWindow.widget);
    history.exec();
    const auto version = history.RestoreChoice();
    if (!version)
        return;
    // A change like any other: only while the template is still what the window showed.
    const RestoreOutcome outcome = RestoreShownVersion(*mWindow.templates, *shown, *version);
    // The template changed since it was shown: the list is read again, the same template
    // reselected, and the user told why.
    if (!outcome.restored) {
        list.ShowAgain();
        list.SelectByUID(uid);
        list.ScrollToSelected();
        mWindow.tell(outcome.message);
        return;
    }
    ShowAfterWrite(shown->UID(), mWindow.grid->CurrentRow());
}

void HistoryCommands::ShowDeleted()
{
    FDeleted deleted(mWindow.library, BackupNote(), mWindow.widget);
    deleted.exec();
    const auto choice = deleted.RestoreChoice();
    if (!choice)
        return;
    // Taken before the restore, for ShowAfterWrite to return to if the restored template is not in
    // the list.
    const int row = mWindow.grid->CurrentRow();
    try {
        const RestoredTemplate back = RestoreDeleted(*mWindow.library, *choice);
        ShowAfterWrite(back.back.uid, row);
        ui::MessageBox::Inform(mWindow.widget, back.message, QStringLiteral("Deleted Templates"));
    } catch (const Failure& f) {
        // Plain failures go on to the caller; any other kind means the library changed under the
        // dialog, so the list is rebuilt and the user told.
        if (f.WhatKind() == Failure::Kind::Plain)
            throw;
        // Brought back or pruned by another program meanwhile.
        ShowAfterWrite(std::nullopt, row);
        mWindow.tell(f.Message() + QStringLiteral("\n\n") + TemplateEdit::ReadAgainNote);
    }
}

void HistoryCommands::ShowBackups()
{
    FBackup backups(mWindow.backups, mWindow.widget);
    backups.exec();
}
