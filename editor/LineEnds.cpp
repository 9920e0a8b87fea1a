/*
 * Rebuilds an edited text with the line ends of the text it started from. SplitLines cuts the
 * given text into lines and their breaks; WithGivenLineEnds cuts the edited text at paragraph
 * separators, matches the unchanged lines at the start and at the end, and copies their breaks
 * across, while MostUsedEnd picks the kind for every other break.
 */
#include "editor/LineEnds.h"

#include <array>
#include <vector>

namespace {

struct Line {
    QStringView text;
    QStringView end; // empty for the last line
};

// CR LF counts as one break, and a lone CR, LF or U+2029 as one each. The last line is always
// pushed, so "a\n" gives "a" and an empty last line, and the result is never empty.
std::vector<Line> SplitLines(QStringView text)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        qsizetype length = 0;
        if (c == u'\r')
            length = i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        else if (c == u'\n' || c == QChar::ParagraphSeparator)
            length = 1;
        if (length == 0)
            continue;
        lines.push_back({text.sliced(start, i - start), text.sliced(i, length)});
        i += length - 1;
        start = i + 1;
    }
    lines.push_back({text.sliced(start), {}});
    return lines;
}

QStringView MostUsedEnd(const std::vector<Line>& lines)
{
    // On a tie the earlier kind in this order wins, so a text with no breaks gives LF.
    static const std::array<QStringView, 4> kinds = {u"\n", u"\r\n", u"\r", u"\u2029"};
    std::array<int, 4> counts{};
    for (const Line& l : lines)
        for (size_t k = 0; k < kinds.size(); ++k)
            if (l.end == kinds[k])
                ++counts[k];
    size_t best = 0;
    for (size_t k = 1; k < kinds.size(); ++k)
        if (counts[k] > counts[best])
            best = k;
    return kinds[best];
}

} // namespace

QString WithGivenLineEnds(QStringView given, QStringView edited)
{
    const std::vector<Line> before = SplitLines(given);
    std::vector<QStringView> after;
    for (qsizetype start = 0;;) {
        const qsizetype end = edited.indexOf(QChar::ParagraphSeparator, start);
        after.push_back(edited.sliced(start, (end < 0 ? edited.size() : end) - start));
        if (end < 0)
            break;
        start = end + 1;
    }

    const size_t n = before.size(), m = after.size();
    size_t prefix = 0;
    while (prefix < n && prefix < m && before[prefix].text == after[prefix])
        ++prefix;
    // The suffix stops short of the prefix lines, so no line is matched twice.
    size_t suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && before[n - 1 - suffix].text == after[m - 1 - suffix])
        ++suffix;

    const QStringView usual = MostUsedEnd(before);
    QString result;
    // Room for a two-character break in place of each one-character separator.
    result.reserve(edited.size() + qsizetype(m));
    for (size_t i = 0; i < m; ++i) {
        result += after[i];
        if (i + 1 == m)
            break;
        // The break after line i: where the given text had this break (after an
        // unchanged line, or before one), it keeps its kind.
        QStringView end;
        if (i < prefix) {
            end = before[i].end;
        } else if (i + 1 >= m - suffix) {
            // k is the given line that ended just before the unchanged line i+1. Given "a\r\nb\nc"
            // edited to the lines a, X, b, c: prefix 1 and suffix 2, so the breaks are \r\n, \r\n
            // (k 0) and \n (k 1), giving "a\r\nX\r\nb\nc".
            const qsizetype k = qsizetype(i + n) - qsizetype(m);
            if (k >= 0)
                end = before[size_t(k)].end;
        }
        result += end.isEmpty() ? usual : end;
    }
    return result;
}
