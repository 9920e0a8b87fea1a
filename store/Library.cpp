#include "Library.h"

#include "Failure.h"

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

void CreateLibrary(const QString& path)
{
    if (QFileInfo::exists(path))
        throw Failure(QStringLiteral("Will not create a template library at %1: a file is already there.").arg(path));
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        SQLite::Transaction tx(db);
        // AUTOINCREMENT: a deleted template's UID is never handed out again.
        db.exec("CREATE TABLE Kovell ("
                " UID INTEGER PRIMARY KEY AUTOINCREMENT,"
                " Template_Number INTEGER NOT NULL,"
                " Description TEXT NOT NULL,"
                " Template TEXT NOT NULL)");
        // Ordered by number and holding the description, the index serves the
        // list order and description searches without reading template bodies.
        db.exec("CREATE INDEX Kovell_Template_Number ON Kovell (Template_Number, Description)");
        tx.commit();
    } catch (const SQLite::Exception& e) {
        QFile::remove(path);
        throw Failure(QStringLiteral("Cannot create the template library %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}
