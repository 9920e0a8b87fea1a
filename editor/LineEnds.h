#pragma once

#include <QString>
#include <QStringView>

// A plain-text box reads every line end (CR LF, CR, LF, the paragraph separator)
// as one break between its lines and knows no more about it. The text handed back
// after an edit keeps the line ends of the text the box was given: lines before
// and after the edited ones keep their own, new breaks take the kind the given
// text uses most, LF where it has none.
//
// edited is the box's raw text: its lines joined by the paragraph separator.
QString WithGivenLineEnds(QStringView given, QStringView edited);
