#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// "NUMBER<tab>DESCRIPTION" for a description as the library stores it, in
// plain form, with control characters shown as symbols (U+2400 on, DEL as
// U+2421), so that every template takes one line.
QString ListLine(qint32 number, QByteArrayView stored);
// The same line with its line end, as UTF-8, appended to out. The common
// description (UTF-8 without an apostrophe marker or a control character)
// goes as it is stored; any other the way ListLine makes it.
void AppendListLine(QByteArray& out, qint32 number, QByteArrayView stored);
// number, description and revision; withText adds the template's text.
QJsonObject JsonEntry(const CTemplate& record, bool withText);
QJsonObject JsonEntry(const StoredRow& row, bool withText);

// The text given by --file FILE ("-" or no --file: standard input) as UTF-8
// text; fails for bytes that are not UTF-8 and for an empty text.
QString TextArgument(const Invocation& invocation, const QString& purpose);
// A description from the command line: not empty, one line.
QString DescriptionArgument(const QString& description, const QString& purpose);
