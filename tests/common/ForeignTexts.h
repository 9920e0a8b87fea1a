#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

// Texts as other tools store them in a library: line ends of every kind, bytes
// that are no UTF-8, blobs, apostrophes without the marker, very long lines.
// Adds the columns "literal" (the value as an SQL literal) and "plain" (its
// stored bytes with apostrophe markers read as apostrophes), one row a text.
inline void AddForeignTextRows()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("CR LF") << "'<p>a</p>' || char(13, 10) || '<p>b</p>'" << QByteArray("<p>a</p>\r\n<p>b</p>");
    QTest::newRow("lone CR") << "'a' || char(13) || 'b'" << QByteArray("a\rb");
    QTest::newRow("mixed line ends") << "'a' || char(13, 10) || 'b' || char(10) || 'c' || char(13)"
                                     << QByteArray("a\r\nb\nc\r");
    QTest::newRow("trailing CR LF") << "'end' || char(13, 10)" << QByteArray("end\r\n");
    QTest::newRow("U+2028") << "'a' || char(8232) || 'b'"
                            << QByteArray("a\xE2\x80\xA8"
                                          "b");
    QTest::newRow("U+2029") << "'a' || char(8233) || 'b'"
                            << QByteArray("a\xE2\x80\xA9"
                                          "b");
    QTest::newRow("no-break space") << "'a' || char(160) || 'b'"
                                    << QByteArray("a\xC2\xA0"
                                                  "b");
    QTest::newRow("invalid UTF-8 as text")
        << "CAST(X'3C623EFF80E23C2F623E' AS TEXT)" << QByteArray("<b>\xFF\x80\xE2</b>");
    QTest::newRow("blob") << "X'3C623E00FF3C2F623E'" << QByteArray("<b>\0\xFF</b>", 9);
    QTest::newRow("NUL inside text") << "CAST(X'610062' AS TEXT)" << QByteArray("a\0b", 3);
    QTest::newRow("apostrophe without marker") << "'Bob''s page'" << QByteArray("Bob's page");
    QTest::newRow("marker") << "'Bob%.#.%s page'" << QByteArray("Bob's page");
    QTest::newRow("byte order mark") << "CAST(X'EFBBBF6869' AS TEXT)" << QByteArray("\xEF\xBB\xBFhi");
    QTest::newRow("trailing blanks and tab") << "'  a' || char(9) || '  '" << QByteArray("  a\t  ");
    QTest::newRow("40,000 characters on one line")
        << "replace(printf('%.40000c', 'x'), 'x', 'ab')" << QByteArray(80000, 'a').replace("aa", "ab");
}
