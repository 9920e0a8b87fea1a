// A page's title as its description: found as a browser finds it, read in the encoding the page declares,
// made one plain line; and which bytes are UTF-8, the line between a text and a blob.
#include "transfer/PageText.h"

#include <QTest>

// Three data-driven tests: the title as plain text, the declared encoding alongside the title read
// in it, and the UTF-8 judgement on its own.
class TestPageText : public QObject
{
    Q_OBJECT
private slots:
    void titleMadePlain_data();
    void titleMadePlain();
    void titleReadInItsEncoding_data();
    void titleReadInItsEncoding();
    void utf8Judged_data();
    void utf8Judged();
};

namespace {

// The byte order mark comes first, then each UTF-16 code unit of the QString in the chosen order;
// for example "A" (0x0041) becomes 41 00 little-endian and 00 41 big-endian.
QByteArray Utf16(const QString& text, bool little)
{
    QByteArray bytes = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

} // namespace

void TestPageText::titleMadePlain_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("title");

    QTest::newRow("a page") << QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                                          "<title>Spring offer</title></head><body><h1>Hi</h1></body></html>")
                            << "Spring offer";
    // Besides the five basic XML names, the table must also know names such as eacute, euro,
    // hellip, mdash and Omega.
    QTest::newRow("named references") << QByteArray("<title>Fish &amp; Chips &lt;3 &quot;x&quot; &apos;y&apos; "
                                                    "&eacute;t&eacute; &euro;5 &hellip;&mdash;&Omega;</title>")
                                      << QString::fromUtf8("Fish & Chips <3 \"x\" 'y' été €5 …—Ω");
    // Both x and X start hex; &#65&#66 works without semicolons and gives AB; &#x80; and &#150;
    // give € and –, as the HTML rules map 0x80 to 0x9F through windows-1252.
    QTest::newRow("numbered references") << QByteArray(
        "<title>&#233;&#xE9;&#XE9;&#x1F600; &#65&#66 &#x80;&#150;</title>")
                                         << QString::fromUtf8("ééé😀 AB €–");
    // Zero, a surrogate, a value above U+10FFFF and a number too long to fit each become one
    // U+FFFD.
    QTest::newRow("numbers that are no character")
        << QByteArray("<title>&#0; &#xD800; &#1114112; &#99999999999;</title>")
        << QString::fromUtf8("\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD");
    // A browser takes the old names without a semicolon, the others only with one.
    QTest::newRow("names without their semicolon")
        << QByteArray("<title>&copy 2024 &eacutet&eacute AT&T &hellip &unknown; &#; & &amp</title>")
        << QString::fromUtf8("© 2024 ét\xC3\xA9 AT&T &hellip &unknown; &#; & &");
    // Tags are removed but the text and spaces between them stay, giving single spaces between
    // words.
    QTest::newRow("tags dropped") << QByteArray("<title>Spring <b>offer</b> <span class=\"x\">now</span></title>")
                                  << "Spring offer now";
    // A < that is followed by a space or a digit starts no tag, so it stays text.
    QTest::newRow("a < that begins no tag") << QByteArray("<title>a < b, 1 <2</title>") << "a < b, 1 <2";
    // References are decoded after tags are removed, so the decoded <b> is text and not a tag.
    QTest::newRow("a reference to a tag stays text")
        << QByteArray("<title>&lt;b&gt;bold&lt;/b&gt;</title>") << "<b>bold</b>";
    // CR LF, tabs, &nbsp; and the control bytes \x01 and \x7F all fold into single spaces or
    // vanish, and the ends are trimmed.
    QTest::newRow("blanks folded") << QByteArray("<title>\r\n  Spring\t\toffer&nbsp;&nbsp;now \x01\x7F \n</title>")
                                   << "Spring offer now";
    // Tag names match in any case, attributes are skipped, and a blank before ">" in the end tag
    // is allowed.
    QTest::newRow("any case, attributes") << QByteArray("<HEAD><TITLE lang=en>Upper</TITLE ></HEAD>") << "Upper";
    QTest::newRow("after a comment") << QByteArray("<!-- <title>Old</title> --><title>New</title>") << "New";
    // The contents of script and style are raw text, so the titles written inside them are not
    // found.
    QTest::newRow("after a script and a style")
        << QByteArray("<script>document.write(\"<title>x</title>\");</script><style>/*<title>y</title>*/</style>"
                      "<title>Real</title>")
        << "Real";
    // <titles> is another element and is passed over.
    QTest::newRow("no other element") << QByteArray("<titles>no</titles><title>yes</title>") << "yes";
    QTest::newRow("the first title") << QByteArray("<title>One</title><svg><title>Two</title></svg>") << "One";
    QTest::newRow("a blank title") << QByteArray("<title> &nbsp; <br> </title>") << "";
    QTest::newRow("no title") << QByteArray("<p>hello</p>") << "";
    // Without </title> there is no title, not the rest of the page.
    QTest::newRow("a title that never ends") << QByteArray("<title>never ends<p>text</p>") << "";
    QTest::newRow("an empty page") << QByteArray() << "";
}

void TestPageText::titleMadePlain()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, title);
    QCOMPARE(pagetext::Title(page), title);
}

