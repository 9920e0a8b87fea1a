#pragma once

#include "store/Failure.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

class CTemplates;

// A fresh, temporary program directory for one test, with helpers to make and
// inspect its library file. The real program directory is never touched.
class TestLibrary
{
public:
    struct Seed {
        qint32 number;
        QString description;
        QString text;
    };

    TestLibrary();
    ~TestLibrary();

    QString Dir() const { return mDir.path(); }
    QString Path() const; // the library file

    // Creates the library with these templates, inserted in the given order.
    void Create(const std::vector<Seed>& seeds = {});
    void Insert(const std::vector<Seed>& seeds);
    // Many rows in one transaction, straight into the file in its stored form,
    // not forced to the disk: a test's starting point, not a write it tests.
    void InsertBulk(const std::vector<Seed>& seeds);
    static void InsertBulk(const QString& path, const std::vector<Seed>& seeds);

    // Rows as the file holds them, for checks that bypass the store.
    qint64 RowCount() const;
    QString StoredDescription(qint32 uid) const;
    QString IntegrityCheck() const;

    static QByteArray FileBytes(const QString& path);

private:
    QTemporaryDir mDir;
};

// The numbers of a collection, in its order.
QList<qint32> Numbers(const CTemplates& store);

// What a write failed with; none when it went through.
std::optional<Failure::Kind> KindOf(const std::function<void()>& write);
