// Another program writing to the library while tessary-cli works on it.
//   cli_writer PATH FIRST   adds templates numbered FIRST, FIRST+1, ... one write at a time,
//                           through the store as Tessary does, until its standard input ends;
//                           prints each number on a line of its own once its write has returned.

#include "store/CTemplates.h"
#include "store/Failure.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

bool InputEnded()
{
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return ::poll(&in, 1, 0) > 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        CTemplates store(QString::fromLocal8Bit(argv[1]));
        store.Load();
        for (qint64 n = QByteArray(argv[2]).toLongLong(); !InputEnded(); ++n) {
            store.InsertTemplate(QString::number(n), QStringLiteral("Written %1").arg(n),
                                 QStringLiteral("<p>%1</p>").arg(n).repeated(200));
            const QByteArray line = QByteArray::number(n) + '\n';
            if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
                return 3;
        }
    } catch (const Failure& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
