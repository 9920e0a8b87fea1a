#include "transfer/JsonEntryReader.h"

#include "store/Failure.h"
#include "transfer/TemplateJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

namespace {

// The JSON reader drops a U+FEFF at the start of a string, taking it for a
// byte order mark; written as an escape it is kept (as ParseDocument does).
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char EscapedMark[] = "\\ufeff";

// Blanks as the JSON reader takes them between values: no others.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What ends a value that is no string, list or object (a number, true, false, null).
bool EndsWord(char c)
{
    return IsSpace(c) || c == ',' || c == ']' || c == '}' || c == ':' || c == '[' || c == '{' || c == '"';
}

// The scanner found the document invalid where the JSON reader does not.
struct WholeNeeded {
};

} // namespace

JsonEntryReader::JsonEntryReader(char* data, qint64 size, QString file, QString format, Release release)
    : mData(data)
    , mSize(size)
    , mFile(std::move(file))
    , mFormat(std::move(format))
    , mRelease(std::move(release))
{
    // A mark before the document is a signature, not part of it.
    if (mSize >= 3 && std::memcmp(mData, ByteOrderMark, 3) == 0)
        mStart = 3;
}

qint64 JsonEntryReader::SkipSpace(qint64 at) const
{
    while (at < mSize && IsSpace(mData[at]))
        ++at;
    return at;
}

