#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

// An export document (the JSON export, a folder export's index) read without
// holding it parsed: the document is walked with a small scanner of its own
// (strings, escapes, nesting) that hands the JSON reader one value at a time,
// so any layout reads, however the lines are broken. Judge goes through all of
// it once: a document that is not valid JSON is refused with the JSON reader's
// own message, line and column, as if it had read the whole; then the format
// is checked, and then what each entry holds. Next then gives the entries of
// the "templates" list again, one at a time.
class JsonEntryReader
{
public:
    // Called with each entry of the list while the document is judged, in
    // order; index 0 begins the list anew (a document that names "templates"
    // twice has the last list). A Failure thrown here refuses the document,
    // but only once all of it is known to be valid JSON of the format.
    using EntryCheck = std::function<void(qint64 index, const QJsonValue& entry)>;
    // Told that the bytes before this offset are not needed again until Next.
    using Release = std::function<void(qint64 offset)>;

    // data: the whole document, which must stay where it is while this lives.
    // It is changed only while a refusal is worked out, and put back after.
    // file names the document in messages; format is its "format".
    JsonEntryReader(char* data, qint64 size, QString file, QString format, Release release = {});

    void Judge(const EntryCheck& check);
    // How many entries the list has (after Judge).
    qint64 Count() const { return mCount; }
    // The next entry of the list, from the first on; none after the last.
    // Fails when the document no longer reads as it did when judged.
    std::optional<QJsonValue> Next();

private:
    qint64 SkipSpace(qint64 at) const;
    qint64 StringEnd(qint64 at) const;
    qint64 ValueEnd(qint64 at) const;
    // The value between from and to, read by the JSON reader; none when it is no valid JSON.
    std::optional<QJsonValue> Parse(qint64 from, qint64 to) const;
    // A list's values from its '[' at at; gives the offset past its ']'.
    qint64 List(qint64 at, bool entries, const EntryCheck& check, std::optional<QString>& entryFailure);
    // Refuses the document with the JSON reader's message for its first error.
    [[noreturn]] void Refuse();
    // The JSON reader's line and column for an offset of data.
    QString Place(qint64 offset) const;
    void Drop(qint64 offset);

    char* mData;
    qint64 mSize;
    qint64 mStart = 0; // past a byte order mark at the start
    QString mFile;
    QString mFormat;
    Release mRelease;
    // Where a refusal may leave out valid entries (from, to): the JSON reader
    // is shown the document without them and finds the error just as it would in the whole.
    qint64 mSkipFrom = -1, mSkipTo = -1;
    std::vector<std::pair<qint64, qint64>> mListInsides; // of the lists at the top
    qint64 mList = -1; // the '[' of the templates list
    qint64 mCount = 0;
    qint64 mNext = -1;
    // The document as the JSON reader read it whole, where the scanner alone could not judge it.
    std::optional<QJsonArray> mWhole;
    qint64 mWholeNext = 0;
};
