/*
 * Wraps libpq for the store: PgValue packs each parameter as binary bytes with a server type
 * number, PgConnection sends statements through PQexecParams asking for binary results, and PgRows
 * holds the shared result and reads its binary cells back. Every failure becomes a Failure whose
 * text is the caller's cannot followed by a reason, sorted from libpq's message or from the
 * SQLSTATE. The connection remembers whether a transaction is open and which channel it listens
 * to. That lets Exec reconnect silently only between transactions and lets Connect renew the
 * LISTEN. A write runs Begin, then its statements, then Commit or Rollback.
 */
#include "store/PgConnection.h"

#include "store/Failure.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtEndian>
#include <libpq-fe.h>

#include <vector>

namespace {

// The type numbers of the server's built-in types that the statements use.
constexpr unsigned BoolType = 16;
constexpr unsigned ByteaType = 17;
constexpr unsigned Int8Type = 20;
constexpr unsigned Int4Type = 23;
constexpr unsigned TextType = 25;

// libpq's own words, on one line, without its trailing newline.
QString OneLine(const char* text)
{
    // simplified() folds newlines and runs of blanks into single spaces, so a message of several
    // lines reads as one; a null text reads as empty.
    QString line = QString::fromUtf8(text ? text : "").simplified();
    // Trailing periods go because every caller puts its own '.' after the reason: "timeout
    // expired." becomes "timeout expired".
    while (line.endsWith(QLatin1Char('.')))
        line.chop(1);
    return line;
}

// Why a connection could not be made, from libpq's message: the server's
// answer when it gave one, otherwise that it could not be reached.
QString ConnectReason(const QString& said)
{
    // Sorts by the words in libpq's message, case ignored; a message that matches none of the
    // login or database words counts as the server not answering.
    const auto has = [&](const char* words) { return said.contains(QLatin1String(words), Qt::CaseInsensitive); };
    if (has("password authentication failed") || has("no password supplied") || has("authentication failed")
        || has("pg_hba.conf") || (has("role \"") && has("does not exist")))
        return QStringLiteral("the server refused the login (%1)").arg(said);
    if (has("database \"") && has("does not exist"))
        return QStringLiteral("the server has no such database (%1)").arg(said);
    return QStringLiteral("the server does not answer (%1)").arg(said);
}

} // namespace

// Four bytes in network order, the binary form the server reads for int4; Int64 does the same with
// eight bytes for int8.
PgValue PgValue::Int32(qint32 value)
{
    PgValue v;
    v.mType = Int4Type;
    v.mData.resize(4);
    qToBigEndian(value, v.mData.data());
    return v;
}

PgValue PgValue::Int64(qint64 value)
{
    PgValue v;
    v.mType = Int8Type;
    v.mData.resize(8);
    qToBigEndian(value, v.mData.data());
    return v;
}

PgValue PgValue::Bool(bool value)
{
    PgValue v;
    v.mType = BoolType;
    v.mData = QByteArray(1, value ? '\1' : '\0');
    return v;
}

PgValue PgValue::Bytes(QByteArrayView bytes)
{
    PgValue v;
    v.mType = ByteaType;
    v.mData = bytes.toByteArray();
    return v;
}

// Sent as UTF-8, the client_encoding that Connect sets.
PgValue PgValue::Text(const QString& text)
{
    PgValue v;
    v.mType = TextType;
    v.mData = text.toUtf8();
    return v;
}

// No bytes at all, but the type still goes with it so the server knows what kind of null is meant,
// for example Null(20) for an int8.
PgValue PgValue::Null(unsigned type)
{
    PgValue v;
    v.mType = type;
    v.mNull = true;
    return v;
}

// The shared pointer frees the result with PQclear once the last copy of these rows is gone, so
// views returned by Bytes stay good only while some copy lives.
PgRows::PgRows(pg_result* result)
    : mResult(result, PQclear)
{
}

int PgRows::Count() const { return PQntuples(mResult.get()); }

bool PgRows::IsNull(int row, int column) const { return PQgetisnull(mResult.get(), row, column) != 0; }

