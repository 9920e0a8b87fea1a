#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A database of its own on the tests' private PostgreSQL server (started by
// the test run, see tests/server), dropped again when the test is done.
class TestDatabase
{
public:
    // Makes the database, with a template library in it when withLibrary.
    explicit TestDatabase(bool withLibrary = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The address a program takes as its library.
    const QString& Address() const { return mAddress; }
    // The same database as another user (made without rights when need be).
    QString AddressAs(const QString& user) const;

    // Runs statements through a connection of its own, as another program would.
    // Fails the test (throws) when the server refuses one.
    void Exec(const QStringList& statements) const;
    // The first column of the first row of a query, as text.
    QString Value(const QString& query) const;

    // The server's address without a database, for a server that is known to run.
    static QString ServerAddress(const QString& database);

private:
    QString mName;
    QString mAddress;
};
