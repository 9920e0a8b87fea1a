#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

class CTemplates;

// What the editor says about the text in its number box, tested in this order.
enum class NumberVerdict { Missing, NotANumber, Taken, Acceptable };

// The verdict on a number text. A value equal to the revised template's own
// starting number is never taken; in add mode startingNumberText is empty.
// A missing collection counts as an empty one.
NumberVerdict JudgeNumber(QStringView text, const CTemplates* templates, QStringView startingNumberText);

QString VerdictText(NumberVerdict verdict);
// Red for a complaint, the button-text system colour for an acceptable number.
std::uint32_t VerdictColor(NumberVerdict verdict);

// The smallest number from 1 up that no template of the collection has.
qint32 SmallestFreeNumber(const CTemplates& templates);
