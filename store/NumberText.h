#pragma once

#include <QStringView>
#include <optional>

// The one conversion of typed number text. The editor's verdict and the store
// both use it, so what the dialog accepts is exactly what the store can write.
// "." is the decimal point whatever the user's locale.

// The value of a number text: optional blanks and sign, digits with at most one
// decimal point (at least one digit), an optional exponent. Empty when it is none.
std::optional<double> NumberValue(QStringView text);

// The number as a 32-bit whole number: "012", "12." and "12.0" are 12.
// Empty for a fraction, a value out of range, or a text that is no number.
std::optional<qint32> WholeNumber(QStringView text);
