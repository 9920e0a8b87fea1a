// A second program on the library, for the crash and the two-process tests.
//   churn PATH SEED          writes forever; announces each write before it and reports it after it
//   insert PATH FIRST COUNT [go]  inserts COUNT templates numbered from FIRST, reporting each as it
//                                 returns; a write refused because another program holds the library
//                                 is reported and tried again. With "go" it says "ready" once loaded
//                                 and waits for a line on stdin, so several writers start together.
//   list PATH                prints number and description of every template
//   lock PATH MS             holds an exclusive lock for MS milliseconds (or until stdin closes)
// Every line goes out in one write(2), so a kill never leaves half a report.

#include "CTemplates.h"
#include "StoreError.h"
#include "WriterTexts.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <SQLiteCpp/Database.h>

#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

void Say(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    if (::write(STDOUT_FILENO, bytes.constData(), size_t(bytes.size())) != bytes.size())
        _exit(3);
}

struct Known {
    QString uid;
    qint32 number;
    int version;
};

int Churn(const QString& path, quint32 seed)
{
    CTemplates store(path);
    store.Load();
    std::vector<Known> known;
    qint32 next = 1;
    for (const auto& r : store) {
        const auto parsed = writer::Parse(r->Description());
        if (!parsed)
            throw StoreError(QStringLiteral("foreign row %1").arg(r->UID()));
        known.push_back({QString::number(r->UID()), r->Number(), parsed->second});
        next = std::max(next, r->Number() + 1);
    }
    Say(QStringLiteral("ready"));

    QRandomGenerator rng(seed);
    for (;;) {
        const int op = rng.bounded(10);
        if (op < 6 || known.empty()) {
            const qint32 n = next++;
            Say(QStringLiteral("i %1").arg(n));
            store.InsertTemplate(QString::number(n), writer::Description(n, 0), writer::Body(n, 0));
            Say(QStringLiteral("I %1").arg(n));
        } else if (op < 9) {
            Known& k = known[size_t(rng.bounded(int(known.size())))];
            const int v = k.version + 1;
            Say(QStringLiteral("u %1 %2").arg(k.number).arg(v));
            store.UpdateTemplate(k.uid, QString::number(k.number), writer::Description(k.number, v),
                                 writer::Body(k.number, v));
            Say(QStringLiteral("U %1 %2").arg(k.number).arg(v));
            k.version = v;
        } else {
            const size_t i = size_t(rng.bounded(int(known.size())));
            Say(QStringLiteral("d %1").arg(known[i].number));
            if (!store.Remove(known[i].uid))
                throw StoreError(QStringLiteral("remove found nothing"));
            Say(QStringLiteral("D %1").arg(known[i].number));
            known.erase(known.begin() + qsizetype(i));
        }
    }
}

int Insert(const QString& path, qint32 first, int count, bool onGo)
{
    CTemplates store(path);
    store.Load();
    if (onGo) {
        Say(QStringLiteral("ready"));
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        }
    }
    for (qint32 n = first; n < first + count; ++n) {
        for (;;) {
            try {
                store.InsertTemplate(QString::number(n), writer::Description(n, 0), writer::Body(n, 0));
                break;
            } catch (const StoreError& e) {
                if (!writer::IsLockRefusal(e.Message()))
                    throw;
                Say(QStringLiteral("R %1").arg(n));
            }
        }
        Say(QStringLiteral("I %1").arg(n));
    }
    return 0;
}

int List(const QString& path)
{
    CTemplates store(path);
    store.Load();
    for (const auto& r : store)
        Say(QStringLiteral("%1 %2").arg(r->Number()).arg(QString::fromLatin1(r->Description().toUtf8().toHex())));
    return 0;
}

int Lock(const QString& path, int ms)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec("BEGIN EXCLUSIVE");
    Say(QStringLiteral("locked"));
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ::poll(&in, 1, ms); // stdin closing ends the hold early
    db.exec("ROLLBACK");
    Say(QStringLiteral("released"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    try {
        if (args.size() == 3 && args[0] == "churn")
            return Churn(args[1], args[2].toUInt());
        if ((args.size() == 4 || (args.size() == 5 && args[4] == "go")) && args[0] == "insert")
            return Insert(args[1], args[2].toInt(), args[3].toInt(), args.size() == 5);
        if (args.size() == 2 && args[0] == "list")
            return List(args[1]);
        if (args.size() == 3 && args[0] == "lock")
            return Lock(args[1], args[2].toInt());
    } catch (const std::exception& e) {
        Say(QStringLiteral("E %1").arg(QString::fromUtf8(e.what())));
        return 2;
    }
    std::fprintf(stderr, "usage: reliability_writer churn|insert|list|lock PATH ...\n");
    return 1;
}
