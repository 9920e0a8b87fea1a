#include "ProgramDirectory.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString gOverride;
}

QString ProgramDirectory()
{
    if (!gOverride.isEmpty())
        return gOverride;
    return QCoreApplication::applicationDirPath();
}

void SetProgramDirectory(const QString& directory) { gOverride = QDir::cleanPath(directory); }

QString LibraryPath() { return ProgramDirectory() + QStringLiteral("/Tessary.mdb"); }
