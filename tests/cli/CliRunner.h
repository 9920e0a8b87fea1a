#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the real tessary-cli program, as a user or a script runs it.
struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Standard input is a pipe that holds input and then ends; the program runs in
// folder (the test's own, when empty).
CliResult RunCli(const QStringList& arguments, const QByteArray& input = {}, const QString& folder = {});

// A fingerprint of a file's bytes, for "the library is unchanged".
QByteArray FileHash(const QString& path);

// Every row as the file holds it, number order, without the UID: the type and
// bytes of the number, the description and the template.
QStringList StoredRows(const QString& path);
