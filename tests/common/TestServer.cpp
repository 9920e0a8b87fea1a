/*
 * Gives each test a database of its own on the test run's PostgreSQL server, found through a state
 * file whose second line is the server's socket folder. Every helper opens a libpq connection,
 * runs its SQL and closes it again, turning a refusal into a std::runtime_error that carries the
 * server's message. The constructor creates the database and, when asked, a library in it; the
 * destructor drops it.
 */
#include "tests/common/TestServer.h"

#include "store/Engines.h"
#include "store/PgStorage.h"

#include <QCoreApplication>
#include <QFile>
#include <libpq-fe.h>
#include <stdexcept>

namespace {

// The state file the test run's server start writes: its address, its folder.
QStringList ServerState()
{
    QFile state(QStringLiteral(TESSARY_TEST_SERVER_STATE));
    if (!state.open(QIODevice::ReadOnly))
        throw std::runtime_error("no test server is running (run the tests through ctest, which starts it)");
    // The file's lines in order; value(1) of the result is the folder, or empty when the line is
    // missing.
    return QString::fromUtf8(state.readAll()).split(QLatin1Char('\n'));
}

void Run(const QString& address, const QStringList& statements)
{
    // PQconnectdb returns a connection object even on failure, so it is finished on both paths.
    PGconn* conn = PQconnectdb(address.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot reach the test server: " + error);
    }
    for (const QString& sql : statements) {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const auto status = PQresultStatus(result);
        // Both commands and queries returning rows count as success.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string error = PQerrorMessage(conn);
            PQclear(result);
            PQfinish(conn);
            throw std::runtime_error("the test server refused " + sql.toStdString() + ": " + error);
        }
        PQclear(result);
    }
    PQfinish(conn);
}

} // namespace

QString TestDatabase::ServerAddress(const QString& database)
{
    const QString folder = ServerState().value(1);
    // The folder becomes the host, so libpq connects through the socket in that folder; for
    // database "t4242_1" the address names that database with user tessary.
    return QStringLiteral("postgresql:///%1?host=%2&user=tessary").arg(database, folder);
}

TestDatabase::TestDatabase(bool withLibrary)
{
    // The counter is shared across instances in this process and the pid across processes: pid
    // 4242's third database is "t4242_3".
    static int made = 0;
    mName = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
    // Created from the postgres database, since the new database cannot be connected to before it
    // exists.
    Run(ServerAddress(QStringLiteral("postgres")), {QStringLiteral("CREATE DATABASE %1").arg(mName)});
    mAddress = ServerAddress(mName);
    if (withLibrary)
        CreateLibraryAt(mAddress);
}

TestDatabase::~TestDatabase()
{
    try {
        // WITH (FORCE) drops the database even while a test's connections to it are still open.
        Run(ServerAddress(QStringLiteral("postgres")), {QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(mName)});
    } catch (const std::exception&) {
        // A server stopped by the test itself: the run's end removes it whole.
    }
}

QString TestDatabase::AddressAs(const QString& user) const
{
    QString address = mAddress;
    // Only the text "user=tessary" in the address changes; everything else stays as it is.
    return address.replace(QLatin1String("user=tessary"), QStringLiteral("user=") + user);
}

void TestDatabase::Exec(const QStringList& statements) const { Run(mAddress, statements); }

QString TestDatabase::Value(const QString& query) const
{
    // The connection status is not checked: a failed connection shows up as a refused query below.
    PGconn* conn = PQconnectdb(mAddress.toUtf8().constData());
    PGresult* result = PQexec(conn, query.toUtf8().constData());
    // An empty result counts as a refusal as well, so a query returning no rows throws.
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0;
    const QString value = ok ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
    const std::string error = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok)
        throw std::runtime_error("the test server refused " + query.toStdString() + ": " + error);
    return value;
}
