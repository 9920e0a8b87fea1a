#include "store/LibraryFile.h"

#include "store/Failure.h"

#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString NotALibraryFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("it is a link to %1, which does not exist. Is the drive or folder it points to mounted?")
            .arg(info.symLinkTarget());
    if (info.isDir())
        return QStringLiteral("it is a folder, not a library file.");
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file.");
    return {};
}

void CreateLibrary(const QString& path)
{
    const QString refuse = QStringLiteral("Will not create a template library at %1: ").arg(path);
    if (const QString problem = NotALibraryFile(path); !problem.isEmpty())
        throw Failure(refuse + problem);
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        throw Failure(refuse + QStringLiteral("a file is already there."));

    // The file is made here, and only if nothing is there, so that a failure below
    // removes nothing but what this call made.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Failure(QStringLiteral("Cannot create the template library %1: %2")
                          .arg(path, QString::fromLocal8Bit(strerror(errno))));
    ::close(fd);
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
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
        throw Failure(
            QStringLiteral("Cannot create the template library %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}
