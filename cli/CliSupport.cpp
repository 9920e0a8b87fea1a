/*
 * Shared helpers for the command runners. They turn command-line text into a number, a description
 * or a template text, and pick the one template that a number and an optional revision designate.
 * They also render templates as list lines or JSON objects. Rejections are thrown as Failure, most
 * with a message built around the purpose the caller passes in, so a caller only supplies the
 * wording of its action. ListLine and AppendListLine produce the same line: AppendListLine copies
 * plain UTF-8 bytes directly and hands any other description to ListLine.
 */
#include "cli/CliSupport.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/Revision.h"
#include "store/CTemplates.h"
#include "store/Failure.h"
#include "store/NumberText.h"
#include "store/Quotes.h"
#include "store/Storage.h"
#include "store/Utf8.h"
#include "transfer/TemplateJson.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Works on a copy of the text. Each UTF-16 unit below 0x20 becomes the character at U+2400 plus
// its value, and DEL becomes U+2421. A tab, 0x09, therefore prints as U+2409, so a line break in
// user input cannot split a message or a list line.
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
    // An empty result is refused with the range the message names. The offending text is echoed
    // through Shown, so a stray newline in it stays on the message's line.
    const auto number = WholeNumber(text);
    if (!number)
        throw Failure(QStringLiteral("%1 \"%2\" is not a whole number between -2147483648 and 2147483647.")
                          .arg(what, Shown(text)));
    return *number;
}

std::shared_ptr<CTemplate> TemplateMeant(const CTemplates& store, qint32 number, const QString& expected,
                                         const QString& purpose)
{
    // Every record with the number is collected, because the library can hold several templates
    // under one number. The choice below depends on how many were found.
    std::vector<std::shared_ptr<CTemplate>> found;
    for (const auto& record : store)
        if (record->Number() == number)
            found.push_back(record);
    const QString cannot = QStringLiteral("Cannot %1 in the library %2: ").arg(purpose, store.LibraryFile());
    // No match at all. With a revision given, the template the caller had read is gone, which is
    // reported as Kind::Deleted. Without a revision, the number simply does not exist, which is a
    // plain refusal.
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
    // With a revision, only an exact revision match is returned. A single candidate with another
    // revision is refused with its current revision, so the caller can read it again. Several
    // candidates are refused by count alone. Both refusals are Kind::Changed.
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
    // Without a revision, a duplicated number is ambiguous. The refusal lists every candidate's
    // revision, joined by ", ", so the caller can name one with --expect.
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
    // Exactly one template and no revision given, so that one is meant.
    return found.front();
}

QString ListLine(qint32 number, QByteArrayView stored)
{
    // The stored bytes are decoded first and control characters replaced afterwards, so the
    // description follows the number and a tab on a single line.
    return QStringLiteral("%1\t%2").arg(number).arg(Shown(DecodeStoredText(stored)));
}

namespace {

// Whether a byte of the eight in word is a control character (below 0x20 or
// DEL), a marker's first byte or beyond ASCII: eight bytes tested at once.
bool AnyNotPlain(quint64 word)
{
    constexpr quint64 Ones = 0x0101010101010101ULL, Highs = 0x8080808080808080ULL;
    // Subtracting 1 from each byte sets a byte's high bit where ~w still has it clear only when
    // some byte is zero. The result is therefore nonzero exactly when w holds a zero byte.
    const auto hasZero = [](quint64 w) { return (w - Ones) & ~w & Highs; };
    // The same trick with 0x20 in place of 1 flags any byte below 0x20. Bytes of 0x80 and above
    // are caught separately by word & Highs.
    const quint64 below = (word - Ones * 0x20) & ~word & Highs;
    // XOR with a repeated byte turns every byte equal to it into zero, so hasZero finds DEL (0x7F)
    // and '%' (0x25 ^ 0x25 = 0).
    return ((word & Highs) | below | hasZero(word ^ (Ones * 0x7F)) | hasZero(word ^ (Ones * '%'))) != 0;
}

} // namespace

