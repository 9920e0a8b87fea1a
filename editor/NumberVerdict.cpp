#include "NumberVerdict.h"

#include "CTemplates.h"
#include "NumberText.h"
#include "OleColor.h"

#include <unordered_set>

NumberVerdict JudgeNumber(QStringView text, const CTemplates* templates, QStringView startingNumberText)
{
    if (text.isEmpty())
        return NumberVerdict::Missing;
    const auto value = NumberValue(text);
    if (!value)
        return NumberVerdict::NotANumber;
    // The template being revised may keep its number however it is written (07, 7.0).
    const auto own = NumberValue(startingNumberText);
    if (own && *own == *value)
        return NumberVerdict::Acceptable;
    if (templates) {
        for (const auto& record : *templates)
            if (double(record->Number()) == *value)
                return NumberVerdict::Taken;
    }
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
    return QStringLiteral("(must be unique)");
}

std::uint32_t VerdictColor(NumberVerdict verdict)
{
    return verdict == NumberVerdict::Acceptable ? ui::SysButtonText : ui::ColorRed;
}

qint32 SmallestFreeNumber(const CTemplates& templates)
{
    std::unordered_set<qint32> used;
    for (const auto& record : templates)
        if (record->Number() > 0)
            used.insert(record->Number());
    // At most Count() numbers are used, so a free one is found within Count() + 1 steps.
    qint32 n = 1;
    while (used.count(n))
        ++n;
    return n;
}
