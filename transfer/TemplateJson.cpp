/*
 * Turns a template's stored texts and its number into JSON values and back, and reads the outer
 * shape of an export document. PutText writes a text as a JSON string when that gives the stored
 * bytes back, else as base64, and TakeText reads either form back to stored bytes. ParseDocument
 * checks the syntax, format, version and template list of a whole document; TakeEntry then reads
 * each entry's number and description, and each failure is a Failure whose message names the entry
 * through Where. Line writes one entry as one compact line, escaping U+FEFF so ParseDocument's
 * reader keeps it.
 */
#include "transfer/TemplateJson.h"

#include <QJsonArray>

#include "store/Failure.h"
#include "store/Quotes.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace templatejson {

namespace {

QString Base64Key(const QString& name) { return name + QStringLiteral("_stored_base64"); }
QString BlobKey(const QString& name) { return name + QStringLiteral("_blob"); }

// Only TakeNumber calls this, after it has ruled out a missing value, so the default case is
// reached only by numbers.
QString Kind(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("true or false");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    default: return QStringLiteral("a number");
    }
}

// A surrogate without its partner has no UTF-8 form: it would be stored as some other character.
bool HasLoneSurrogate(const QString& text)
{
    // A high surrogate followed by a low one is a pair and both are skipped; any other surrogate,
    // such as a low one alone or a high one at the end, is lone.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

void PutText(QJsonObject& object, const QString& name, const StoredText& stored)
{
    // The text form is used only when EncodeQuotes of the decoded text gives back exactly the
    // stored bytes; blobs always go as base64.
    if (!stored.blob) {
        const QString plain = DecodeStoredText(stored.bytes);
        if (EncodeQuotes(plain).toUtf8() == stored.bytes) {
            object.insert(name, plain);
            return;
        }
    }
    // The blob flag is written only when true; TakeText reads a missing flag as false.
    object.insert(Base64Key(name), QString::fromLatin1(stored.bytes.toBase64()));
    if (stored.blob)
        object.insert(BlobKey(name), true);
}

StoredText TakeText(const QJsonObject& object, const QString& name, const QString& where)
{
    const QString cannot = QStringLiteral("%1: ").arg(where);
    // Exactly one of the two forms must be present; both or neither fails.
    const bool asText = object.contains(name), asBase64 = object.contains(Base64Key(name));
    if (asText && asBase64)
        throw Failure(cannot + QStringLiteral("it has both %1 and %2; give one of them.").arg(name, Base64Key(name)));
    if (!asText && !asBase64)
        throw Failure(cannot + QStringLiteral("it has no %1.").arg(name));
    const QJsonValue blob = object.value(BlobKey(name));
    // The blob flag may be missing; when present it must be a JSON boolean.
    if (!blob.isUndefined() && !blob.isBool())
        throw Failure(cannot + QStringLiteral("%1 must be true or false.").arg(BlobKey(name)));
    if (asText) {
        const QJsonValue value = object.value(name);
        if (!value.isString())
            throw Failure(cannot + QStringLiteral("%1 must be a text.").arg(name));
        // A blob can only be given as base64, so a true flag with the text form fails.
        if (blob.toBool())
            throw Failure(cannot + QStringLiteral("%1 goes only with %2.").arg(BlobKey(name), Base64Key(name)));
        const QString text = value.toString();
        if (HasLoneSurrogate(text))
            throw Failure(cannot
                          + QStringLiteral("%1 holds a character that is no Unicode character (a lone "
                                           "surrogate); give the text in %2 instead.")
                                .arg(name, Base64Key(name)));
        // The text form is turned back into stored bytes the same way PutText tested it.
        return {EncodeQuotes(text).toUtf8(), false};
    }
    const QJsonValue value = object.value(Base64Key(name));
    if (!value.isString())
        throw Failure(cannot + QStringLiteral("%1 must be a text in base64.").arg(Base64Key(name)));
    // Decoding aborts on any character outside base64; characters outside Latin-1 become '?' in
    // toLatin1 and are rejected that way.
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw Failure(cannot + QStringLiteral("%1 is not valid base64.").arg(Base64Key(name)));
    return {*decoded, blob.toBool()};
}

qint32 TakeNumber(const QJsonObject& object, const QString& where)
{
    const QJsonValue value = object.value(QStringLiteral("number"));
    if (value.isUndefined())
        throw Failure(QStringLiteral("%1: it has no number.").arg(where));
    if (!value.isDouble())
        throw Failure(QStringLiteral("%1: the number must be a JSON number, not %2.").arg(where, Kind(value)));
    const double d = value.toDouble();
    // JSON has only doubles, so 3.5, 2147483648 and 1e10 are all refused, while -0 passes and
    // becomes 0.
    if (d != std::trunc(d) || d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        throw Failure(QStringLiteral("%1: the number %2 is not a whole number between -2147483648 and 2147483647.")
                          .arg(where, QString::number(d, 'g', 17)));
    return qint32(d);
}

namespace {

// The engine's JSON reader drops a U+FEFF at the start of a string, taking it for
// a byte order mark; written as an escape it is kept.
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char EscapedMark[] = "\\ufeff";

} // namespace

QJsonObject ParseDocument(const QByteArray& bytes, const QString& file, const QString& format)
{
    // A mark before the document is a signature, not part of any text; one in a
    // string is a character. Outside strings JSON has no place for it, so the
    // escape makes no valid document of an invalid one.
    QByteArray text = bytes.startsWith(ByteOrderMark) ? bytes.mid(3) : bytes;
    // After a leading mark is dropped, every other mark is replaced by its escape; the mark can
    // only stand in a string in valid JSON.
    text.replace(ByteOrderMark, EscapedMark);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset counts bytes. For an error at offset 10 in text whose only newline is at byte
        // 1, the line is 2 and the column 10 - 2 + 1 = 9.
        const QByteArray before = text.left(error.offset);
        const qsizetype line = before.count('\n') + 1;
        const qsizetype column = error.offset - (before.lastIndexOf('\n') + 1) + 1;
        throw Failure(QStringLiteral("%1 is not valid JSON: %2 at line %3, column %4.")
                          .arg(file, error.errorString())
                          .arg(line)
                          .arg(column));
    }
    const QJsonObject object = document.object();
    // object() of a non-object document is empty, so its format never matches.
    if (!document.isObject() || object.value(QStringLiteral("format")).toString() != format)
        throw Failure(
            QStringLiteral("%1 is no %2 file: it must be a JSON object with \"format\": \"%2\".").arg(file, format));
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (version.toDouble() != 1)
        throw Failure(
            QStringLiteral("%1 has the version %2; this program reads version 1.")
                .arg(file, version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("(none)")));
    if (!object.value(QStringLiteral("templates")).isArray())
        throw Failure(QStringLiteral("%1 has no list of templates (\"templates\": [...]).").arg(file));
    return object;
}

// Compact output puts the object on one line, so each entry fills one line of the export.
QByteArray Line(const QJsonObject& object)
{
    // In the writer's UTF-8 these three bytes can only be the character U+FEFF.
    return QJsonDocument(object).toJson(QJsonDocument::Compact).replace(ByteOrderMark, EscapedMark);
}

// The index counts from 0 and the message from 1: index 2 gives "entry 3 of export.json".
QString Where(qint64 index, const QString& file) { return QStringLiteral("entry %1 of %2").arg(index + 1).arg(file); }

Entry TakeEntry(const QJsonValue& value, qint64 index, const QString& file)
{
    Entry e;
    e.where = Where(index, file);
    if (!value.isObject())
        throw Failure(QStringLiteral("%1: it is not an object {\"number\": ..., ...}.").arg(e.where));
    e.object = value.toObject();
    // The number is read before the description, so an entry missing both is reported for its
    // number.
    e.number = TakeNumber(e.object, e.where);
    e.description = TakeText(e.object, QStringLiteral("description"), e.where);
    return e;
}

} // namespace templatejson
