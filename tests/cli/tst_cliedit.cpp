// tessary-cli edit with stand-in editors (shell scripts): the text the editor gets, the exact bytes written
// back, nothing written for an unchanged text or a failing editor, another program's change meanwhile
// refused with the edited copy kept, and the private temporary copy gone afterwards.
#include "tests/cli/CliRunner.h"
#include "tests/cli/StoredFixture.h"
#include "tests/common/LibraryProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs tessary-cli edit against a new library per case, with VISUAL or EDITOR pointing at shell
// scripts written by Editor. Each script first records the mode and bytes of the file it is
// handed, then runs the case's lines, so the test checks what the editor saw as well as what the
// command did. init must run before each case: it builds the library from Rows, points TMPDIR at
// an empty folder of its own and clears both editor variables, which cleanup clears again. The
// checks compare exit code and messages, the rows StoredRows reads before and after or the file's
// hash, and the copies left in that folder.
class TestCliEdit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editsThroughTheEditor_data();
    void editsThroughTheEditor();
    void refusedWithoutAnEditor();

private:
    // A stand-in editor: the script's lines run with the file as $1; @DIR@ is the test's folder.
    QString Editor(const QString& name, const QByteArray& body);

    // Recreated in init, so every case starts from a new library and an empty tmp folder;
    // replacing the pointer deletes the previous folder.
    std::unique_ptr<QTemporaryDir> mDir;
    QString mLibrary;
    QString mTemporary; // the folder the copies are made in (TMPDIR)
};

namespace {

// Numbers run 1 to 4 in order, which editsThroughTheEditor relies on when it uses number - 1 as
// the index into StoredRows; row 4 holds a zero byte and is expected back as a blob.
const std::vector<StoredRow> Rows = {
    {1, "Plain", "<p>Hello</p>\n"},
    {2, "Bob%.#.%s", "<p>Bob%.#.%s text</p>\r\n"}, // an apostrophe as every text stores it
    {3, "Old page", "<p>Caf\xE9</p>"}, // bytes that are not UTF-8, as a foreign program left them
    {4, "Binary", QByteArray("<p>a\0b</p>", 10), false, true},
};

// A row as StoredRows gives it.
QString Stored(qint32 number, const QByteArray& description, const QByteArray& text, bool blob)
{
    // Description and text are written as uppercase hex so that bytes which are not UTF-8 or
    // contain zeros compare exactly; the text "new" becomes 6E6577.
    return QStringLiteral("integer %1 | text %2 | %3 %4")
        .arg(number)
        .arg(QString::fromLatin1(description.toHex().toUpper()), blob ? "blob" : "text",
             QString::fromLatin1(text.toHex().toUpper()));
}

} // namespace

void TestCliEdit::init()
{
    mDir = std::make_unique<QTemporaryDir>();
    mLibrary = mDir->filePath("lib.mdb");
    MakeLibrary(mLibrary, Rows);
    mTemporary = mDir->filePath("tmp");
    QVERIFY(QDir().mkpath(mTemporary));
    // Pointing TMPDIR at this empty folder lets the test list exactly what the command leaves
    // behind there.
    qputenv("TMPDIR", QFile::encodeName(mTemporary));
    // Cleared so an editor set in the environment running the tests is never started.
    qunsetenv("VISUAL");
    qunsetenv("EDITOR");
}

void TestCliEdit::cleanup()
{
    // These variables are process-wide; clearing them keeps one case's editor from leaking into
    // the next.
    qunsetenv("TMPDIR");
    qunsetenv("VISUAL");
    qunsetenv("EDITOR");
}