void AppendListLine(QByteArray& out, qint32 number, QByteArrayView stored)
{
    // One pass over the bytes: plain ASCII is seen eight bytes at a time, a
    // control character sends the line the long way, and a sequence beyond
    // ASCII must be UTF-8 as the decoder takes it (shortest form, no
    // surrogate, nothing past U+10FFFF). In UTF-8 the marker can only be the
    // marker, so it becomes an apostrophe as the bytes are copied.
    const auto* bytes = reinterpret_cast<const uchar*>(stored.data());
    const qsizetype size = stored.size();
    // Stays true while every byte seen suits the direct copy. The first byte that does not ends
    // the scan.
    bool plain = true;
    // Counted so the output size can be set before copying. Each five-byte marker becomes one
    // apostrophe.
    qsizetype markers = 0;
    qsizetype bytewise = 0; // up to here the bytes are looked at one by one
    for (qsizetype i = 0; plain && i < size;) {
        // The last bytes as the eight that end the text, when the text has eight.
        if (quint64 word; i >= bytewise && (i + 8 <= size || size >= 8)) {
            // Near the end the window moves back so it ends at the text's last byte instead of
            // reading past it. With size 10 and i 5, it reads bytes 2 to 9, and bytes 2 to 4 are
            // tested a second time. A text shorter than eight bytes never takes this branch and is
            // walked byte by byte.
            const qsizetype from = std::min(i, size - 8);
            std::memcpy(&word, bytes + from, 8);
            if (!AnyNotPlain(word)) {
                i = from + 8;
                continue;
            }
            // A window holding something to look at is walked byte by byte up to its end. No new
            // window is read before then, so the same bytes are not tested again.
            bytewise = from + 8;
        }
        const uchar c = bytes[i];
        if (c < 0x80) {
            // An ASCII control character or DEL ends the scan as not plain. Any other byte below
            // 0x80 keeps plain true.
            plain = c >= 0x20 && c != 0x7F;
            // A '%' that does not begin the five-byte marker is an ordinary byte and is copied as
            // it is.
            if (c == '%' && stored.sliced(i).startsWith("%.#.%")) {
                ++markers;
                i += 5;
            } else {
                ++i;
            }
            continue;
        }
        // A byte of 0x80 or more must begin a sequence that SequenceAt accepts. A length of zero
        // or less ends the scan as not plain; otherwise the whole sequence is stepped over.
        const qsizetype length = utf8::SequenceAt(bytes, i, size);
        plain = length > 0;
        i += length;
    }
    if (!plain) {
        // The long way: decoding, control symbols and UTF-8 encoding give exactly ListLine's text,
        // followed by the line end.
        out += (ListLine(number, stored) + QLatin1Char('\n')).toUtf8();
        return;
    }
    // Twelve bytes hold any qint32; the longest, -2147483648, has eleven characters.
    char digits[12];
    const qsizetype digitCount = std::to_chars(digits, digits + sizeof digits, number).ptr - digits;
    const qsizetype at = out.size();
    // The output size is digits + tab + stored bytes - 4 per marker + newline. For 42 with the 8
    // bytes it%.#.%s (one marker), that is 2 + 1 + 8 - 4 + 1 = 12 bytes, giving 42, a tab, it's
    // and the line end.
    out.resize(at + digitCount + 1 + size - 4 * markers + 1);
    char* to = out.data() + at;
    std::memcpy(to, digits, size_t(digitCount));
    to += digitCount;
    *to++ = '\t';
    if (markers == 0) {
        if (size > 0) // an empty view may carry no pointer at all
            std::memcpy(to, stored.data(), size_t(size));
        to += size;
    } else {
        // Uses the same marker test as the scan. Exactly markers apostrophes are therefore
        // written, and the last byte written lands on the slot kept for the line end.
        for (qsizetype from = 0; from < size;) {
            if (bytes[from] == '%' && stored.sliced(from).startsWith("%.#.%")) {
                *to++ = '\'';
                from += 5;
            } else {
                *to++ = char(bytes[from++]);
            }
        }
    }
    *to = '\n';
}

QJsonObject JsonEntry(const StoredRow& row, bool withText)
{
    QJsonObject entry;
    // The object gets the keys number, description, template (only with withText) and revision.
    // The two text fields go through templatejson::PutText with the stored bytes.
    entry.insert(QStringLiteral("number"), row.number);
    templatejson::PutText(entry, QStringLiteral("description"), row.description);
    if (withText)
        templatejson::PutText(entry, QStringLiteral("template"), row.text);
    // This revision string is the one the commands' help says to pass back with --expect.
    entry.insert(QStringLiteral("revision"), Revision(row));
    return entry;
}

QJsonObject JsonEntry(const CTemplate& record, bool withText)
{
    // Copies the record's UID, number, stored description and stored template into a StoredRow, so
    // both overloads build the entry in one place.
    return JsonEntry(StoredRow{record.UID(), record.Number(), record.StoredDescription(), record.StoredTemplate()},
                     withText);
}

QString TextArgument(const Invocation& invocation, const QString& purpose)
{
    // Without --file, the text comes from standard input, the same as --file -. The variable name
    // is used only in messages.
    const QString source =
        invocation.IsSet(QStringLiteral("file")) ? invocation.Value(QStringLiteral("file")) : QStringLiteral("-");
    const QString name = source == QLatin1String("-") ? QStringLiteral("standard input") : source;
    QByteArray bytes;
    if (source == QLatin1String("-")) {
        bytes = console::ReadAllIn();
    } else {
        QFile file(source);
        // A file that cannot be opened is refused with Qt's error string for it.
        if (!file.open(QIODevice::ReadOnly))
            throw Failure(QStringLiteral("Cannot %1: the text file %2 cannot be read: %3.")
                              .arg(purpose, source, file.errorString()));
        bytes = file.readAll();
    }
    // A byte order mark at the start is part of the text, as in the windows.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // The whole buffer is decoded at once, statelessly. With ConvertInitialBom, a leading byte
    // order mark is kept as U+FEFF rather than dropped.
    const QString text = utf8.decode(bytes);
    // Besides a decoding error, the decoded text must encode back to exactly the bytes read. This
    // keeps the text written byte for byte the same as the input.
    if (utf8.hasError() || text.toUtf8() != bytes)
        throw Failure(
            QStringLiteral("Cannot %1: the text in %2 is not UTF-8. Convert it first, for example with iconv.")
                .arg(purpose, name));
    // Checked after decoding, so an empty file or empty standard input fails here. A file holding
    // only a byte order mark decodes to U+FEFF and passes.
    if (text.isEmpty())
        throw Failure(
            QStringLiteral("Cannot %1: the text in %2 is empty; a template needs a text.").arg(purpose, name));
    return text;
}

QString DescriptionArgument(const QString& description, const QString& purpose)
{
    if (description.isEmpty())
        throw Failure(QStringLiteral("Cannot %1: the description is empty; a template needs one.").arg(purpose));
    // Only line breaks are refused. Tabs and other control characters pass, and ListLine later
    // shows them as symbols.
    if (description.contains(QLatin1Char('\n')) || description.contains(QLatin1Char('\r')))
        throw Failure(
            QStringLiteral("Cannot %1: the description holds a line break; it must be one line.").arg(purpose));
    return description;
}
