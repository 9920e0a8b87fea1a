#pragma once

#include <QJsonObject>
#include <QString>
#include <memory>

class CTemplate;
class CTemplates;
struct StoredRow;
struct Invocation;

// What several commands share: numbers from the command line, finding the
// template meant, printing templates and reading a template's text.

// The whole 32-bit number a command-line text stands for; fails naming what it is.
qint32 NumberArgument(const QString& text, const QString& what);

// The template with this number in a loaded collection. With a revision
// (--expect), the one that still has it: otherwise the template was changed
// since that revision was read, and the refusal says so.
std::shared_ptr<CTemplate> TemplateMeant(const CTemplates& store, qint32 number, const QString& expected,
                                         const QString& purpose);

// "NUMBER<tab>DESCRIPTION" with control characters shown as symbols, so that
// every template takes one line.
QString ListLine(const CTemplate& record);
// number, description and revision; withText adds the template's text.
QJsonObject JsonEntry(const CTemplate& record, bool withText);
QJsonObject JsonEntry(const StoredRow& row, bool withText);

// The text given by --file FILE ("-" or no --file: standard input) as UTF-8
// text; fails for bytes that are not UTF-8 and for an empty text.
QString TextArgument(const Invocation& invocation, const QString& purpose);
// A description from the command line: not empty, one line.
QString DescriptionArgument(const QString& description, const QString& purpose);
