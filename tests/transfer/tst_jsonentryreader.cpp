// The import's JSON reading: any layout reads entry by entry as the JSON reader reads the whole, and a
// document that is not valid JSON gets the very message, line and column the whole-document reading gives.
#include "store/Failure.h"
#include "transfer/JsonEntryReader.h"
#include "transfer/TemplateJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Two data-driven tests: the first feeds each row both to the streamed reader and to the
// whole-document parse and wants the same failure text and the same entries; the second checks
// that a per-entry check's refusal gives way to a syntax or format failure found anywhere in the
// document.
class TestJsonEntryReader : public QObject
{
    Q_OBJECT
private slots:
    void readsAsTheWholeDocumentReads_data();
    void readsAsTheWholeDocumentReads();
    void syntaxIsJudgedBeforeFormatAndEntries_data();
    void syntaxIsJudgedBeforeFormatAndEntries();
};

namespace {

// Both readers are given this name; a "format" member with another value brings the "is no
// tessary-templates file" refusal that the second test expects.
const QString Format = QStringLiteral("tessary-templates");

QByteArray Doc(const QByteArray& entries)
{
    // The entries are spliced in raw, so Doc("") is an empty list and Doc(three + ",") leaves a
    // comma just before "]".
    return R"({"format":"tessary-templates","version":1,"templates":[)" + entries + "]}";
}

// Entries with texts that hold what a scanner could trip over: quotes, backslashes, brackets.
QByteArray Entries(int count)
{
    QByteArray entries;
    for (int i = 1; i <= count; ++i)
        entries += (i > 1 ? ",\n" : "") + QByteArray(R"({"number":)") + QByteArray::number(i)
            + R"(,"description":"d \"quoted\" [x] {y} \\","template":"<p class=\"a\">\\\\</p>"})";
    return entries;
}

// Two Outcomes are equal only when both the failure text and the entry arrays match, which is what
// the first test compares.
struct Outcome {
    QString failure; // empty when the document was taken
    // On a refusal the whole reading leaves this empty, while the streamed reading keeps whatever
    // Next had already handed out.
    QJsonArray entries;
};

// What the reader makes of bytes: its refusal, or the entries it gives one at a time.
Outcome ReadStreamed(QByteArray bytes, const JsonEntryReader::EntryCheck& check = {})
{
    Outcome outcome;
    // This snapshot is what the comparison further down measures the buffer against after the
    // reader is done.
    const QByteArray before = bytes;
    JsonEntryReader reader(bytes.data(), bytes.size(), "in.json", Format);
    try {
        // Judge is called before any Next. An empty check is swapped for one that accepts every
        // entry, so Judge always gets a callable.
        reader.Judge(check ? check : [](qint64, const QJsonValue&) {});
        // Next yields entries in list order and an empty value at the end of the list.
        while (const auto entry = reader.Next())
            outcome.entries.append(*entry);
    } catch (const Failure& f) {
        // Only Failure is caught here; any other exception escapes and fails the test row.
        outcome.failure = f.Message();
    }
    // A refusal moves bytes about while it is worked out, and puts them back.
    if (bytes != before)
        outcome.failure += " (and the bytes were changed)";
    return outcome;
}

// The same taken whole, as the import did before it streamed.
Outcome ReadWhole(const QByteArray& bytes)
{
    Outcome outcome;
    try {
        // A missing or non-array "templates" member gives an empty array through toArray, matching
        // a streamed reading that yields nothing.
        outcome.entries = templatejson::ParseDocument(bytes, "in.json", Format).value("templates").toArray();
    } catch (const Failure& f) {
        outcome.failure = f.Message();
    }
    return outcome;
}

} // namespace

