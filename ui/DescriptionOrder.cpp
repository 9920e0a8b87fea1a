#include "ui/DescriptionOrder.h"

#include "store/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {

std::optional<double> GenericNumber(const QString& text) { return NumberValue(text, NumberReading::Listed); }

namespace {

// A row's text folded, as UTF-8: its first 48 bytes (most descriptions whole)
// held in the key, where nearly every comparison ends, the rest in one buffer
// that all rows share. Without surrogate pairs, UTF-8's byte order is the
// order of the UTF-16 code units.
struct TextKey {
    static constexpr size_t Words = 6;
    quint64 prefix[Words] = {};
    quint32 row = 0;
    bool simple = true; // no surrogate pairs: the folded text compares code unit by code unit
    bool ascii = false; // the text is ASCII, and its exact order is that of its bytes
};

constexpr size_t PrefixBytes = sizeof(TextKey::prefix);

bool StartsLikeANumber(const std::string& text)
{
    for (const char c : text) {
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            continue;
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }
    return false;
}

int CompareBytes(const char* a, size_t na, const char* b, size_t nb)
{
    const int c = std::memcmp(a, b, std::min(na, nb));
    return c != 0 ? c : (na < nb ? -1 : na > nb ? 1 : 0);
}

class Order
{
public:
    Order(const std::function<bool(int, std::string&)>& ascii, const std::function<QString(int)>& text)
        : mAscii(ascii)
        , mText(text)
    {
    }

    std::vector<int> Of(int rows)
    {
        mOffset.resize(size_t(rows));
        mLength.resize(size_t(rows));
        mExactOffset.resize(size_t(rows));
        std::vector<std::pair<double, int>> numbers;
        std::vector<TextKey> texts;
        texts.reserve(size_t(rows));
        std::string bytes;
        for (int r = 0; r < rows; ++r) {
            TextKey key;
            key.row = quint32(r);
            const size_t offset = mFolded.size();
            bytes.clear();
            if (mAscii(r, bytes)) {
                key.ascii = true;
                if (StartsLikeANumber(bytes))
                    if (const auto value = GenericNumber(QString::fromLatin1(bytes))) {
                        numbers.emplace_back(*value, r);
                        continue;
                    }
                mFolded.resize(offset + bytes.size());
                char* out = mFolded.data() + offset;
                for (const char c : bytes)
                    *out++ = c >= 'A' && c <= 'Z' ? char(c + 32) : c;
                // The exact text too, for texts equal but for case.
                mExactOffset[size_t(r)] = quint32(mExact.size());
                mExact += bytes;
            } else {
                const QString t = mText(r);
                if (const auto value = GenericNumber(t)) {
                    numbers.emplace_back(*value, r);
                    continue;
                }
                for (const QChar c : t) {
                    const char16_t u = c.unicode();
                    key.simple = key.simple && !QChar::isSurrogate(u);
                    Put(u < 0x80 ? char16_t(u >= u'A' && u <= u'Z' ? u + 32 : u)
                                 : char16_t(QChar::toCaseFolded(char32_t(u))));
                }
            }
            mOffset[size_t(r)] = quint32(offset);
            mLength[size_t(r)] = quint32(mFolded.size() - offset);
            unsigned char prefix[PrefixBytes] = {};
            std::memcpy(prefix, mFolded.data() + offset, std::min<size_t>(PrefixBytes, mFolded.size() - offset));
            for (size_t w = 0; w < TextKey::Words; ++w)
                for (size_t i = 0; i < 8; ++i)
                    key.prefix[w] = (key.prefix[w] << 8) | prefix[w * 8 + i];
            texts.push_back(key);
        }
        // Numbers first, by value; equal ones keep their order.
        std::sort(numbers.begin(), numbers.end());
        std::sort(texts.begin(), texts.end(), [this](const TextKey& a, const TextKey& b) { return Less(a, b); });
        std::vector<int> order;
        order.reserve(size_t(rows));
        for (const auto& n : numbers)
            order.push_back(n.second);
        for (const TextKey& t : texts)
            order.push_back(int(t.row));
        return order;
    }

private:
    // A code unit of a text without surrogate pairs, as UTF-8.
    void Put(char16_t u)
    {
        if (u < 0x80) {
            mFolded.push_back(char(u));
        } else if (u < 0x800) {
            mFolded.push_back(char(0xC0 | (u >> 6)));
            mFolded.push_back(char(0x80 | (u & 0x3F)));
        } else {
            mFolded.push_back(char(0xE0 | (u >> 12)));
            mFolded.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            mFolded.push_back(char(0x80 | (u & 0x3F)));
        }
    }

    bool Less(const TextKey& a, const TextKey& b)
    {
        if (a.simple && b.simple) {
            for (size_t w = 0; w < TextKey::Words; ++w)
                if (a.prefix[w] != b.prefix[w])
                    return a.prefix[w] < b.prefix[w];
            const int folded = CompareBytes(mFolded.data() + mOffset[a.row], mLength[a.row],
                                            mFolded.data() + mOffset[b.row], mLength[b.row]);
            if (folded != 0)
                return folded < 0;
        } else {
            const int folded = QString::compare(mText(int(a.row)), mText(int(b.row)), Qt::CaseInsensitive);
            if (folded != 0)
                return folded < 0;
        }
        // Texts equal but for case: the exact texts decide, then the rows' places.
        int exact = 0;
        if (a.ascii && b.ascii) {
            // Equal folded, so equally long.
            exact =
                std::memcmp(mExact.data() + mExactOffset[a.row], mExact.data() + mExactOffset[b.row], mLength[a.row]);
        } else {
            exact = QString::compare(mText(int(a.row)), mText(int(b.row)));
        }
        return exact != 0 ? exact < 0 : a.row < b.row;
    }

    const std::function<bool(int, std::string&)>& mAscii;
    const std::function<QString(int)>& mText;
    std::string mFolded;
    std::vector<quint32> mOffset, mLength;
    std::string mExact; // the ASCII texts as they are
    std::vector<quint32> mExactOffset;
};

} // namespace

std::vector<int> DescriptionOrder(int rows, const std::function<bool(int, std::string&)>& ascii,
                                  const std::function<QString(int)>& text)
{
    return Order(ascii, text).Of(std::max(0, rows));
}

} // namespace ui
