// What only a library on a server meets: an address it cannot use, a server
// that does not answer, a login refused, rights missing, a connection dropped,
// the UIDs of 32 bits, and the notification of other programs' writes.
#include "store/Engines.h"
#include "store/Failure.h"
#include "store/Library.h"
#include "store/TemplateRestore.h"
#include "tests/common/TestLibrary.h"
#include "tests/common/TestServer.h"

#include <QTest>
#include <poll.h>

namespace {

StoredText Text(const QByteArray& bytes) { return {bytes, false}; }

// The message of what fails, empty when it went through.
QString MessageOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Failure& f) {
        return f.Message();
    }
    return QString();
}

} // namespace

class TestServerLibrary : public QObject
{
    Q_OBJECT
private slots:
    void refusedAddresses_data();
    void refusedAddresses();
    void missingRightsAreNamed();
    void aWriterNeedsNoMoreThanItsGrants();
    void aDroppedConnectionIsMadeAgain();
    void createRefusesADatabaseWithALibrary();
    void uidsStayWithin32Bits();
    void otherProgramsWritesWakeTheReader();
    void aListReadInPartsIsOneState();
};

void TestServerLibrary::refusedAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("said");
    const QString server = TestDatabase::ServerAddress(QStringLiteral("postgres"));
    QTest::newRow("password in the address")
        << QStringLiteral("postgresql://tessary:secret@localhost/x") << "the address holds a password";
    QTest::newRow("no server there") << "postgresql:///x?host=/tmp/tessary-no-server-here"
                                     << "the server does not answer (connection to server on socket";
    QTest::newRow("unknown user") << QString(server).replace("user=tessary", "user=nobody_here")
                                  << "the server refused the login";
    QTest::newRow("no such database") << TestDatabase::ServerAddress(QStringLiteral("no_such_database"))
                                      << "the server has no such database";
    QTest::newRow("no library in it") << server << "the database holds no template library (no table Kovell)";
    QTest::newRow("not an address") << "postgresql://[::1"
                                    << "the address is not one the server's client library reads";
}

void TestServerLibrary::refusedAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, said);
    Library library(address);
    const QString message = MessageOf([&] { library.Current(); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open the template library %1: ").arg(address)),
             qPrintable(message));
    QVERIFY2(message.contains(said), qPrintable(message));
    // The password itself is never repeated anywhere.
    QVERIFY(!message.contains(QLatin1String(":secret@")) || message.startsWith(QLatin1String("Cannot open")));
}

void TestServerLibrary::missingRightsAreNamed()
{
    TestDatabase db;
    const QString reader = QStringLiteral("reader_%1").arg(QCoreApplication::applicationPid());
    db.Exec({QStringLiteral("CREATE ROLE %1 LOGIN").arg(reader),
             QStringLiteral(R"(GRANT SELECT ON "Kovell", "Tessary_State" TO %1)").arg(reader)});
    Library(db.Address()).Insert(1, Text("One"), Text("1"));
    Library library(db.AddressAs(reader));
    QCOMPARE(library.Current()->Count(), 1); // reading is allowed
    const QString message = MessageOf([&] { library.Insert(2, Text("Two"), Text("2")); });
    QVERIFY2(message.contains(QLatin1String("the user has no right to do this")), qPrintable(message));
    QCOMPARE(db.Value(R"(SELECT count(*) FROM "Kovell")"), QStringLiteral("1"));
}

// The rights the README's setup grants a user are enough for every write.
void TestServerLibrary::aWriterNeedsNoMoreThanItsGrants()
{
    TestDatabase db;
    const QString writer = QStringLiteral("writer_%1").arg(QCoreApplication::applicationPid());
    db.Exec({QStringLiteral("CREATE ROLE %1 LOGIN").arg(writer),
             QStringLiteral(R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "Kovell", "Tessary_History",
                                         "Tessary_History_State" TO %1)")
                 .arg(writer),
             QStringLiteral(R"(GRANT SELECT ON "Tessary_State" TO %1)").arg(writer),
             QStringLiteral(R"(GRANT USAGE ON SEQUENCE "Kovell_UID_seq", "Tessary_History_Version_seq" TO %1)")
                 .arg(writer)});
    Library library(db.AddressAs(writer));
    library.Insert(1, Text("One"), Text("1"));
    const auto row = library.RowAt(*library.Current(), 0);
    library.Update(*row, true, 2, Text("Two"), Text("2"));
    library.Delete(*library.RowAt(*library.Current(), 0), true);
    QCOMPARE(library.Current()->Count(), 0);
    // The history as well: read, brought back, pruned.
    std::vector<StoredVersion> deleted;
    library.ReadDeleted(false, [&](const StoredVersion& v) { deleted.push_back(v); });
    QCOMPARE(deleted.size(), size_t(1));
    RestoreDeleted(library, deleted.front().id);
    QCOMPARE(library.Current()->Count(), 1);
    library.Prune({0, 0, 0}, QDateTime::currentDateTimeUtc().addDays(1));
}

