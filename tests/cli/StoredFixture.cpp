/*
 * Writes rows straight into a library's Kovell table with SQLiteCpp, past the store, so tests can
 * start from any bytes and storage classes. MakeLibrary lets CreateLibrary make the file and then
 * calls InsertRows, which adds all rows in one transaction. EveryKindOfText supplies the standard
 * set of rows.
 */
#include "tests/cli/StoredFixture.h"

#include "store/LibraryFile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace {

void Bind(SQLite::Statement& q, int index, const QByteArray& bytes, bool blob)
{
    // A blob binds the raw bytes; otherwise the bytes are bound as text with an explicit length,
    // so embedded NULs and non-UTF-8 bytes stay as given.
    if (blob)
        q.bind(index, bytes.constData(), int(bytes.size()));
    else
        q.bind(index, std::string(bytes.constData(), size_t(bytes.size())));
}

QByteArray Big()
{
    QByteArray text;
    // Lines are added until the text reaches 1 MiB, so it ends a little past that size; line ends
    // cycle through CR LF, LF and CR by line number modulo 3.
    for (int line = 0; text.size() < 1024 * 1024; ++line)
        text += "<p class=\"row\">Line " + QByteArray::number(line)
            + " of a large template, with %.#.% marker and \"quotes\" &amp; ampersand</p>"
            + (line % 3 == 0       ? "\r\n"
                   : line % 3 == 1 ? "\n"
                                   : "\r");
    return text;
}

} // namespace

void InsertRows(const QString& path, const std::vector<StoredRow>& rows)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    // If any insert throws, the uncommitted transaction is rolled back when tx is destroyed, so no
    // partial set of rows is left.
    SQLite::Transaction tx(db);
    SQLite::Statement q(db, "INSERT INTO Kovell (Template_Number, Description, Template) VALUES (?, ?, ?)");
    for (const StoredRow& r : rows) {
        q.bind(1, r.number);
        Bind(q, 2, r.description, r.descriptionBlob);
        Bind(q, 3, r.text, r.textBlob);
        q.exec();
        // Resetting lets the one prepared statement run again, and each row rebinds all three
        // parameters.
        q.reset();
    }
    tx.commit();
}

void MakeLibrary(const QString& path, const std::vector<StoredRow>& rows)
{
    CreateLibrary(path);
    InsertRows(path, rows);
}

std::vector<StoredRow> EveryKindOfText()
{
    // Row 11's literal is split because the hex escape would otherwise take in the following 'b'.
    // Rows 9 and 12 pass a length so their NUL bytes are kept. The smallest number is written as
    // -2147483647 - 1 because 2147483648 on its own does not fit an int.
    return {
        {1, "Plain", "<p>Hello</p>"},
        {2, "CR LF line ends", "one\r\ntwo\r\n"},
        {3, "Lone CR line ends", "one\rtwo\r"},
        {4, "Bob%.#.%s page", "<p>Bob%.#.%s text, isn%.#.%t it</p>\n"},
        {5, "The marker %.#.%.#.% and halves %.#. .#.%", "%.#.%%.#.%.#.%"},
        {6, "A text of 1 MB", Big()},
        {7, "Caf\xE9 (Latin-1 from a foreign library)", "<p>\xFF\xFE caf\xE9</p>"},
        {8, "Über Größe — 日本語 😀", "ünïcödé ∑ 😀"},
        {9, "A blob", QByteArray("\x00\x01\xFF text", 8), false, true},
        {10, "An apostrophe stored as itself: it's", "<p>it's raw</p>"},
        {11,
         "\xEF\xBB\xBF"
         "byte order mark",
         "\xEF\xBB\xBF<p>bom</p>"},
        {12, "A NUL", QByteArray("a\0b", 3)},
        {13, "Control characters \x01\x1b and tab\there", "\x01\x1b\x7f and U+2028 \xE2\x80\xA8"},
        {14, "Encoded surrogate and overlong", "\xED\xA0\x80 \xC0\xAF"},
        {15, "Cut sequence at the end", "abc\xE2\x82"},
        {16, "Blob description", "text", true, false},
        {17, "", ""},
        {-5, "Negative", "n"},
        {0, "Zero", "z"},
        {2147483647, "Largest", "max"},
        {-2147483647 - 1, "Smallest", "min"},
    };
}
