/*
 * Helpers behind TestLibrary: the constructor hands the temporary folder to SetProgramDirectory
 * and the destructor clears it again, so store code that looks there finds this test's file.
 * Create and Insert go through the store's own CTemplates code, while InsertBulk and the readers
 * open the file directly with SQLiteCpp.
 */
#include "tests/common/TestLibrary.h"

#include "store/CTemplates.h"
#include "store/LibraryFile.h"
#include "store/ProgramDirectory.h"
#include "store/Quotes.h"

#include <QFile>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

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
    // The number goes to the store as text, for example 12 as "12".
    for (const auto& s : seeds)
        store.InsertTemplate(QString::number(s.number), s.description, s.text);
}

void TestLibrary::InsertBulk(const std::vector<Seed>& seeds) { InsertBulk(Path(), seeds); }

void TestLibrary::InsertBulk(const QString& path, const std::vector<Seed>& seeds)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    // Applies to this connection only; later connections sync as usual.
    db.exec("PRAGMA synchronous = OFF");
    // If an insert throws before commit, the transaction's destructor rolls every row back.
    SQLite::Transaction tx(db);
    SQLite::Statement q(db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
    for (const auto& s : seeds) {
        q.bind(1, s.number);
        q.bind(2, EncodeQuotes(s.description).toStdString());
        q.bind(3, EncodeQuotes(s.text).toStdString());
        q.exec();
        // Reset lets the same prepared statement take the next seed's bindings.
        q.reset();
    }
    tx.commit();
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
    // A UID with no row gives a null QString.
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
}

QString TestLibrary::IntegrityCheck() const
{
    SQLite::Database db(Path().toStdString(), SQLite::OPEN_READONLY);
    // execAndGet keeps only the first row, so a damaged file shows only its first finding.
    return QString::fromStdString(db.execAndGet("PRAGMA integrity_check").getString());
}

QByteArray TestLibrary::FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<qint32> Numbers(const CTemplates& store)
{
    QList<qint32> numbers;
    for (const auto& r : store)
        numbers << r->Number();
    return numbers;
}

// Only a Failure is caught; any other exception passes through to the caller.
std::optional<Failure::Kind> KindOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const Failure& f) {
        return f.WhatKind();
    }
    return std::nullopt;
}