void TestPageText::titleReadInItsEncoding_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("title");

    // Umlaut, sharp s, dash and euro sign together make a sample that comes out wrong under any
    // other encoding.
    const QString german = QString::fromUtf8("Grüße – €");
    QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF<title>Gr\xC3\xBC\xC3\x9F"
                                                         "e \xE2\x80\x93 \xE2\x82\xAC</title>")
                                           << QByteArray("UTF-8") << german;
    QTest::newRow("UTF-16 little endian")
        << Utf16("<html><title>" + german + "</title>", true) << QByteArray("UTF-16LE") << german;
    QTest::newRow("UTF-16 big endian") << Utf16("<title>" + german + "</title>", false) << QByteArray("UTF-16BE")
                                       << german;
    // The byte order mark outranks the meta: the bytes are read as UTF-8, and é comes out.
    QTest::newRow("the mark before a meta")
        << QByteArray("\xEF\xBB\xBF<meta charset=windows-1252><title>\xC3\xA9</title>") << QByteArray("UTF-8")
        << QString::fromUtf8("é");
    // The declared Shift_JIS is reported under the codec name CP932.
    QTest::newRow("meta charset Shift_JIS")
        << QByteArray("<html><head><meta charset=\"Shift_JIS\"><title>\x93\xFA\x96\x7B\x8C\xEA\x81\x40\x83\x6A"
                      "\x83\x85\x81\x5B\x83\x58</title>")
        << QByteArray("CP932") << QString::fromUtf8("日本語　ニュース");
    // Read as windows-1252, \x96 becomes – and \x80 becomes €.
    QTest::newRow("http-equiv windows-1252")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                      "<title>Caf\xE9 menu \x96 \x80 5</title>")
        << QByteArray("windows-1252") << QString::fromUtf8("Café menu – € 5");
    // Upper-case names, single quotes and a quoted charset inside content are all accepted, and
    // the name comes back as KOI8-R.
    QTest::newRow("http-equiv, quoted charset, single quotes")
        << QByteArray("<META HTTP-EQUIV='content-type' CONTENT='text/html;charset=\"koi8-r\"'>"
                      "<title>\xF0\xD2\xC9\xD7\xC5\xD4</title>")
        << QByteArray("KOI8-R") << QString::fromUtf8("Привет");
    // A page declaring iso-8859-1 is read as windows-1252, so \x80 still becomes €.
    QTest::newRow("Latin-1 read as windows-1252")
        << QByteArray("<meta charset='iso-8859-1'><title>\x80 Caf\xE9</title>") << QByteArray("windows-1252")
        << QString::fromUtf8("€ Café");
    // A page whose meta can be read as ASCII is not UTF-16, so that declaration gives UTF-8.
    QTest::newRow("UTF-16 declared in a page read as ASCII")
        << QByteArray("<meta charset=utf-16><title>\xC3\xA9</title>") << QByteArray("UTF-8") << QString::fromUtf8("é");
    // An unknown name is skipped and the next meta decides.
    QTest::newRow("an unknown charset passed over")
        << QByteArray("<meta charset=\"no-such-encoding\"><meta charset=\"shift_jis\"><title>\x82\xA0</title>")
        << QByteArray("CP932") << QString::fromUtf8("あ");
    // Neither meta counts, so no encoding is reported and the valid UTF-8 title is read as UTF-8.
    QTest::newRow("a meta in a comment or after the body is none")
        << QByteArray("<!-- <meta charset=shift_jis> --><title>Caf\xC3\xA9</title><body><meta charset=koi8-r>")
        << QByteArray() << QString::fromUtf8("Café");
    QTest::newRow("undeclared UTF-8") << QByteArray("<title>Caf\xC3\xA9</title>") << QByteArray()
                                      << QString::fromUtf8("Café");
    // Nothing is reported as declared, yet bytes that are not valid UTF-8 are read as
    // windows-1252.
    QTest::newRow("undeclared, not UTF-8: windows-1252")
        << QByteArray("<title>Caf\xE9 \x93quoted\x94</title>") << QByteArray() << QString::fromUtf8("Café “quoted”");
    // A bad byte under a declared UTF-8 becomes U+FFFD; there is no fallback to another encoding.
    QTest::newRow("declared UTF-8 that is not") << QByteArray("<meta charset=utf-8><title>Caf\xE9</title>")
                                                << QByteArray("UTF-8") << QString::fromUtf8("Caf\xEF\xBF\xBD");
    // The first two bytes give あ, and the lone lead byte left at the end gives one U+FFFD.
    QTest::newRow("Shift_JIS with a broken character") << QByteArray("<meta charset=sjis><title>\x82\xA0\x82</title>")
                                                       << QByteArray("CP932") << QString::fromUtf8("あ\xEF\xBF\xBD");
}

void TestPageText::titleReadInItsEncoding()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, title);
    QCOMPARE(pagetext::DeclaredEncoding(page), encoding);
    QCOMPARE(pagetext::Title(page), title);
}

void TestPageText::utf8Judged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("ASCII") << QByteArray("<p>plain</p>") << true;
    QTest::newRow("two, three and four bytes") << QByteArray("\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    // The explicit length of 6 keeps the NUL and the byte after it; the mark and the NUL count as
    // UTF-8.
    QTest::newRow("byte order mark, NUL") << QByteArray("\xEF\xBB\xBF"
                                                        "a\0b",
                                                        6)
                                          << true;
    // F4 8F BF BF encodes U+10FFFF, the highest code point allowed.
    QTest::newRow("the last character") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("windows-1252") << QByteArray("Caf\xE9") << false;
    // Both this row and the next encode / in more bytes than it needs, and that is refused.
    QTest::newRow("a longer form than needed") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("a longer form, three bytes") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("cut off") << QByteArray("a\xE2\x82") << false;
    QTest::newRow("a lone continuation byte") << QByteArray("a\x80") << false;
    // The bytes FF and FE never occur in UTF-8, so a UTF-16 byte order mark fails at once.
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0", 4) << false;
}

void TestPageText::utf8Judged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QCOMPARE(pagetext::IsUtf8(bytes), utf8);
}

QTEST_GUILESS_MAIN(TestPageText)
#include "tst_pagetext.moc"
