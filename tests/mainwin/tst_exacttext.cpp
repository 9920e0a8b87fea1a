#include "editor/FAdd.h"
#include "store/CTemplates.h"
#include "tests/common/ForeignTexts.h"
#include "tests/common/LibraryProbe.h"
#include "tests/common/SkippedSyncs.h"
#include "tests/common/TestLibrary.h"
#include "tests/mainwin/WindowFixture.h"
#include "ui/MessageBox.h"

#include <QClipboard>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextCursor>

#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QLineEdit* Box(FAdd* dlg, int index) { return dlg->findChild<QLineEdit*>(QStringLiteral("txtFields(%1)").arg(index)); }
QPlainTextEdit* TextBox(FAdd* dlg) { return dlg->findChild<QPlainTextEdit*>(QStringLiteral("rtbTemplate")); }
void Press(FAdd* dlg, const char* button) { QTest::mouseClick(dlg->findChild<QPushButton*>(button), Qt::LeftButton); }

// What the user does in the editor before Save.
enum class Edit { Nothing, Description, Number, TextAtEnd };

} // namespace

// Texts made by other tools, through the real window and its editor: what the
// user did not edit is written back byte for byte, Copy and Preview hand out
// exactly the stored text, and an edited text keeps its line ends.
// What is written is tested, not whether it survives a power cut: the disk's
// syncs are skipped, and so is most of the window's wait after each save.
class TestExactText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::MessageBox::SetAutoAnswer(true); }
    void init() { mLib = FreshLibrary(); }
    void cleanup() { mLib.reset(); }

    void savedAsShown_data();
    void savedAsShown();
    void copyAndPreviewGiveTheStoredText_data() { savedAsShown_data(); }
    void copyAndPreviewGiveTheStoredText();
    void editedTextKeepsItsLineEnds_data();
    void editedTextKeepsItsLineEnds();
    void previewThatCannotBeWrittenKeepsThePrevious();
    void previewIsNeverWrittenThroughALink();
    void previewIsAsPrivateAsTheLibrary();

private:
    // Template 5 holds the value (an SQL literal) in both text columns.
    std::unique_ptr<FTessary> Open(const QString& literal);
    std::unique_ptr<TestLibrary> mLib;
    SkippedSyncs mSkippedSyncs;
};

std::unique_ptr<FTessary> TestExactText::Open(const QString& literal)
{
    probe::Exec(mLib->Path(),
                {"CREATE TABLE Kovell (UID INTEGER PRIMARY KEY, Template_Number INTEGER, Description TEXT, "
                 "Template TEXT)",
                 QStringLiteral("INSERT INTO Kovell VALUES (1, 5, %1, %1)").arg(literal)});
    auto w = OpenMainWindow();
    if (w)
        ShortPostWriteWait(w.get());
    return w;
}

void TestExactText::savedAsShown_data() { AddForeignTextRows(); }

void TestExactText::savedAsShown()
{
    QFETCH(QString, literal);
    const std::unique_ptr<FTessary> w = Open(literal);
    const QString before = probe::Cells(mLib->Path(), 1);

    for (Edit edit : {Edit::Nothing, Edit::Number, Edit::Description}) {
        WhenModal<FAdd> editor([edit](FAdd* dlg) {
            if (edit == Edit::Number)
                Box(dlg, 0)->setText(QStringLiteral("6"));
            if (edit == Edit::Description)
                QTest::keyClicks(Box(dlg, 1), QStringLiteral("!"));
            Press(dlg, "cmdSave");
        });
        Trigger(w.get(), FTessary::Command::Change);
        QVERIFY(editor.Ran());
    }
    // The number and the description were edited; the text went back untouched.
    const QString after = probe::Cells(mLib->Path(), 1);
    QCOMPARE(after.section(QStringLiteral(" | "), 2), before.section(QStringLiteral(" | "), 2));
    QCOMPARE(after.section(QStringLiteral(" | "), 0, 0), QStringLiteral("integer 6"));
    CTemplates stored;
    stored.Load();
    QVERIFY(stored.Item(1)->Description().endsWith(QLatin1Char('!')));
}

void TestExactText::copyAndPreviewGiveTheStoredText()
{
    QFETCH(QString, literal);
    QFETCH(QByteArray, plain);
    const std::unique_ptr<FTessary> w = Open(literal);
    QGuiApplication::clipboard()->clear();
    Trigger(w.get(), FTessary::Command::Copy);
    // Every character, a leading byte order mark too (QString::fromUtf8 would drop it).
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(utf8.decode(plain)));
    // The page is written before the browser is looked for, whether there is one or not. A byte
    // order mark says UTF-8, unless the text has its own or is no UTF-8 at all.
    Trigger(w.get(), FTessary::Command::Preview);
    const QByteArray tag = QTest::currentDataTag();
    const bool unmarked = tag == "byte order mark" || tag == "invalid UTF-8 as text" || tag == "blob";
    QCOMPARE(TestLibrary::FileBytes(mLib->Dir() + QStringLiteral("/Preview.html")),
             unmarked ? plain : QByteArray("\xEF\xBB\xBF") + plain);
}

