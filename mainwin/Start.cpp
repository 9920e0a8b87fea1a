#include "mainwin/Start.h"

#include "mainwin/FTessary.h"
#include "mainwin/RecentLibraries.h"
#include "store/Engines.h"
#include "store/LibraryFile.h"
#include "store/ProgramDirectory.h"
#include "ui/Guarded.h"
#include "ui/MessageBox.h"

#include <QFileInfo>

std::unique_ptr<FTessary> Main(const QString& library)
{
    // A program folder that cannot be named ends the program before anything is read or made.
    QString path = library;
    if (path.isEmpty() && !ui::Guarded(nullptr, [&] { path = LibraryPath(); }))
        return nullptr;
    // A link to a drive that is not mounted is no missing library: reading it says so.
    // A server's library is made by its administrator (tessary-cli create), never by opening it.
    const QFileInfo file(path);
    if (!IsServerLocation(path) && !file.exists() && !file.isSymLink()) {
        if (!ui::MessageBox::YesNo(
                nullptr,
                QStringLiteral("There is no template library at %1.\n\nCreate a new, empty library there?").arg(path),
                QStringLiteral("Brevola")))
            return nullptr;
        if (!ui::Guarded(nullptr, [&] { CreateLibrary(path); }))
            return nullptr;
    }

    auto window = std::make_unique<FTessary>();
    // A library that cannot be read ends the program; the file is left as it is.
    if (!ui::Guarded(nullptr, [&] { window->InitializeWindow(path); }))
        return nullptr;
    // A library named on the command line is one the user may want again.
    if (!library.isEmpty())
        RecentLibraries::Remember(library);
    window->show();
    window->StartAutomaticBackups();
    return window;
}