void TestJsonEntryReader::readsAsTheWholeDocumentReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray three = Entries(3);
    // Fifty entries put the errors planted at entry 30 or 40 well past the start of the document.
    const QByteArray many = Entries(50);

    // Layouts that read.
    QTest::newRow("our layout") << QByteArray(R"({"format":"tessary-templates","version":1,"templates":[)"
                                              "\n"
                                              + three + "\n]}\n");
    QTest::newRow("one line") << Doc(three);
    // Qt re-serialises the same document with indentation, so the entries are identical but the
    // whitespace differs.
    QTest::newRow("pretty-printed by another tool")
        << QJsonDocument::fromJson(Doc(three)).toJson(QJsonDocument::Indented);
    // The list comes before "format" and "version", so the reader cannot rely on the order of
    // members.
    QTest::newRow("list first, version last")
        << R"({ "templates" : [ )" + three + R"( ] ,"format":"tessary-templates", "version" : 1 })";
    QTest::newRow("tabs and CR LF") << QByteArray("{\t\"format\":\"tessary-templates\",\r\n\"version\":1,\r\n"
                                                  "\"templates\":[\r\n\t")
            + three + "\r\n]\r\n}";
    // Strings here hold "]}" and "\"[{", and arrays nest inside other members, so brackets inside
    // strings must not be counted.
    QTest::newRow("other members, nested")
        << R"({"notes":{"a":[1,{"b":"]}"}],"c":"\"[{"},"format":"tessary-templates",)"
           R"("tags":[[1,2],[{"x":"]"}]],"version":1,"templates":[)"
            + three + R"(],"more":[]})";
    // As the row name says, the entries expected are those of the second "templates" list; the
    // entry numbered 99 in the first list must not appear.
    QTest::newRow("the list named twice: the last one counts")
        << R"({"templates":[{"number":99}],"format":"tessary-templates","version":1,"templates":[)" + three + "]}";
    QTest::newRow("the list's name escaped")
        << R"({"format":"tessary-templates","version":1,"\u0074emplates":[)" + three + "]}";
    QTest::newRow("empty list") << Doc("");
    QTest::newRow("empty list with blanks") << Doc(" \n ");
    // The mark comes before the opening brace of the document.
    QTest::newRow("byte order mark before") << "\xEF\xBB\xBF" + Doc(three);
    // Inside strings these bytes are text and are kept as part of the entry.
    QTest::newRow("byte order marks in texts") << Doc(R"({"number":1,"description":")"
                                                      "\xEF\xBB\xBF"
                                                      R"(d","template":"a)"
                                                      "\xEF\xBB\xBF"
                                                      R"("})");
    // Entries need not be objects; numbers, strings, arrays, null, booleans and an empty object
    // all come back as they are.
    QTest::newRow("entries of any kind") << Doc(R"(5,"x",[1,[2]],null,true,-1.5e3,{})");
    // In order these are one backslash before the closing quote, two backslashes, and a backslash
    // followed by an escaped quote, so whether a quote closes the string depends on how many
    // backslashes come before it.
    QTest::newRow("backslashes before a closing quote") << Doc(R"({"d":"\\"},{"d":"\\\\"},{"d":"\\\""})");

    // And documents that do not: each refused with the whole-document message.
    QTest::newRow("a comma before the end") << Doc(three + ",");
    QTest::newRow("a comma before the end, far in") << Doc(many + ",");
    // The last object of one run is followed by a space and then the first object of the next run.
    QTest::newRow("no comma between entries") << Doc(three + " " + three);
    QTest::newRow("two commas") << Doc(three + ",," + three);
    QTest::newRow("garbage after") << Doc(three) + "\n\nx";
    QTest::newRow("a second document after") << Doc(three) + Doc(three);
    // Only the first half of the bytes is kept, so the document ends somewhere inside the
    // fifty-entry list.
    QTest::newRow("cut short in a string") << Doc(many).left(Doc(many).size() / 2);
    QTest::newRow("cut short after a comma") << Doc(three + ",");
    QTest::newRow("cut short in a number")
        << QByteArray(R"({"format":"tessary-templates","version":1,"templates":[{"number":12)");
    // The letter d is replaced by the lone byte \xE9, which is followed by a space instead of
    // continuation bytes.
    QTest::newRow("not UTF-8 in entry 40")
        << Doc(many).replace("\"number\":40,\"description\":\"d", "\"number\":40,\"description\":\"\xE9");
    QTest::newRow("a bad word in entry 30") << Doc(many).replace("\"number\":30", "\"number\":tru");
    QTest::newRow("a number then letters") << Doc(many).replace("\"number\":30", "\"number\":30x");
    QTest::newRow("missing colon") << Doc(many).replace("\"number\":30", "\"number\" 30");
    QTest::newRow("unterminated entry") << Doc(three + R"(,{"number":4)");
    QTest::newRow("brackets crossed") << Doc(three + R"(,{"number":[4}])");
    // The error lies in "version", before any entry, so no entry may be handed out first.
    QTest::newRow("error before the list")
        << R"({"format":"tessary-templates","version":1x,"templates":[)" + many + "]}";
    // The only "]}" in Doc(many) is its end, so this adds a member after the list whose array has
    // a trailing comma.
    QTest::newRow("error in a member after the list") << Doc(many).replace("]}", "],\"more\":[1,]}");
    // The first list reads fine; the "templates" list is then closed by a brace after a comma, and
    // the root object is never closed.
    QTest::newRow("error in a second list") << R"({"other":[)" + many + R"(],"templates":[1,2,})";
    QTest::newRow("a name without quotes") << QByteArray(R"({format:"tessary-templates"})");
    QTest::newRow("a comma before the closing brace") << QByteArray(R"({"format":"tessary-templates",})");
    // In JSON this mark is not a blank, so it is an error between two values.
    QTest::newRow("a byte order mark between values") << Doc(three + ",\xEF\xBB\xBF" + three);
    // The error follows two multi-byte marks on the same line, so the column in the message must
    // count those bytes the way the whole reading does.
    QTest::newRow("byte order marks before the error on its line") << Doc(R"({"number":1,"description":")"
                                                                          "\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                          R"(","template":"t"},)");
    // Cutting the last nine bytes of the indented text leaves the document unclosed.
    QTest::newRow("pretty-printed, cut")
        << QJsonDocument::fromJson(Doc(many)).toJson(QJsonDocument::Indented).chopped(9);
    // In JSON \v is not whitespace.
    QTest::newRow("vertical tab as a blank") << Doc(three + ",\v" + three);
    // A single entry made of 2000 nested arrays sits among the refused rows, so this depth alone
    // must draw the whole reading's message.
    QTest::newRow("nested too deep") << Doc(QByteArray(2000, '[') + QByteArray(2000, ']'));
    QTest::newRow("a number at the top") << QByteArray("5");
    QTest::newRow("a text at the top") << QByteArray("\"x\"");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("blanks only") << QByteArray(" \n ");
    QTest::newRow("a byte order mark only") << QByteArray("\xEF\xBB\xBF");
}