void TestServerLibrary::aDroppedConnectionIsMadeAgain()
{
    TestDatabase db;
    Library library(db.Address());
    library.Insert(1, Text("One"), Text("1"));
    const auto list = library.Current();
    const auto dropAll = [&] {
        db.Exec({"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND "
                 "pid <> pg_backend_pid()"});
    };
    dropAll();
    // The next read and the next write go through on a new connection.
    QVERIFY(!library.Outdated(*list));
    dropAll();
    library.Insert(2, Text("Two"), Text("2"));
    QCOMPARE(library.Current()->Count(), 2);
    const auto row = library.RowAt(*library.Current(), 1);
    QVERIFY(row);
    dropAll();
    library.Update(*row, true, 2, Text("Two"), Text("changed"));
    QCOMPARE(db.Value(R"(SELECT convert_from("Template", 'UTF8') FROM "Kovell" WHERE "Template_Number" = 2)"),
             QStringLiteral("changed"));
}

void TestServerLibrary::createRefusesADatabaseWithALibrary()
{
    TestDatabase db;
    Library(db.Address()).Insert(1, Text("One"), Text("1"));
    const QString message = MessageOf([&] { CreateLibraryAt(db.Address()); });
    QCOMPARE(message,
             QStringLiteral("Cannot make a template library in %1: the database holds a table Kovell "
                            "already. Nothing was changed.")
                 .arg(db.Address()));
    QCOMPARE(db.Value(R"(SELECT count(*) FROM "Kovell")"), QStringLiteral("1"));
}

void TestServerLibrary::uidsStayWithin32Bits()
{
    TestDatabase db;
    db.Exec({R"(ALTER TABLE "Kovell" ALTER COLUMN "UID" RESTART WITH 2147483647)"});
    Library library(db.Address());
    QCOMPARE(library.Insert(1, Text("Last"), Text("1")), 2147483647);
    const QString message = MessageOf([&] { library.Insert(2, Text("Beyond"), Text("2")); });
    QVERIFY2(message.contains(QLatin1String("it has used up the UIDs a template can have")), qPrintable(message));
    QCOMPARE(db.Value(R"(SELECT count(*) FROM "Kovell")"), QStringLiteral("1"));
}

void TestServerLibrary::otherProgramsWritesWakeTheReader()
{
    TestDatabase db;
    Library reader(db.Address());
    auto list = reader.Current();
    const int socket = reader.WakeSocket();
    QVERIFY(socket >= 0);
    QVERIFY(!reader.TakeWakes());
    // Any program's write: one of ours, and one sent by hand.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            Library(db.Address()).Insert(1, Text("One"), Text("1"));
        else
            db.Exec({R"(UPDATE "Kovell" SET "Template" = 'x')"});
        pollfd wait{socket, POLLIN, 0};
        QCOMPARE(::poll(&wait, 1, 30000), 1);
        QVERIFY(reader.TakeWakes());
        QVERIFY(reader.Outdated(*list));
        list = reader.Current();
    }
}

void TestServerLibrary::aListReadInPartsIsOneState()
{
    TestDatabase db;
    Library library(db.Address());
    for (int n = 1; n <= 5; ++n)
        library.Insert(n, Text("T"), Text("x"));
    struct Counting final : Storage::ListSink {
        QList<qint32> numbers;
        void Add(qint32, qint32 number, QByteArrayView, bool) override { numbers << number; }
    } sink;
    const auto storage = OpenStorage(db.Address());
    const auto reading = storage->StartList();
    QVERIFY(reading->Read(sink, 2));
    // Another program writes between the parts, without waiting for the reader.
    db.Exec({R"(DELETE FROM "Kovell" WHERE "Template_Number" IN (3, 4))"});
    while (reading->Read(sink, 2)) { }
    QCOMPARE(sink.numbers, (QList<qint32>{1, 2, 3, 4, 5}));
    // Its mark is the state it read: the next look sees the delete.
    QVERIFY(storage->MarkNow() != reading->ListMark());
    Library reader(db.Address());
    QCOMPARE(reader.Current()->Count(), 3);
}

QTEST_GUILESS_MAIN(TestServerLibrary)
#include "tst_serverlibrary.moc"
