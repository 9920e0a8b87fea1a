/*
 * Writes the library as one JSON export and reads such exports back. Write streams a fixed header,
 * then one line per stored row with ",\n" between rows, then a closing "]}". WriteFile collects
 * that output into chunks of about a megabyte for a SafeFile, which is opened only when the first
 * bytes arrive, and commits it at the end. IsExport recognises an existing file as an export when
 * its first bytes equal the header. Read wraps the input in JsonSource, which judges the whole
 * document as it is constructed and then hands out templates one at a time.
 */
#include "transfer/JsonTransfer.h"

#include "store/Failure.h"
#include "store/Library.h"
#include "store/SafeFile.h"
#include "transfer/JsonEntryReader.h"
#include "transfer/TemplateJson.h"

#include <QFileInfo>

#include <optional>

namespace jsontransfer {

namespace {

// IsExport compares against this same function, so what is written and what is recognised stay in
// step.
QByteArray Header() { return QByteArray(R"({"format":")") + Format + R"(","version":1,"templates":[)"; }

// The templates of an export, judged whole when it is made and then taken one at a time.
class JsonSource final : public TemplateSource
{
public:
    JsonSource(std::unique_ptr<InputBytes> input, const QString& file)
        : mInput(std::move(input))
        , mFile(file)
        , mReader(mInput->Data(), mInput->Size(), file, QString::fromLatin1(Format),
                  [this](qint64 offset) { mInput->Release(offset); })
    {
        // A JsonSource exists only for a document that Judge accepted. The check validates each
        // entry's template text but keeps only its number.
        mReader.Judge([this](qint64 index, const QJsonValue& value) {
            // Index 0 restarts the list, so when "templates" is named twice, the numbers from the
            // earlier list are dropped.
            if (index == 0)
                mNumbers.clear();
            const templatejson::Entry entry = templatejson::TakeEntry(value, index, mFile);
            templatejson::TakeText(entry.object, QStringLiteral("template"), entry.where);
            mNumbers.push_back(entry.number);
        });
    }

    qint64 Count() const override { return mReader.Count(); }
    std::optional<qint32> Number(qint64 index) const override { return mNumbers[size_t(index)]; }
    QString Origin(qint64 index) const override { return templatejson::Where(index, mFile); }

    // The reader running out before the entries counted by Judge are all taken means the file
    // changed. mTaken numbers each entry for its messages.
    IncomingTemplate Next() override
    {
        const auto value = mReader.Next();
        if (!value)
            throw Failure(QStringLiteral("%1 changed while it was read.").arg(mFile));
        templatejson::Entry entry = templatejson::TakeEntry(*value, mTaken++, mFile);
        IncomingTemplate t;
        t.number = entry.number;
        t.description = std::move(entry.description);
        t.text = templatejson::TakeText(entry.object, QStringLiteral("template"), entry.where);
        t.origin = entry.where;
        return t;
    }

private:
    std::unique_ptr<InputBytes> mInput;
    QString mFile;
    JsonEntryReader mReader;
    std::vector<qint32> mNumbers;
    qint64 mTaken = 0;
};

} // namespace

void Write(Library& library, const Output& out, const ProgressReport& progress)
{
    qint64 total = 0, done = 0;
    // total starts at zero and is set by the second callback, which also writes the header. Each
    // progress report gives whatever total holds at that moment.
    library.ReadAll(
        [&](const StoredRow& row) {
            QJsonObject entry;
            entry.insert(QStringLiteral("number"), row.number);
            templatejson::PutText(entry, QStringLiteral("description"), row.description);
            templatejson::PutText(entry, QStringLiteral("template"), row.text);
            // Each line ends when the next begins: the last one has no comma.
            out((done++ == 0 ? QByteArray() : QByteArray(",\n")) + templatejson::Line(entry));
            if (progress)
                progress(done, total);
        },
        [&](qint64 rows) {
            total = rows;
            out(Header() + '\n');
        });
    // With no rows, the closing directly follows the header's '[' line. With rows, it ends the
    // last row's line.
    out(done > 0 ? "\n]}\n" : "]}\n");
}

void WriteFile(Library& library, const QString& target, const ProgressReport& progress)
{
    // Written as the library is read; the target is looked at only once the library is open and being read.
    std::optional<SafeFile> out;
    // Refuses a folder, a target that SafeFile rejects, or an existing file that does not start
    // with the export header. This happens before anything is opened for writing.
    const auto begin = [&] {
        const QString refused = QStringLiteral("Will not export to %1: ").arg(target);
        const QFileInfo info(target);
        if (info.isDir() && !info.isSymLink())
            throw Failure(refused + QStringLiteral("it is a folder (a folder export writes into a folder)."));
        SafeFile::CheckTarget(target, refused);
        if (QFileInfo::exists(target) && !IsExport(target, refused))
            throw Failure(refused + QStringLiteral("a file is already there that is no earlier export."));
        // What an export that was killed left beside this file.
        SafeFile::RemoveLeftovers(info.path(), target);
        // As private as the library: a library only its owner may read gives such exports.
        out.emplace(target, SafeFile::PermissionsOf(library.Location()),
                    QStringLiteral("Cannot export to %1: ").arg(target));
    };
    QByteArray pending;
    constexpr qsizetype Chunk = 1024 * 1024;
    Write(
        library,
        [&](QByteArrayView bytes) {
            if (!out)
                begin();
            pending += bytes;
            // Bytes are passed on once the buffer reaches 1 MiB, so neither one small write per
            // row nor the whole export is held.
            if (pending.size() >= Chunk) {
                out->Write(pending);
                pending.clear();
            }
        },
        progress);
    // Write always sends its closing bytes through the callback, so out has been opened by now.
    // The remaining buffer is written before Commit.
    out->Write(pending);
    out->Commit();
}

bool IsExport(const QString& path, const QString& cannot)
{
    // At most the header's length is read, so a shorter file or a different start means the file
    // is no export.
    const auto start = SafeFile::ReadExisting(path, cannot, Header().size());
    return start && *start == Header();
}

std::unique_ptr<TemplateSource> Read(std::unique_ptr<InputBytes> input, const QString& file)
{
    return std::make_unique<JsonSource>(std::move(input), file);
}

std::unique_ptr<TemplateSource> ReadFile(const QString& path)
{
    QString why;
    auto input = InputBytes::File(path, &why);
    if (!input)
        throw Failure(QStringLiteral("%1 cannot be read: %2.").arg(path, why));
    return Read(std::move(input), path);
}

} // namespace jsontransfer