void TestJsonEntryReader::readsAsTheWholeDocumentReads()
{
    QFETCH(QByteArray, bytes);
    // Entries are compared too, so for a refused document the streamed reader must hand out
    // nothing before it refuses, just as the whole reading gives no entries.
    const Outcome whole = ReadWhole(bytes), streamed = ReadStreamed(bytes);
    QCOMPARE(streamed.failure, whole.failure);
    QCOMPARE(streamed.entries, whole.entries);
}

void TestJsonEntryReader::syntaxIsJudgedBeforeFormatAndEntries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");
    // An object with number 1 and no "template" is the one shape the check below refuses; every
    // entry from Entries has a template and passes.
    const QByteArray bad = R"({"number":1})";
    QTest::newRow("an entry refused") << Doc(bad + "," + Entries(3)) << "entry 1 is bad";
    QTest::newRow("a syntax error after it")
        << Doc(bad + "," + Entries(3) + ",") << "in.json is not valid JSON: object is missing after a comma";
    // A format other than the one expected wins over the refused entry.
    QTest::newRow("another format after it") << QByteArray(R"({"format":"x","version":1,"templates":[)" + bad + "]}")
                                             << "in.json is no tessary-templates file";
    // The list holding the bad entry is replaced by a later "templates" list; its entry 2 is not
    // an object, so toObject yields number 0, and no failure is expected.
    QTest::newRow("the refused entry's list replaced")
        << R"({"templates":[)" + bad + R"(],"format":"tessary-templates","version":1,"templates":[2]})"
        << "";
}

void TestJsonEntryReader::syntaxIsJudgedBeforeFormatAndEntries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    QList<qint64> checked;
    const Outcome streamed = ReadStreamed(bytes, [&](qint64 index, const QJsonValue& entry) {
        checked << index;
        if (entry.toObject().value("number").toInt() == 1 && !entry.toObject().contains("template"))
            throw Failure("entry 1 is bad");
    });
    // An empty expectation means no failure at all; otherwise a prefix is matched, so text the
    // message adds after it does not matter.
    QVERIFY2(failure.isEmpty() ? streamed.failure.isEmpty() : streamed.failure.startsWith(failure),
             qPrintable(streamed.failure));
    // The entries are checked in order, and only up to the first refused.
    for (qsizetype i = 0; i < checked.size(); ++i)
        QVERIFY(checked[i] == 0 || checked[i] == checked[i - 1] + 1);
}

QTEST_GUILESS_MAIN(TestJsonEntryReader)
#include "tst_jsonentryreader.moc"