QString TestCliEdit::Editor(const QString& name, const QByteArray& body)
{
    const QString path = mDir->filePath(name + ".sh");
    // mode and seen are written before the body runs, so they hold the copy as it was handed over,
    // not as edited; stat -c %a prints the octal permission bits.
    QByteArray script = "#!/bin/sh\n"
                        "stat -c %a \"$1\" > '@DIR@/mode'\n"
                        "cat \"$1\" > '@DIR@/seen'\n"
        + body + '\n';
    // The folder path is pasted inside single quotes, so it must not itself contain an apostrophe.
    script.replace("@DIR@", QFile::encodeName(mDir->path()));
    probe::WriteBytes(path, script);
    // Owner execute permission lets the script run directly as VISUAL or EDITOR.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestCliEdit::editsThroughTheEditor_data()
{
    QTest::addColumn<QByteArray>("visual"); // the script for VISUAL; empty: not set
    QTest::addColumn<QByteArray>("editor"); // the script for EDITOR; empty: not set
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QByteArray>("given"); // the bytes the editor gets
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored"); // the row afterwards; empty: the library byte for byte as it was
    QTest::addColumn<QByteArray>("kept"); // the edited copy left for the user; empty: none left

    // Writes a CRLF line then an LF line, so the stored text must keep both line ends exactly.
    const QByteArray crlf = "printf '<p>Hi</p>\\r\\n<p>there</p>\\n' > \"$1\"";
    QTest::newRow("changed: the bytes as saved, line ends and all")
        << crlf << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 0 << QString()
        << Stored(1, "Plain", "<p>Hi</p>\r\n<p>there</p>\n", false) << QByteArray();
    // VISUAL succeeds while EDITOR would exit 5; the exit code 0 shows VISUAL was the one run.
    QTest::newRow("VISUAL before EDITOR")
        << crlf << QByteArray("exit 5") << 1 << QByteArray("<p>Hello</p>\n") << 0 << QString()
        << Stored(1, "Plain", "<p>Hi</p>\r\n<p>there</p>\n", false) << QByteArray();
    QTest::newRow("EDITOR without VISUAL")
        << QByteArray() << crlf << 1 << QByteArray("<p>Hello</p>\n") << 0 << QString()
        << Stored(1, "Plain", "<p>Hi</p>\r\n<p>there</p>\n", false) << QByteArray();
    QTest::newRow("an apostrophe as shown, stored as every text stores it")
        << QByteArray("sed -i 's/text/new text/' \"$1\"") << QByteArray() << 2 << QByteArray("<p>Bob's text</p>\r\n")
        << 0 << QString() << Stored(2, "Bob%.#.%s", "<p>Bob%.#.%s new text</p>\r\n", false) << QByteArray();
    // The expected row shows the saved text is read after the editor ends even when the file at
    // the path was replaced rather than rewritten.
    QTest::newRow("replaced by a new file, as some editors save")
        << QByteArray("printf 'new' > \"$1.new\" && mv \"$1.new\" \"$1\"") << QByteArray() << 1
        << QByteArray("<p>Hello</p>\n") << 0 << QString() << Stored(1, "Plain", "new", false) << QByteArray();
    // The message warns that the text is no UTF-8, yet the exit code is 0 and the appended bytes
    // are stored as they are.
    QTest::newRow("not UTF-8: the stored bytes, written back exactly")
        << QByteArray("printf ' more' >> \"$1\"") << QByteArray() << 3 << QByteArray("<p>Caf\xE9</p>") << 0
        << "is no UTF-8 text" << Stored(3, "Old page", "<p>Caf\xE9</p> more", false) << QByteArray();
    QTest::newRow("binary data stays binary data")
        << QByteArray("printf 'z' >> \"$1\"") << QByteArray() << 4 << QByteArray("<p>a\0b</p>", 10) << 0
        << "is no UTF-8 text" << Stored(4, "Binary", QByteArray("<p>a\0b</p>z", 11), true) << QByteArray();
    // true leaves the copy untouched; with stored empty, the library file's hash must be
    // unchanged.
    QTest::newRow("left as it was: nothing written")
        << QByteArray("true") << QByteArray() << 2 << QByteArray("<p>Bob's text</p>\r\n") << 0 << "is unchanged"
        << QString() << QByteArray();
    // Copying the recorded bytes back rewrites the file with identical contents, which still
    // counts as unchanged.
    QTest::newRow("saved as it was: nothing written")
        << QByteArray("cp '@DIR@/seen' \"$1\"") << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 0
        << "is unchanged" << QString() << QByteArray();
    QTest::newRow("the editor fails") << QByteArray("exit 3") << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 1
                                      << "ended with the exit code 3. Nothing was written." << QString()
                                      << QByteArray();
    // Text saved before a failing exit is not written, and the copy holding half must remain in
    // TMPDIR.
    QTest::newRow("the editor saves, then fails")
        << QByteArray("printf 'half' > \"$1\"; exit 1") << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 1
        << "ended with the exit code 1. Nothing was written. The edited text is kept in" << QString()
        << QByteArray("half");
    // kill -9 $$ kills the script's own shell, so the editor ends by a signal and the expected
    // message names no exit code.
    QTest::newRow("the editor is killed")
        << QByteArray("printf 'half' > \"$1\"; kill -9 $$") << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 1
        << "Nothing was written. The edited text is kept in" << QString() << QByteArray("half");
    QTest::newRow("no such editor") << QByteArray("exec /nonexistent/editor \"$1\"") << QByteArray() << 1
                                    << QByteArray("<p>Hello</p>\n") << 1 << "cannot be started" << QString()
                                    << QByteArray();
    // The script itself updates the row while the edit is open, so the edit is refused; the row
    // keeps the other text and the copy holding mine stays. Needs sqlite3 on PATH.
    QTest::newRow("another program changed it meanwhile")
        << QByteArray("printf 'mine' > \"$1\"; sqlite3 '@DIR@/lib.mdb' \"UPDATE Kovell SET Template = 'theirs' "
                      "WHERE Template_Number = 1\"")
        << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 1 << "another program changed it since it was shown"
        << Stored(1, "Plain", "theirs", false) << QByteArray("mine");
    // (deleted) tells the test to expect the row removed from StoredRows rather than replaced.
    QTest::newRow("another program deleted it meanwhile")
        << QByteArray("printf 'mine' > \"$1\"; sqlite3 '@DIR@/lib.mdb' 'DELETE FROM Kovell WHERE Template_Number = "
                      "1'")
        << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 1 << "template number 1"
        << "(deleted)" << QByteArray("mine");
    // (empty) stands for a kept copy of zero bytes, since an empty kept value means no copy is
    // left at all.
    QTest::newRow("emptied: refused") << QByteArray(": > \"$1\"") << QByteArray() << 1 << QByteArray("<p>Hello</p>\n")
                                      << 1 << "the edited text is empty" << QString() << QByteArray("(empty)");
    // printf turns the octal escape \351 into the single byte 0xE9, which is what the kept copy
    // must hold.
    QTest::newRow("a UTF-8 text saved in another encoding: refused")
        << QByteArray("printf 'Caf\\351' > \"$1\"") << QByteArray() << 1 << QByteArray("<p>Hello</p>\n") << 1
        << "the edited text is not UTF-8" << QString() << QByteArray("Caf\xE9");
}

void TestCliEdit::editsThroughTheEditor()
{
    QFETCH(QByteArray, visual);
    QFETCH(QByteArray, editor);
    QFETCH(qint32, number);
    QFETCH(QByteArray, given);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    QFETCH(QByteArray, kept);

    // An empty column leaves that variable unset, since init has already cleared both.
    if (!visual.isEmpty())
        qputenv("VISUAL", QFile::encodeName(Editor("visual", visual)));
    if (!editor.isEmpty())
        qputenv("EDITOR", QFile::encodeName(Editor("editor", editor)));
    // The rows and the hash taken before the run are the two baselines: the hash for cases that
    // write nothing, the rows for cases that change one.
    const QStringList before = StoredRows(mLibrary);
    const QByteArray hash = FileHash(mLibrary);

    const CliResult edited = RunCli({"--library", mLibrary, "edit", QString::number(number)});
    QCOMPARE(edited.exitCode, exitCode);
    // Edit prints nothing on standard output; every expected message is looked for on standard
    // error.
    QCOMPARE(edited.out, QByteArray());
    QVERIFY2(QString::fromUtf8(edited.err).contains(message), edited.err.constData());
    // The editor had the text on a copy only its owner may read.
    QCOMPARE(probe::Bytes(mDir->filePath("seen")), given);
    // 600 is owner read and write with no group or other bits.
    QCOMPARE(probe::Bytes(mDir->filePath("mode")), QByteArray("600\n"));

    const QStringList after = StoredRows(mLibrary);
    if (stored.isEmpty()) {
        QCOMPARE(FileHash(mLibrary), hash);
    } else {
        // Only the row edited is different.
        QStringList expected = before;
        // Rows are numbered from 1 in order, so number 1 is index 0 in the StoredRows list.
        const qsizetype at = number - 1;
        if (stored == "(deleted)")
            expected.removeAt(at);
        else
            expected[at] = stored;
        QCOMPARE(after, expected);
    }

    // Hidden and system entries are listed too so that a leftover dot-file is also caught; folders
    // are not listed.
    const QStringList left = QDir(mTemporary).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (kept.isEmpty()) {
        QCOMPARE(left, QStringList());
        return;
    }
    // The copy named in the message holds what the editor saved.
    QCOMPARE(left.size(), 1);
    const QString path = QDir(mTemporary).filePath(left.front());
    QVERIFY2(QString::fromUtf8(edited.err).contains(path), edited.err.constData());
    QCOMPARE(probe::Bytes(path), kept == "(empty)" ? QByteArray() : kept);
    // No group or other read bit may be set on the kept copy, so it stays as private as the copy
    // the editor had.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void TestCliEdit::refusedWithoutAnEditor()
{
    // Both an empty and an all-blank EDITOR count as no editor; VISUAL stays unset from init.
    for (const char* blank : {"", "  "}) {
        qputenv("EDITOR", blank);
        const QByteArray hash = FileHash(mLibrary);
        const CliResult edited = RunCli({"--library", mLibrary, "edit", "1"});
        QCOMPARE(edited.exitCode, 1);
        QVERIFY2(edited.err.contains("no editor is set") && edited.err.contains("VISUAL")
                     && edited.err.contains("EDITOR"),
                 edited.err.constData());
        QCOMPARE(FileHash(mLibrary), hash);
        // No copy may be made when there is no editor to hand it to.
        QCOMPARE(QDir(mTemporary).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestCliEdit)
#include "tst_cliedit.moc"
