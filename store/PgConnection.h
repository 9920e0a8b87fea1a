#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;

// A statement's value for a parameter, sent in binary form with its type:
// integers in network order, bytes as they are, never spliced into the text.
class PgValue
{
public:
    static PgValue Int32(qint32 value);
    static PgValue Int64(qint64 value);
    static PgValue Bool(bool value);
    static PgValue Bytes(QByteArrayView bytes); // bytea
    static PgValue Text(const QString& text);
    static PgValue Null(unsigned type);

    unsigned Type() const { return mType; }
    const QByteArray& Data() const { return mData; }
    bool IsNull() const { return mNull; }

private:
    unsigned mType = 0;
    QByteArray mData;
    bool mNull = false;
};

// A statement's rows, their values in binary form.
class PgRows
{
public:
    explicit PgRows(pg_result* result);
    int Count() const;
    bool IsNull(int row, int column) const;
    qint32 Int32(int row, int column) const;
    qint64 Int64(int row, int column) const;
    bool Bool(int row, int column) const;
    QByteArrayView Bytes(int row, int column) const;

private:
    std::shared_ptr<pg_result> mResult;
};

// One connection to a PostgreSQL server through libpq. Every statement binds
// its values as parameters. A failure is a Failure whose message begins with
// the caller's "Cannot ... ADDRESS: " and says why in plain words: the server
// does not answer, the login was refused, the user lacks a right, the
// connection was lost. A connection lost between statements is made again at
// the next statement that is not inside a transaction.
class PgConnection
{
public:
    // Connects to the server at address (a postgresql:// URI). Refuses an
    // address that holds a password: it would show in command lines, lists of
    // recent libraries and messages. cannot begins every message.
    PgConnection(const QString& address, const QString& cannot);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Whether the text names a server library rather than a file.
    static bool IsAddress(const QString& location);
    // Fails with the refusal of an address that holds a password; none otherwise.
    static void RefusePassword(const QString& address, const QString& cannot);

    PgRows Exec(const char* sql, std::initializer_list<PgValue> values, const QString& cannot);
    PgRows Exec(const char* sql, const QString& cannot) { return Exec(sql, {}, cannot); }

    // A transaction: begin is its BEGIN statement. While it is open, a lost
    // connection is not made again silently: its statements fail, and so does
    // the commit, saying that whether the write arrived is not known.
    void Begin(const char* begin, const QString& cannot);
    void Commit(const QString& cannot);
    // Ends the transaction, if one is open, taking back what it did.
    void Rollback() noexcept;
    bool InTransaction() const { return mTransaction; }

    // Asks the server for the notifications of a channel, now and after every reconnection.
    void Listen(const QByteArray& channel, const QString& cannot);

    // Whether the connection stands, as far as it is known without asking the server.
    bool Connected() const;
    // For looks that must not hold the program up: when the connection is gone,
    // makes it again with a short timeout, at most once every few seconds.
    // Never fails: false when there is no connection.
    bool ConnectedOrQuickly() noexcept;

    // The socket on which notifications arrive, -1 when there is no connection.
    int Socket() const;
    // Takes the notifications that arrived; true when there were any.
    bool TakeNotifications();

    // The SQLSTATE of the last failure ("42501"), empty without one.
    const QString& LastState() const { return mLastState; }
    // An identifier quoted for a statement's text (a schema's name).
    QByteArray QuotedIdentifier(const QString& name) const;

private:
    void Connect(const QString& cannot, const char* timeoutSeconds = "10");
    [[noreturn]] void Fail(const QString& cannot, pg_result* result);

    QString mAddress;
    pg_conn* mConn = nullptr;
    bool mTransaction = false;
    qint64 mLastQuickTry = 0; // when ConnectedOrQuickly last tried, in ms of the monotonic clock
    QByteArray mChannel; // the channel listened to, empty for none
    QString mLastState;
};
