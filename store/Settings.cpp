/*
 * Opens the settings as an INI file: Tessary.conf in the program directory when that path is a
 * regular file, otherwise the per-user Tessary settings.
 */
#include "store/Settings.h"

#include "store/ProgramDirectory.h"

#include <QFileInfo>

std::unique_ptr<QSettings> OpenSettings()
{
    const QString portable = ProgramDirectory() + QStringLiteral("/Tessary.conf");
    if (QFileInfo(portable).isFile())
        return std::make_unique<QSettings>(portable, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tessary"),
                                       QStringLiteral("Tessary"));
}
