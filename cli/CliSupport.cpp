#include "CliSupport.h"

#include "CTemplates.h"
#include "Commands.h"
#include "Console.h"
#include "Failure.h"
#include "NumberText.h"
#include "Quotes.h"
#include "Revision.h"
#include "Storage.h"
#include "TemplateJson.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <charconv>

namespace {

QString Shown(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = QChar(char16_t(0x2400 + c.unicode()));
        else if (c.unicode() == 0x7F)
            c = QChar(char16_t(0x2421));
    return text;
}

} // namespace

qint32 NumberArgument(const QString& text, const QString& what)
{
    const auto number = WholeNumber(text);
    if (!number)
        throw Failure(QStringLiteral("%1 \"%2\" is not a whole number between -2147483648 and 2147483647.")
                          .arg(what, Shown(text)));
    return *number;
}

std::shared_ptr<CTemplate> TemplateMeant(const CTemplates& store, qint32 number, const QString& expected,
                                         const QString& purpose)
{
    std::vector<std::shared_ptr<CTemplate>> found;
    for (const auto& record : store)
        if (record->Number() == number)
            found.push_back(record);
    const QString cannot = QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, store.LibraryFile());
    if (found.empty()) {
        if (!expected.isEmpty())
            throw Failure(cannot
                              + QStringLiteral("there is no template number %1 any more; another program deleted or "
                                               "renumbered it since revision %2 was read.")
                                    .arg(number)
                                    .arg(expected),
                          Failure::Kind::Deleted);
        throw Failure(cannot + QStringLiteral("there is no template number %1.").arg(number));
    }
    if (!expected.isEmpty()) {
        for (const auto& record : found)
            if (Revision(*record) == expected)
                return record;
        if (found.size() == 1)
            throw Failure(cannot
                              + QStringLiteral("another program changed template number %1 since revision %2 was "
                                               "read (it is now %3). Read it again.")
                                    .arg(number)
                                    .arg(expected, Revision(*found.front())),
                          Failure::Kind::Changed);
        throw Failure(cannot
                          + QStringLiteral("none of the %1 templates numbered %2 has the revision %3 any more; "
                                           "another program changed it since it was read.")
                                .arg(found.size())
                                .arg(number)
                                .arg(expected),
                      Failure::Kind::Changed);
    }
    if (found.size() > 1) {
        QStringList revisions;
        for (const auto& record : found)
            revisions << Revision(*record);
        throw Failure(cannot
                      + QStringLiteral("%1 templates have the number %2 (revisions %3); name the one meant with "
                                       "--expect REVISION.")
                            .arg(found.size())
                            .arg(number)
                            .arg(revisions.join(QStringLiteral(", "))));
    }
    return found.front();
}

QString ListLine(qint32 number, QByteArrayView stored)
{
    return QStringLiteral("%1\t%2").arg(number).arg(Shown(DecodeStoredText(stored)));
}

void AppendListLine(QByteArray& out, qint32 number, QByteArrayView stored)
{
    // One look at each byte: a control character or a marker's first byte
    // sends the line the long way, and anything beyond ASCII must be UTF-8
    // exactly as the decoder takes it.
    bool plain = true, ascii = true;
    for (qsizetype i = 0; plain && i < stored.size(); ++i) {
        const auto c = uchar(stored[i]);
        if (c < 0x20 || c == 0x7F)
            plain = false;
        else if (c == '%')
            plain = !stored.sliced(i).startsWith("%.#.%");
        else if (c >= 0x80)
            ascii = false;
    }
    if (plain && !ascii)
        plain = stored.isValidUtf8();
    if (!plain) {
        out += (ListLine(number, stored) + QLatin1Char('\n')).toUtf8();
        return;
    }
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    Q_UNUSED(error);
    out.append(digits, end - digits);
    out += '\t';
    out += stored;
    out += '\n';
}

QJsonObject JsonEntry(const StoredRow& row, bool withText)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("number"), row.number);
    templatejson::PutText(entry, QStringLiteral("description"), row.description);
    if (withText)
        templatejson::PutText(entry, QStringLiteral("template"), row.text);
    entry.insert(QStringLiteral("revision"), Revision(row));
    return entry;
}

QJsonObject JsonEntry(const CTemplate& record, bool withText)
{
    return JsonEntry(StoredRow{record.UID(), record.Number(), record.StoredDescription(), record.StoredTemplate()},
                     withText);
}

QString TextArgument(const Invocation& invocation, const QString& purpose)
{
    const QString source =
        invocation.IsSet(QStringLiteral("file")) ? invocation.Value(QStringLiteral("file")) : QStringLiteral("-");
    const QString name = source == QLatin1String("-") ? QStringLiteral("standard input") : source;
    QByteArray bytes;
    if (source == QLatin1String("-")) {
        bytes = console::ReadAllIn();
    } else {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Cannot %1: the text file %2 cannot be read: %3.")
                              .arg(purpose, source, file.errorString()));
        bytes = file.readAll();
    }
    // A byte order mark at the start is part of the text, as in the windows.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError() || text.toUtf8() != bytes)
        throw Failure(
            QStringLiteral("Cannot %1: the text in %2 is not UTF-8. Convert it first, for example with iconv.")
                .arg(purpose, name));
    if (text.isEmpty())
        throw Failure(
            QStringLiteral("Cannot %1: the text in %2 is empty; a template needs a text.").arg(purpose, name));
    return text;
}

QString DescriptionArgument(const QString& description, const QString& purpose)
{
    if (description.isEmpty())
        throw Failure(QStringLiteral("Cannot %1: the description is empty; a template needs one.").arg(purpose));
    if (description.contains(QLatin1Char('\n')) || description.contains(QLatin1Char('\r')))
        throw Failure(
            QStringLiteral("Cannot %1: the description holds a line break; it must be one line.").arg(purpose));
    return description;
}
