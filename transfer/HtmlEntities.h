#pragma once

#include <QString>
#include <QStringView>

// Character references in a page's text as a browser reads them: the named
// ones of HTML 4 (&amp;, &eacute;, &euro;, ...) and &apos;, the numeric ones
// (&#233; &#xE9;). A name needs its semicolon, except the few a browser also
// takes without (&amp &lt &copy &eacute ...); a number may leave it out. A
// number that names no character (0, a surrogate, beyond U+10FFFF) gives
// U+FFFD, and 128 to 159 the windows-1252 characters pages mean by them.
// Anything else is left as it is ("&unknown;", "a & b").
QString DecodeEntities(QStringView text);
