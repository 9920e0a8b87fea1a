#include "TestLibrary.h"

#include "CTemplates.h"
#include "Library.h"
#include "ProgramDirectory.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

TestLibrary::TestLibrary() { SetProgramDirectory(mDir.path()); }

TestLibrary::~TestLibrary() { SetProgramDirectory(QString()); }

QString TestLibrary::Path() const { return mDir.path() + QStringLiteral("/Tessary.mdb"); }

void TestLibrary::Create(const std::vector<Seed>& seeds)
{
    CreateLibrary(Path());
    Insert(seeds);
}

void TestLibrary::Insert(const std::vector<Seed>& seeds)
{
    CTemplates store(Path());
    store.Load();
    for (const auto& s : seeds)
        store.InsertTemplate(QString::number(s.number), s.description, s.text);
}

qint64 TestLibrary::RowCount() const
{
    SQLite::Database db(Path().toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("SELECT COUNT(*) FROM Kovell").getInt64();
}

QString TestLibrary::StoredDescription(qint32 uid) const
{
    SQLite::Database db(Path().toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT Description FROM Kovell WHERE UID = ?");
    q.bind(1, uid);
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
}

QString TestLibrary::IntegrityCheck() const
{
    SQLite::Database db(Path().toStdString(), SQLite::OPEN_READONLY);
    return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
}

QByteArray TestLibrary::FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
