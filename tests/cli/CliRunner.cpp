/*
 * Helpers for tests that run the built tessary-cli as a child process and then inspect what it
 * left behind: RunCli gathers the exit code and output, FileHash fingerprints a file, and
 * StoredRows dumps the Kovell table.
 */
#include "tests/cli/CliRunner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

CliResult RunCli(const QStringList& arguments, const QByteArray& input, const QString& folder)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral(CLI_PROGRAM), arguments);
    if (!process.waitForStarted(10000))
        qFatal("cannot start %s", CLI_PROGRAM);
    if (!input.isEmpty())
        process.write(input);
    // Closing standard input after any input lets the program see the end of input instead of
    // waiting for more.
    process.closeWriteChannel();
    CliResult result;
    // On a two-minute timeout or a crash the process is killed and the default result is returned:
    // exit code -1 and empty output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        qWarning("tessary-cli %s did not end normally", qPrintable(arguments.join(QLatin1Char(' '))));
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    // A missing file yields a fixed text instead of a hash, so two missing files still compare
    // equal.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("(no file)");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

QStringList StoredRows(const QString& path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    // typeof together with quote or hex records each value's storage class and exact bytes, so a
    // changed type or encoding shows up as a different row; UID orders rows that share a number.
    SQLite::Statement q(
        db,
        "SELECT typeof(Template_Number) || ' ' || quote(Template_Number) || ' | ' || "
        "typeof(Description) || ' ' || hex(Description) || ' | ' || typeof(Template) || ' ' || hex(Template) "
        "FROM Kovell ORDER BY Template_Number, UID");
    QStringList rows;
    while (q.executeStep())
        rows << QString::fromStdString(q.getColumn(0).getString());
    return rows;
}