qint64 JsonEntryReader::StringEnd(qint64 at) const
{
    // A quote ends the string unless an odd number of backslashes stands before it.
    for (qint64 from = at + 1;;) {
        const void* found = std::memchr(mData + from, '"', size_t(mSize - from));
        if (!found)
            return -1;
        const qint64 quote = static_cast<const char*>(found) - mData;
        qint64 backslashes = 0;
        while (quote - 1 - backslashes > at && mData[quote - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return quote + 1;
        from = quote + 1;
    }
}

qint64 JsonEntryReader::ValueEnd(qint64 at) const
{
    const char first = mData[at];
    if (first == '"')
        return StringEnd(at);
    if (first == '{' || first == '[') {
        // Nesting counted, strings skipped whole; whether the brackets pair up the JSON reader judges.
        qint64 depth = 0;
        for (qint64 i = at; i < mSize;) {
            const char c = mData[i];
            if (c == '"') {
                i = StringEnd(i);
                if (i < 0)
                    return -1;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return -1;
    }
    qint64 i = at;
    while (i < mSize && !EndsWord(mData[i]))
        ++i;
    return i;
}

std::optional<QJsonValue> JsonEntryReader::Parse(qint64 from, qint64 to) const
{
    if (to <= from)
        return std::nullopt;
    // In a list, so that any value reads.
    QByteArray wrapped;
    wrapped.reserve(to - from + 2);
    wrapped += '[';
    wrapped.append(mData + from, to - from);
    wrapped += ']';
    if (wrapped.contains(ByteOrderMark))
        wrapped.replace(ByteOrderMark, EscapedMark);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

void JsonEntryReader::Drop(qint64 offset)
{
    if (mRelease)
        mRelease(offset);
}

qint64 JsonEntryReader::List(qint64 at, bool entries, const EntryCheck& check, std::optional<QString>& entryFailure)
{
    const qint64 open = at;
    qint64 i = SkipSpace(at + 1);
    if (i < mSize && mData[i] == ']') {
        mListInsides.emplace_back(open + 1, i);
        if (entries)
            mCount = 0;
        return i + 1;
    }
    for (qint64 index = 0;; ++index) {
        if (i >= mSize)
            Refuse();
        const qint64 end = ValueEnd(i);
        const auto value = end < 0 ? std::nullopt : Parse(i, end);
        if (!value)
            Refuse();
        if (entries && !entryFailure) {
            try {
                check(index, *value);
            } catch (const Failure& f) {
                entryFailure = f.Message();
            }
        }
        // Should the document fail further on, the entries before this one are left out of what the JSON reader is shown.
        mSkipFrom = open + 1;
        mSkipTo = i;
        Drop(end);
        i = SkipSpace(end);
        if (i < mSize && mData[i] == ',') {
            i = SkipSpace(i + 1);
            if (i < mSize && mData[i] == ']')
                Refuse();
            continue;
        }
        if (i < mSize && mData[i] == ']') {
            mListInsides.emplace_back(open + 1, i);
            if (entries)
                mCount = index + 1;
            return i + 1;
        }
        Refuse();
    }
}

void JsonEntryReader::Judge(const EntryCheck& check)
{
    mList = -1;
    mCount = 0;
    mListInsides.clear();
    mSkipFrom = mSkipTo = -1;
    mWhole.reset();
    std::optional<QString> entryFailure;
    try {
        qint64 i = SkipSpace(mStart);
        if (i < mSize && mData[i] == '{') {
            i = SkipSpace(i + 1);
            if (i < mSize && mData[i] == '}') {
                ++i;
            } else {
                for (;;) {
                    if (i >= mSize || mData[i] != '"')
                        Refuse();
                    const qint64 keyEnd = StringEnd(i);
                    const auto key = keyEnd < 0 ? std::nullopt : Parse(i, keyEnd);
                    if (!key)
                        Refuse();
                    i = SkipSpace(keyEnd);
                    if (i >= mSize || mData[i] != ':')
                        Refuse();
                    i = SkipSpace(i + 1);
                    if (i >= mSize)
                        Refuse();
                    // A name given twice has its last value, as the JSON reader has it.
                    const bool templates = key->toString() == QLatin1String("templates");
                    if (mData[i] == '[') {
                        const qint64 open = i;
                        std::optional<QString> failure;
                        i = List(i, templates, check, failure);
                        if (templates) {
                            mList = open;
                            entryFailure = failure;
                        }
                    } else {
                        const qint64 end = ValueEnd(i);
                        if (end < 0 || !Parse(i, end))
                            Refuse();
                        if (templates) {
                            mList = -1;
                            mCount = 0;
                            entryFailure.reset();
                        }
                        i = end;
                    }
                    i = SkipSpace(i);
                    if (i < mSize && mData[i] == ',') {
                        i = SkipSpace(i + 1);
                        continue;
                    }
                    if (i < mSize && mData[i] == '}') {
                        ++i;
                        break;
                    }
                    Refuse();
                }
            }
        } else if (i < mSize && mData[i] == '[') {
            std::optional<QString> unused;
            i = List(i, false, check, unused);
        } else {
            Refuse();
        }
        if (SkipSpace(i) != mSize)
            Refuse();
    } catch (const WholeNeeded&) {
        // Read whole as before; only a document the scanner misjudges comes here.
        const QJsonObject document = templatejson::ParseDocument(QByteArray::fromRawData(mData, mSize), mFile, mFormat);
        mWhole = document.value(QStringLiteral("templates")).toArray();
        mCount = mWhole->size();
        mWholeNext = 0;
        for (qint64 index = 0; index < mCount; ++index)
            check(index, mWhole->at(index));
        return;
    }

    // The format, the version and the list, judged on the document without the lists' entries.
    QByteArray outline;
    qint64 from = 0;
    for (const auto& [inside, end] : mListInsides) {
        outline.append(mData + from, inside - from);
        from = end;
    }
    outline.append(mData + from, mSize - from);
    templatejson::ParseDocument(outline, mFile, mFormat);
    if (entryFailure)
        throw Failure(*entryFailure);
    mNext = mList >= 0 ? mList + 1 : -1;
}

std::optional<QJsonValue> JsonEntryReader::Next()
{
    if (mWhole) {
        if (mWholeNext < mWhole->size())
            return mWhole->at(mWholeNext++);
        return std::nullopt;
    }
    if (mNext < 0)
        return std::nullopt;
    const auto changed = [this] { return Failure(QStringLiteral("%1 changed while it was read.").arg(mFile)); };
    qint64 i = SkipSpace(mNext);
    if (i >= mSize)
        throw changed();
    if (mData[i] == ']') {
        mNext = -1;
        return std::nullopt;
    }
    const qint64 end = ValueEnd(i);
    auto value = end < 0 ? std::nullopt : Parse(i, end);
    if (!value)
        throw changed();
    i = SkipSpace(end);
    if (i < mSize && mData[i] == ',')
        ++i;
    mNext = i;
    Drop(end);
    return value;
}

void JsonEntryReader::Refuse()
{
    // The JSON reader is shown the document without the valid entries that
    // may be left out: what comes before them is moved up to what follows, in
    // place, so that nothing is copied but that beginning.
    const bool skip = mSkipFrom >= 0 && mSkipTo > mSkipFrom;
    const qint64 kept = skip ? mSkipFrom - mStart : 0;
    const qint64 begin = skip ? mSkipTo - kept : mStart;
    QByteArray covered;
    if (skip) {
        covered = QByteArray(mData + begin, kept);
        std::memmove(mData + begin, mData + mStart, size_t(kept));
    }
    QJsonParseError error{};
    QJsonDocument::fromJson(QByteArray::fromRawData(mData + begin, mSize - begin), &error);
    if (skip)
        std::memcpy(mData + begin, covered.constData(), size_t(kept));
    if (error.error == QJsonParseError::NoError)
        throw WholeNeeded();
    const qint64 offset = error.offset;
    const qint64 at = skip && offset >= kept ? mSkipTo + (offset - kept) : mStart + offset;
    throw Failure(QStringLiteral("%1 is not valid JSON: %2 at %3.").arg(mFile, error.errorString(), Place(at)));
}

QString JsonEntryReader::Place(qint64 offset) const
{
    // As if counted in the document the JSON reader reads whole, where every
    // byte order mark inside is written as an escape of six characters.
    qint64 line = 1, lineStart = mStart;
    for (qint64 i = mStart; i < offset;) {
        const void* found = std::memchr(mData + i, '\n', size_t(offset - i));
        if (!found)
            break;
        ++line;
        i = lineStart = static_cast<const char*>(found) - mData + 1;
    }
    qint64 marks = 0;
    for (qint64 i = lineStart; i + 3 <= offset;) {
        if (std::memcmp(mData + i, ByteOrderMark, 3) == 0) {
            ++marks;
            i += 3;
        } else {
            ++i;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(offset - lineStart + 3 * marks + 1);
}