void TestExactText::editedTextKeepsItsLineEnds_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QByteArray>("expected"); // after typing "!" at the end of the first line
    QTest::newRow("CR LF") << "'a' || char(13, 10) || 'b' || char(13, 10)" << QByteArray("a!\r\nb\r\n");
    QTest::newRow("lone CR") << "'a' || char(13) || 'b'" << QByteArray("a!\rb");
    QTest::newRow("no-break space") << "'a' || char(160) || char(10) || 'b'" << QByteArray("a\xC2\xA0!\nb");
    QTest::newRow("invalid UTF-8 becomes valid text") << "CAST(X'61FF0A62' AS TEXT)" << QByteArray("a\xEF\xBF\xBD!\nb");
}

void TestExactText::editedTextKeepsItsLineEnds()
{
    QFETCH(QString, literal);
    QFETCH(QByteArray, expected);
    const std::unique_ptr<FTessary> w = Open(literal);
    WhenModal<FAdd> editor([](FAdd* dlg) {
        QPlainTextEdit* box = TextBox(dlg);
        box->setFocus();
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::EndOfBlock);
        box->setTextCursor(cursor);
        QTest::keyClicks(box, QStringLiteral("!"));
        Press(dlg, "cmdSave");
    });
    Trigger(w.get(), FTessary::Command::Change);
    QVERIFY(editor.Ran());
    QCOMPARE(probe::Cells(mLib->Path(), 1).section(QStringLiteral(" | "), 2),
             QStringLiteral("text ") + QString::fromLatin1(expected.toHex().toUpper()));
}

void TestExactText::previewThatCannotBeWrittenKeepsThePrevious()
{
    mLib->Create({{1, "small", "<p>small</p>"}, {2, "large", QString(20000, u'x')}});
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Preview);
    const QString preview = mLib->Dir() + QStringLiteral("/Preview.html");
    const QByteArray first = TestLibrary::FileBytes(preview);
    QCOMPARE(first, QByteArray("\xEF\xBB\xBF<p>small</p>"));

    // No file may grow past 4 KB now, as on a disk that is full.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    w->SelectByNumber(QStringLiteral("2"));
    ui::MessageBox::ClearShown();
    Trigger(w.get(), FTessary::Command::Preview);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    const QString said = ui::MessageBox::ShownBoxes().first().text;
    QVERIFY2(said.contains(preview) && said.contains(QStringLiteral("larger than this system allows")),
             qPrintable(said));
    QCOMPARE(TestLibrary::FileBytes(preview), first);
    QCOMPARE(probe::Entries(mLib->Dir()), (QStringList{"Preview.html", "Tessary.mdb"}));
}

void TestExactText::previewIsNeverWrittenThroughALink()
{
    // Another user's link where the preview belongs, in a shared program folder.
    mLib->Create({{1, "one", "<p>one</p>"}});
    QTemporaryDir elsewhere;
    const QString theirs = elsewhere.filePath("theirs.html");
    probe::WriteBytes(theirs, "<p>their own page</p>");
    const QString preview = mLib->Dir() + QStringLiteral("/Preview.html");
    QVERIFY(QFile::link(theirs, preview));
    auto w = OpenMainWindow();
    ui::MessageBox::ClearShown();
    Trigger(w.get(), FTessary::Command::Preview);
    QCOMPARE(ui::MessageBox::ShownBoxes().size(), 1);
    const QString said = ui::MessageBox::ShownBoxes().first().text;
    QVERIFY2(said.contains(preview + QStringLiteral(" is a symbolic link; Tessary does not write through links")),
             qPrintable(said));
    QCOMPARE(probe::Bytes(theirs), QByteArray("<p>their own page</p>"));
    QCOMPARE(QFileInfo(preview).symLinkTarget(), theirs);
    QCOMPARE(probe::Entries(mLib->Dir()), (QStringList{"Preview.html", "Tessary.mdb"}));
    QVERIFY(w->isVisible());
}

void TestExactText::previewIsAsPrivateAsTheLibrary()
{
    mLib->Create({{1, "one", "<p>one</p>"}});
    const mode_t old = ::umask(022);
    QVERIFY(QFile::setPermissions(mLib->Path(), QFile::ReadOwner | QFile::WriteOwner));
    auto w = OpenMainWindow();
    Trigger(w.get(), FTessary::Command::Preview);
    ::umask(old);
    const QString preview = mLib->Dir() + QStringLiteral("/Preview.html");
    QCOMPARE(TestLibrary::FileBytes(preview), QByteArray("\xEF\xBB\xBF<p>one</p>"));
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(preview).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
}

QTEST_MAIN(TestExactText)
#include "tst_exacttext.moc"
