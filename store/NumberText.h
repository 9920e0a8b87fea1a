#pragma once

#include <QStringView>
#include <optional>

// The one conversion of number text. The editor's verdict and the store both
// read typed numbers with it, so what the dialog accepts is exactly what the
// store can write; the list's generic sort reads its cells with it too. "." is
// the decimal point whatever the user's locale.

// Which texts a use takes for numbers.
enum class NumberReading {
    // A number the user types: at most 400 characters, signs "+" and "-".
    Typed,
    // A cell of the list's sort: any length, and the minus sign U+2212 is a sign too.
    Listed,
};

// The value of a number text: optional blanks and sign, digits with at most one
// decimal point (at least one digit), an optional exponent, optional blanks.
// Empty when it is none, or when its value is no finite double.
std::optional<double> NumberValue(QStringView text, NumberReading reading = NumberReading::Typed);

// The typed number as a 32-bit whole number: "012", "12." and "12.0" are 12.
// Empty for a fraction, a value out of range, or a text that is no number.
std::optional<qint32> WholeNumber(QStringView text);
