#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// The rows of a list in the generic order of their descriptions, as the list
// sorts them: texts that read as numbers first, by value; then texts without
// regard to case (folded code unit by code unit), equal ones by their exact
// text; rows that compare equal keep their order. ascii appends a row's text
// as ASCII bytes where it is ASCII and says whether it was (a sort of many
// rows then makes no text per row); text gives it as text.
std::vector<int> DescriptionOrder(int rows, const std::function<bool(int, std::string&)>& ascii,
                                  const std::function<QString(int)>& text);

// Whether text reads as a finite number (blanks around it allowed): such a
// text sorts by its value, before every other text.
std::optional<double> GenericNumber(const QString& text);

} // namespace ui
