/*
 * Keeps a bounded, newest-last list of undoable steps, builds a SHA-256 digest of a stored row,
 * and words a step for a message. Push is the only way steps enter. Digest and Describe are static
 * and read only their argument.
 */
#include "store/UndoStack.h"

#include "store/Quotes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

namespace {

void AddText(QCryptographicHash& hash, const StoredText& text)
{
    // The kind and byte count go before the bytes so that different rows cannot hash alike. For
    // example, description "ab" with text "c" hashes "t2:ab" then "t1:c", while "a" with "bc"
    // hashes "t1:a" then "t2:bc".
    hash.addData(QByteArray(text.blob ? "b" : "t") + QByteArray::number(text.bytes.size()) + ':');
    hash.addData(text.bytes);
}

} // namespace

void UndoStack::Push(Step step)
{
    // A step without entries is dropped, so every kept step has at least one entry for Describe
    // and Last.
    if (step.entries.empty())
        return;
    // The oldest step is removed before the new one is added, so Count never exceeds Kept.
    if (mSteps.size() >= Kept)
        mSteps.erase(mSteps.begin());
    mSteps.push_back(std::move(step));
}

std::array<char, 32> UndoStack::Digest(const StoredRow& row)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The newline ends the number, so its digits cannot run into the "b" or "t" prefix of the
    // description.
    hash.addData(QByteArray::number(row.number) + '\n');
    AddText(hash, row.description);
    AddText(hash, row.text);
    const QByteArray result = hash.result();
    std::array<char, 32> digest{};
    // SHA-256 yields 32 bytes, which fill the array. A shorter result would leave the rest zero.
    std::memcpy(digest.data(), result.constData(), std::min<size_t>(digest.size(), size_t(result.size())));
    return digest;
}

QString UndoStack::Describe(const Step& step)
{
    // The single-write wording needs one entry and either an empty what or a non-null description.
    // A one-template import with a null description reads "the import of 1 template".
    if (step.entries.size() == 1 && (step.what.isEmpty() || !step.description.isNull())) {
        const Entry& e = step.entries.front();
        QString what = step.what;
        if (what.isEmpty())
            what = e.was == Entry::Was::Added  ? QStringLiteral("add")
                : e.was == Entry::Was::Changed ? QStringLiteral("change")
                                               : QStringLiteral("delete");
        return QStringLiteral("the %1 of template number %2 (%3)")
            .arg(what)
            .arg(e.number)
            .arg(Quoted(DecodeStoredText(step.description)));
    }
    // One entry gives "1 template" and forty give "40 templates".
    const QString templates =
        QStringLiteral("%1 template%2").arg(step.entries.size()).arg(step.entries.size() == 1 ? "" : "s");
    if (step.what.isEmpty())
        return QStringLiteral("the writes to %1").arg(templates);
    return QStringLiteral("the %1 of %2").arg(step.what, templates);
}