// The cells are binary, so an int4 cell is its four bytes in network order; reading a cell of
// another type this way gives a wrong number rather than a failure.
qint32 PgRows::Int32(int row, int column) const
{
    return qFromBigEndian<qint32>(PQgetvalue(mResult.get(), row, column));
}

qint64 PgRows::Int64(int row, int column) const
{
    return qFromBigEndian<qint64>(PQgetvalue(mResult.get(), row, column));
}

// A binary bool is one byte; anything but zero is true.
bool PgRows::Bool(int row, int column) const { return PQgetvalue(mResult.get(), row, column)[0] != 0; }

// The length comes from PQgetlength, since binary bytes may hold zeros and cannot be measured as a
// C string.
QByteArrayView PgRows::Bytes(int row, int column) const
{
    return QByteArrayView(PQgetvalue(mResult.get(), row, column), PQgetlength(mResult.get(), row, column));
}

bool PgConnection::IsAddress(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

void PgConnection::RefusePassword(const QString& address, const QString& cannot)
{
    char* error = nullptr;
    // PQconninfoParse reads the address as libpq would connect with it, so a password is found in
    // any form libpq accepts.
    PQconninfoOption* options = PQconninfoParse(address.toUtf8().constData(), &error);
    // On a parse failure libpq hands back a message it allocated, which is freed once copied.
    if (!options) {
        const QString why = OneLine(error);
        PQfreemem(error);
        throw Failure(cannot
                      + QStringLiteral("the address is not one the server's client library reads (%1).").arg(why));
    }
    bool password = false;
    // The option array ends at the entry with no keyword; a password option that is present but
    // empty does not count.
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            password = true;
    PQconninfoFree(options);
    if (password)
        throw Failure(cannot
                      + QStringLiteral("the address holds a password, which would show in command lines, the list of "
                                       "recent libraries and messages. Give the address without it and keep the "
                                       "password in the password file (~/.pgpass) or in PGPASSWORD."));
}

PgConnection::PgConnection(const QString& address, const QString& cannot)
    : mAddress(address)
{
    // The password check runs before any connection is tried, so a refused address never reaches
    // the server.
    RefusePassword(address, cannot);
    Connect(cannot);
}

PgConnection::~PgConnection()
{
    if (mConn)
        PQfinish(mConn);
}

void PgConnection::Connect(const QString& cannot, const char* timeoutSeconds)
{
    // Any earlier connection is closed first, so a reconnect does not leave the old one open.
    if (mConn) {
        PQfinish(mConn);
        mConn = nullptr;
    }
    const QByteArray address = mAddress.toUtf8();
    QByteArray program = QCoreApplication::applicationName().toUtf8();
    if (program.isEmpty())
        program = "Tessary";
    // The address comes last, so what it says about a timeout wins.
    const char* keys[] = {"connect_timeout", "application_name", "client_encoding", "dbname", nullptr};
    const char* values[] = {timeoutSeconds, program.constData(), "UTF8", address.constData(), nullptr};
    mConn = PQconnectdbParams(keys, values, 1);
    if (!mConn)
        throw Failure(cannot + QStringLiteral("there is not enough memory for a connection to the server."));
    // A failed connection object is still allocated and holds the message, so the message is read
    // before the object is freed.
    if (PQstatus(mConn) != CONNECTION_OK) {
        const QString said = OneLine(PQerrorMessage(mConn));
        PQfinish(mConn);
        mConn = nullptr;
        throw Failure(cannot + ConnectReason(said) + QLatin1Char('.'));
    }
    // Notifications missed meanwhile are no loss: the next look at the mark finds the writes.
    if (!mChannel.isEmpty()) {
        // A channel set by Listen is renewed on each new connection, since the server drops a
        // LISTEN when its session ends.
        pg_result* listened = PQexec(mConn, ("LISTEN " + mChannel).constData());
        const bool ok = listened && PQresultStatus(listened) == PGRES_COMMAND_OK;
        // Fail frees the result and throws, so the PQclear below runs only after a LISTEN that
        // worked.
        if (!ok)
            Fail(cannot, listened);
        PQclear(listened);
    }
}

void PgConnection::Begin(const char* begin, const QString& cannot)
{
    // Any transaction still open is taken back first, so a new BEGIN never lands inside another.
    Rollback();
    Exec(begin, cannot);
    // Marked only after BEGIN succeeded: Exec may still reconnect for the BEGIN itself, and a
    // failed BEGIN leaves no transaction marked.
    mTransaction = true;
}

void PgConnection::Commit(const QString& cannot)
{
    // Cleared before the COMMIT is sent, so however it ends no transaction stays marked.
    mTransaction = false;
    pg_result* result = PQexec(mConn, "COMMIT");
    if (result && PQresultStatus(result) == PGRES_COMMAND_OK) {
        PQclear(result);
        return;
    }
    // With the connection gone, the commit's outcome is unknown and needs its own message; any
    // other failure goes through Fail with the server's SQLSTATE.
    if (PQstatus(mConn) != CONNECTION_OK) {
        if (result)
            PQclear(result);
        throw Failure(cannot
                      + QStringLiteral("the connection to the server was lost as the write was committed (%1), so "
                                       "whether it arrived is not known; look at the library before writing again.")
                            .arg(OneLine(PQerrorMessage(mConn))));
    }
    Fail(cannot, result);
}

void PgConnection::Rollback() noexcept
{
    mTransaction = false;
    // Sends ROLLBACK only on a standing connection whose server side still has a transaction, so
    // there is nothing to throw.
    if (mConn && PQstatus(mConn) == CONNECTION_OK && PQtransactionStatus(mConn) != PQTRANS_IDLE)
        PQclear(PQexec(mConn, "ROLLBACK"));
}

void PgConnection::Listen(const QByteArray& channel, const QString& cannot)
{
    // The channel is stored before the LISTEN, so a later reconnect renews it even when this
    // statement fails.
    mChannel = channel;
    Exec(("LISTEN " + channel).constData(), cannot);
}

PgRows PgConnection::Exec(const char* sql, std::initializer_list<PgValue> values, const QString& cannot)
{
    // A connection lost since the last statement is made again, unless a
    // transaction was under way: that one is gone, and its caller must know.
    if (!mConn || PQstatus(mConn) != CONNECTION_OK) {
        if (mTransaction) {
            mTransaction = false;
            throw Failure(cannot
                          + QStringLiteral("the connection to the server was lost (%1). Nothing was written.")
                                .arg(OneLine(mConn ? PQerrorMessage(mConn) : "")));
        }
        // Between transactions the lost connection is made again with the usual ten-second
        // timeout; a Failure from that ends this statement.
        Connect(cannot);
    }
    std::vector<unsigned> types;
    std::vector<const char*> data;
    std::vector<int> lengths, formats;
    for (const PgValue& v : values) {
        types.push_back(v.Type());
        // A null pointer is how libpq is told the value is SQL NULL; its length is then ignored.
        data.push_back(v.IsNull() ? nullptr : v.Data().constData());
        lengths.push_back(int(v.Data().size()));
        // Every parameter goes in binary form, which is why the lengths are given: binary bytes
        // carry no terminator.
        formats.push_back(1);
    }
    // The last argument 1 asks for every result column in binary, the form PgRows reads.
    const auto send = [&] {
        return PQexecParams(mConn, sql, int(types.size()), types.data(), data.data(), lengths.data(), formats.data(),
                            1);
    };
    // A null result means libpq could not even build one, so it is treated as a fatal error.
    pg_result* result = send();
    auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // A connection the server dropped while idle (a restart, an administrator)
    // shows only now: outside a transaction the statement is sent once more
    // on a new one, since nothing of it can have happened.
    if (status == PGRES_FATAL_ERROR && !mTransaction && PQstatus(mConn) != CONNECTION_OK) {
        if (result)
            PQclear(result);
        Connect(cannot);
        result = send();
        status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    }
    // Fail throws, so past this point the result is a success and PgRows takes it over.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        Fail(cannot, result);
    // A success forgets the SQLSTATE of an earlier failure, so LastState speaks only of the latest
    // statement.
    mLastState.clear();
    return PgRows(result);
}

void PgConnection::Fail(const QString& cannot, pg_result* result)
{
    // The SQLSTATE and primary message come from the result when there is one; without one,
    // libpq's connection message gives the words.
    const char* stateField = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString state = QString::fromLatin1(stateField ? stateField : "");
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString said = OneLine(primary ? primary : PQerrorMessage(mConn));
    if (result)
        PQclear(result);
    // Stored before the throw, so a caller that catches the Failure can still ask LastState which
    // error it was.
    mLastState = state;
    // A lost connection has ended any transaction on the server, so the mark goes too and the next
    // statement may reconnect.
    const bool lost = PQstatus(mConn) != CONNECTION_OK;
    if (lost)
        mTransaction = false;
    // Picks the reason by SQLSTATE class: 08 connection exception, 28 invalid authorization, 57
    // operator intervention, 53 insufficient resources, and 42501 insufficient privilege; for
    // example 28P01 reads as a refused login. Any other state keeps the server's own words.
    QString reason;
    if (lost || state.startsWith(QLatin1String("08")))
        reason = QStringLiteral("the connection to the server was lost (%1)").arg(said);
    else if (state.startsWith(QLatin1String("28")))
        reason = QStringLiteral("the server refused the login (%1)").arg(said);
    else if (state == QLatin1String("42501"))
        reason = QStringLiteral("the server refused it: the user has no right to do this (%1)").arg(said);
    else if (state.startsWith(QLatin1String("57")))
        reason = QStringLiteral("the server is shutting down or stopped the statement (%1)").arg(said);
    else if (state.startsWith(QLatin1String("53")))
        reason = QStringLiteral("the server is out of room (%1)").arg(said);
    else
        reason = said;
    throw Failure(cannot + reason + QLatin1Char('.'));
}

bool PgConnection::Connected() const { return mConn && PQstatus(mConn) == CONNECTION_OK; }

bool PgConnection::ConnectedOrQuickly() noexcept
{
    if (Connected())
        return true;
    // A server that does not answer would hold every look up for the whole
    // timeout; a user's own step waits for it, a look tries now and then.
    constexpr qint64 EveryMs = 10000;
    // Milliseconds of the monotonic clock, so a change of the wall clock neither shortens nor
    // stretches the wait.
    const qint64 now = QDeadlineTimer::current().deadline();
    // Zero means never tried. Example: after a try at 5000 ms, calls return false until 15000 ms,
    // when the next try is made.
    if (mLastQuickTry != 0 && now - mLastQuickTry < EveryMs)
        return false;
    mLastQuickTry = now;
    try {
        // Two seconds instead of ten, and an empty cannot, since the Failure is swallowed.
        Connect(QString(), "2");
        return true;
    } catch (const Failure&) {
        return false;
    }
}

int PgConnection::Socket() const { return mConn && PQstatus(mConn) == CONNECTION_OK ? PQsocket(mConn) : -1; }

bool PgConnection::TakeNotifications()
{
    if (!mConn || PQstatus(mConn) != CONNECTION_OK)
        return false;
    // Reads whatever waits on the socket without blocking, which moves arrived notifications into
    // libpq's queue.
    PQconsumeInput(mConn);
    bool any = false;
    // Each notification is taken and freed unread: only whether something arrived reaches the
    // caller.
    while (PGnotify* n = PQnotifies(mConn)) {
        any = true;
        PQfreemem(n);
    }
    return any;
}

QByteArray PgConnection::QuotedIdentifier(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    // PQescapeIdentifier wraps the name in double quotes and doubles any quote inside it, using
    // the connection's encoding.
    char* quoted = PQescapeIdentifier(mConn, utf8.constData(), size_t(utf8.size()));
    // When escaping fails, the result is an empty quoted identifier rather than the name unquoted.
    const QByteArray result(quoted ? quoted : "\"\"");
    PQfreemem(quoted);
    return result;
}
