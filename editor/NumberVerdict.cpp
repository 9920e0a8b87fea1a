/*
 * Judges the number box's text against a template collection, turns the verdict into the label's
 * text and colour, and finds the smallest positive number no template uses, which the editor
 * proposes for a new template.
 */
#include "editor/NumberVerdict.h"

#include "store/CTemplates.h"
#include "store/NumberText.h"
#include "ui/OleColor.h"

#include <algorithm>
#include <cmath>
#include <vector>

NumberVerdict JudgeNumber(QStringView text, const CTemplates* templates, QStringView startingNumberText)
{
    if (text.isEmpty())
        return NumberVerdict::Missing;
    const auto value = NumberValue(text);
    if (!value)
        return NumberVerdict::NotANumber;
    // The template being revised may keep its number however it is written (07, 7.0).
    const auto own = NumberValue(startingNumberText);
    // Compared as values, so the revised template may keep its number however it is written.
    if (own && *own == *value)
        return NumberVerdict::Acceptable;
    // Only a whole 32-bit value can equal a template's number.
    if (templates && *value == std::trunc(*value) && *value >= -2147483648.0 && *value <= 2147483647.0
        && templates->HasNumber(qint32(*value)))
        return NumberVerdict::Taken;
    // Values no template can hold, such as 7.5 or 3e10, end here too: the range test above skips
    // them and keeps the qint32 conversion in range.
    return NumberVerdict::Acceptable;
}

QString VerdictText(NumberVerdict verdict)
{
    switch (verdict) {
    case NumberVerdict::Missing: return QStringLiteral("You must enter a number.");
    case NumberVerdict::NotANumber: return QStringLiteral("You must use a number in this box.");
    case NumberVerdict::Taken:
        return QStringLiteral("This number is assigned to another template.  ")
            + QStringLiteral("Please choose another.");
    case NumberVerdict::Acceptable: break;
    }
    // Acceptable shows the caption the label starts with.
    return QStringLiteral("(must be unique)");
}

std::uint32_t VerdictColor(NumberVerdict verdict)
{
    return verdict == NumberVerdict::Acceptable ? ui::SysButtonText : ui::ColorRed;
}

// Positions run from 1 to Count; numbers of 0 or below are left out, since the answer starts at 1.
qint32 SmallestFreeNumber(const CTemplates& templates)
{
    std::vector<qint32> used;
    used.reserve(size_t(templates.Count()));
    for (int position = 1; position <= templates.Count(); ++position)
        if (const qint32 number = templates.NumberAt(position); number > 0)
            used.push_back(number);
    // A loaded library comes in number order already; then this costs one pass.
    if (!std::is_sorted(used.begin(), used.end()))
        std::sort(used.begin(), used.end());
    // n is the first candidate; repeats and numbers below n are passed over. For 1, 2, 2, 4, n
    // goes to 2, then 3, and the 4 stops the walk, returning 3.
    qint32 n = 1;
    for (const qint32 number : used) {
        if (number > n)
            break;
        if (number == n)
            ++n;
    }
    return n;
}
