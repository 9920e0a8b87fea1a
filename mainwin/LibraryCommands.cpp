/*
 * Puts the library commands in the list's menu and carries them out: opening a library file, one
 * on a server or a recent one, importing, and exporting to JSON or a folder. Each command and
 * recent entry runs through whenSettled, so it starts only once writes have settled. Switching
 * libraries goes through the window's openLibrary, and an import ends with readAgain so the list
 * shows what came in. Import and export failures are thrown on to the caller unless the user
 * cancelled the progress.
 */
#include "mainwin/LibraryCommands.h"

#include "mainwin/FImport.h"
#include "mainwin/ImportSources.h"
#include "mainwin/ListCommands.h"
#include "mainwin/RecentLibraries.h"
#include "mainwin/TemplateList.h"
#include "mainwin/WorkProgress.h"
#include "store/CTemplates.h"
#include "store/Engines.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/Transfer.h"
#include "transfer/FolderTransfer.h"
#include "transfer/JsonTransfer.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <algorithm>

LibraryCommands::LibraryCommands(Window window, ListCommands* commands)
    : QObject(window.widget)
    , mWindow(std::move(window))
{
    // The lambda wraps a member function so that the menu runs it later through whenSettled. The
    // order of the add calls sets the menu order.
    const auto add = [this, commands](const char* name, const QString& text, const QKeySequence& shortcut,
                                      void (LibraryCommands::*command)()) {
        commands->Add(QString::fromLatin1(name), text, shortcut,
                      [this, command] { mWindow.whenSettled([this, command] { (this->*command)(); }); });
    };
    add("mnuOpenLibrary", QStringLiteral("&Open Library..."), QKeySequence(Qt::CTRL | Qt::Key_O),
        &LibraryCommands::ChooseLibrary);
    add("mnuOpenServerLibrary", QStringLiteral("Open Library on a &Server..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), &LibraryCommands::ChooseServerLibrary);
    mRecentMenu = commands->AddMenu(QStringLiteral("mnuRecentLibraries"), QStringLiteral("&Recent Libraries"));
    // The list as the settings hold it when the menu opens: another Tessary may have added to it.
    connect(commands->Menu(), &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
    commands->AddSeparator();
    add("mnuImport", QStringLiteral("&Import..."), QKeySequence(Qt::CTRL | Qt::Key_I), &LibraryCommands::Import);
    add("mnuExport", QStringLiteral("&Export..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
        &LibraryCommands::ExportJson);
    add("mnuExportFolder", QStringLiteral("Export as Fo&lder..."), QKeySequence(), &LibraryCommands::ExportFolder);
}

QString LibraryCommands::LibraryLocation() const { return mWindow.library ? mWindow.library->Location() : QString(); }

void LibraryCommands::ChooseLibrary()
{
    QFileDialog dialog(mWindow.widget, QStringLiteral("Open Library"), QFileInfo(LibraryLocation()).absolutePath(),
                       QStringLiteral("Template libraries (*.mdb);;All files (*)"));
    dialog.setObjectName(QStringLiteral("dlgOpenLibrary"));
    dialog.setAccessibleName(QStringLiteral("Open Library"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    mWindow.openLibrary(dialog.selectedFiles().constFirst());
}

void LibraryCommands::ChooseServerLibrary()
{
    QInputDialog dialog(mWindow.widget);
    dialog.setObjectName(QStringLiteral("dlgOpenServerLibrary"));
    dialog.setAccessibleName(QStringLiteral("Open Library on a Server"));
    dialog.setWindowTitle(QStringLiteral("Open Library on a Server"));
    dialog.setLabelText(QStringLiteral("&Address of the library (postgresql://user@host/database; the password "
                                       "goes in ~/.pgpass, never here):"));
    dialog.setInputMode(QInputDialog::TextInput);
    const QString shown = LibraryLocation();
    // The current address is offered only when it is a server address; otherwise just the scheme
    // is filled in.
    dialog.setTextValue(IsServerLocation(shown) ? shown : QStringLiteral("postgresql://"));
    // The dialog's own line edit is found and named, since QInputDialog does not expose it
    // directly.
    if (auto* field = dialog.findChild<QLineEdit*>()) {
        field->setObjectName(QStringLiteral("txtServerAddress"));
        field->setAccessibleName(QStringLiteral("Address of the library"));
    }
    // The dialog is made at least 480 pixels wide, so a long address fits.
    dialog.resize(std::max(dialog.sizeHint().width(), 480), dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Spaces around a pasted address are trimmed so they do not fail the check below.
    const QString address = dialog.textValue().trimmed();
    if (!IsServerLocation(address)) {
        ui::MessageBox::Exclaim(mWindow.widget,
                                QStringLiteral("%1 is no address of a library on a server: it begins with "
                                               "postgresql:// or postgres://. A library file is opened with Open "
                                               "Library.")
                                    .arg(address),
                                QStringLiteral("Open Library on a Server"));
        return;
    }
    mWindow.openLibrary(address);
}

void LibraryCommands::FillRecentMenu()
{
    mRecentMenu->clear();
    const QString shown = LibraryLocation();
    int index = 0;
    for (const QString& path : RecentLibraries::List()) {
        // The library that is open is left out, and index counts only the entries that are shown.
        if (path == shown)
            continue;
        ++index;
        // An access key for the first nine; an & in a path is the path's own.
        QString text = QDir::toNativeSeparators(path).replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (index < 10)
            text = QStringLiteral("&%1 %2").arg(index).arg(text);
        QAction* action = mRecentMenu->addAction(text);
        action->setObjectName(QStringLiteral("mnuRecentLibrary(%1)").arg(index));
        connect(action, &QAction::triggered, this,
                [this, path] { mWindow.whenSettled([this, path] { OpenRecentLibrary(path); }); });
    }
    if (index == 0) {
        QAction* none = mRecentMenu->addAction(QStringLiteral("No other library opened yet"));
        none->setObjectName(QStringLiteral("mnuRecentLibraryNone"));
        none->setEnabled(false);
    }
}

void LibraryCommands::OpenRecentLibrary(const QString& path)
{
    // A server that does not answer now is no reason to forget it: opening says why.
    const QFileInfo file(path);
    // exists() follows links, so a dangling link is kept on the list and handed to openLibrary.
    if (!IsServerLocation(path) && !file.exists() && !file.isSymLink()) {
        RecentLibraries::Forget(path);
        ui::MessageBox::Exclaim(mWindow.widget,
                                QStringLiteral("The library %1 is no longer there (moved, renamed or deleted). It "
                                               "has been taken off the list of recent libraries.")
                                    .arg(QDir::toNativeSeparators(path)),
                                QStringLiteral("Recent Libraries"));
        return;
    }
    mWindow.openLibrary(path);
}

void LibraryCommands::FilesDropped(const QStringList& paths)
{
    mWindow.whenSettled([this, paths] {
        // One library file: offered for opening.
        if (paths.size() == 1 && IsLibraryFile(paths.constFirst())) {
            const QString path = QFileInfo(paths.constFirst()).absoluteFilePath();
            // Answering No does nothing, and the file is not imported either.
            if (ui::MessageBox::YesNo(
                    mWindow.widget,
                    QStringLiteral("Open the library %1?\n\nThe window then shows its templates "
                                   "instead of those of %2.")
                        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(LibraryLocation())),
                    QStringLiteral("Open Library")))
                mWindow.openLibrary(path);
            return;
        }
        ImportFrom(paths);
    });
}

// ---- import and export ----------------------------------------------------

namespace {

QString Templates(qint64 count)
{
    return count == 1 ? QStringLiteral("1 template") : QStringLiteral("%1 templates").arg(QLocale().toString(count));
}

} // namespace

void LibraryCommands::Import() { ImportFrom({}); }

void LibraryCommands::ImportFrom(const QStringList& paths)
{
    // Taken numbers are judged against the library as it is, all of it.
    mWindow.followIfChanged();
    // After a failed read there is no collection, so reload makes one for the number check in the
    // dialog.
    if (!mWindow.templates)
        mWindow.reload();
    const std::shared_ptr<CTemplates> templates = mWindow.templates;
    // The lambda keeps its own copy of the pointer, so the check uses this collection even if the
    // window replaces its own.
    FImport confirm([templates](qint32 number) { return templates->HasNumber(number); }, mWindow.widget);
    // Dropped paths are set in advance; Import passes none, so the dialog asks for them.
    if (!paths.isEmpty())
        confirm.SetSources(paths);
    if (confirm.exec() != QDialog::Accepted)
        return;
    const std::unique_ptr<ImportSources> sources = confirm.TakeSources();
    if (!sources)
        return;
    ImportOptions options;
    options.clash = confirm.Clash();
    options.clashAdvice = QStringLiteral("Import again and choose to give such templates free numbers, or to "
                                         "replace the library's templates.");
    std::vector<ImportedTemplate> imported;
    {
        // The progress ends with the braces, before the list is read again and the message box is
        // shown.
        WorkProgress progress(mWindow.widget, QStringLiteral("Importing %1...").arg(Templates(sources->Count())));
        options.progress = progress.Reporter();
        try {
            imported = ImportTemplates(*mWindow.library, *sources, options);
        } catch (const Failure&) {
            // The import's transaction took back all it wrote: the library is as it was.
            if (progress.Cancelled())
                return;
            throw;
        }
    }
    // The list follows, as the user left it; the first template that came in is shown.
    mWindow.readAgain();
    if (imported.empty())
        return;
    mWindow.list.SelectByNumber(QString::number(imported.front().number));
    mWindow.list.ScrollToSelected();
    qint64 renumbered = 0, replaced = 0;
    // A replaced template counts only as replaced. A renumbered one needs a requested number that
    // differs: requested 5 and given 12 counts as renumbered, while one with no requested number
    // is never counted.
    for (const ImportedTemplate& t : imported) {
        if (t.outcome == ImportedTemplate::Outcome::Replaced)
            ++replaced;
        else if (t.requested && *t.requested != t.number)
            ++renumbered;
    }
    // For example: "3 templates imported into /x/t.mdb. 1 got a new number, as its own was taken."
    QString said = QStringLiteral("%1 imported into %2.")
                       .arg(Templates(qint64(imported.size())), QDir::toNativeSeparators(mWindow.library->Location()));
    if (renumbered == 1)
        said += QStringLiteral(" 1 got a new number, as its own was taken.");
    else if (renumbered > 1)
        said += QStringLiteral(" %1 got new numbers, as their own were taken.").arg(QLocale().toString(renumbered));
    if (replaced == 1)
        said += QStringLiteral(" 1 replaced the library's template with its number.");
    else if (replaced > 1)
        said += QStringLiteral(" %1 replaced the library's templates with their numbers.")
                    .arg(QLocale().toString(replaced));
    ui::MessageBox::Inform(mWindow.widget, said, QStringLiteral("Import Templates"));
}

void LibraryCommands::ExportJson()
{
    QFileDialog dialog(mWindow.widget, QStringLiteral("Export Templates"), QFileInfo(LibraryLocation()).absolutePath(),
                       QStringLiteral("Template exports (*.json)"));
    dialog.setObjectName(QStringLiteral("dlgExport"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().constFirst();
    // The count in the message comes from progress.Done(), meaning the templates the export
    // reported as done.
    WorkProgress progress(mWindow.widget, QStringLiteral("Exporting the templates..."));
    try {
        jsontransfer::WriteFile(*mWindow.library, target, progress.Reporter());
    } catch (const Failure&) {
        // An export appears whole or not at all: the file is as it was.
        if (progress.Cancelled())
            return;
        throw;
    }
    ui::MessageBox::Inform(
        mWindow.widget,
        QStringLiteral("%1 exported to %2.").arg(Templates(progress.Done()), QDir::toNativeSeparators(target)),
        QStringLiteral("Export Templates"));
}

void LibraryCommands::ExportFolder()
{
    QFileDialog dialog(mWindow.widget, QStringLiteral("Export Templates into a Folder"),
                       QFileInfo(LibraryLocation()).absolutePath());
    dialog.setObjectName(QStringLiteral("dlgExportFolder"));
    // Directory mode lets the user pick a folder instead of a file.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString folder = dialog.selectedFiles().constFirst();
    WorkProgress progress(mWindow.widget, QStringLiteral("Exporting the templates..."));
    try {
        foldertransfer::Write(*mWindow.library, folder, progress.Reporter());
    } catch (const Failure&) {
        // The folder is as it was.
        if (progress.Cancelled())
            return;
        throw;
    }
    ui::MessageBox::Inform(mWindow.widget,
                           QStringLiteral("%1 exported into the folder %2, one file each, with index.json.")
                               .arg(Templates(progress.Done()), QDir::toNativeSeparators(folder)),
                           QStringLiteral("Export Templates"));
}
