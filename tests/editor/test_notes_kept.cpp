#include "EditorTestSupport.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/core/modApplication.h"
#include "app/modApplication.h"
#include "editor/RichTextBox.h"
#include "editor/RtfReader.h"
#include "editor/frmEdit.h"
#include "mainwindow/ItemListModel.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/RtfText.h"
#include "model/clsItems.h"
#include "storage/Cp1252.h"
#include "storage/DocumentFile.h"
#include "storage/modBackups.h"

#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

#include <memory>

// Notes go from the document file through an editor window back into the
// document and the day's backup, the way a user takes them: a double click
// on the list, a key in the window, the program's exit.

namespace {
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));
const QString kKey = QStringLiteral("1234512345123451234512345");

const char* const kPicture
    = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
      "\\pard\\f0\\fs20 Before the plan {\\pict\\pngblip\\picw4\\pich4\\picwgoal600\\pichgoal600 "
      "89504e470d0a1a0a0000000d4948445200000004000000040802000000269309290000001049444154789c"
      "6338212707470cc47100b16310413b4b63820000000049454e44ae426082} after it.\\par\r\n}\r\n";
const char* const kRussian
    = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset204 "
      "Arial;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, "
      "\\'ec\\'e8\\'f0\\par\r\n}\r\n";

struct Notes
{
    const char* name;
    QString rtf;
    QString text; // what the notes read as
};

QList<Notes> notesKinds()
{
    const auto rtf = [](const char* s) { return QString::fromLatin1(s); };
    return {
        { "a picture", rtf(kPicture), QStringLiteral("Before the plan  after it.") },
        { "a link's target",
            rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl "
                ";\\red5\\green99\\blue193;}\\pard\\f0 See {\\field{\\*\\fldinst{HYPERLINK "
                "\"https://example.org/plan\"}}{\\fldrslt{\\ul\\cf1 the plan}}} today.\\par}"),
            QStringLiteral("See the plan today.") },
        { "a table",
            rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                "Arial;}}\\trowd\\trgaph108"
                "\\cellx2000\\cellx4000\\pard\\intbl\\f0 Name\\cell "
                "Phone\\cell\\row\\trowd\\trgaph108\\cellx2000"
                "\\cellx4000\\pard\\intbl Pat\\cell 555-0100\\cell\\row\\pard after\\par}"),
            QStringLiteral("Name\tPhone\t\nPat\t555-0100\t\nafter") },
        { "paragraph spacing",
            rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}\\pard"
                "\\sb240\\sa120\\sl360\\slmult1\\f0 Spaced out\\par\\pard\\sb0\\sa0 Tight\\par}"),
            QStringLiteral("Spaced out\nTight") },
        { "Windows-1251", rtf(kRussian), QStringLiteral("Привет, мир") },
        { "Windows-932",
            rtf("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Gothic;}}\\pard\\f0 "
                "\\'93\\'fa\\'96\\'7b\\'8c\\'ea \\'83e\\'83X\\'83g\\par}"),
            QStringLiteral("日本語 テスト") },
        { "mac", rtf("{\\rtf1\\mac\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\f0 caf\\'8e cr\\'8fme\\par}"),
            QStringLiteral("café crème") },
        { "8-bit characters", QString::fromUtf8("{\\rtf1\\ansi caf\xc3\xa9 \xe2\x82\xac 5\\par}"),
            QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac 5") },
        { "plain text, not RTF", QStringLiteral("line {one}\n\\par two"),
            QStringLiteral("line {one}\n\\par two") },
        { "no notes", QString(), QString() },
    };
}

void addNotesRows()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("text");
    for (const Notes& n : notesKinds())
        QTest::newRow(n.name) << n.rtf << n.text;
}

// Types text as key presses, any character included (keyClicks takes Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The item of a document image, by key.
std::unique_ptr<clsItem> itemIn(const QByteArray& bytes)
{
    AppState state;
    if (ReadDocument(bytes, state).status != DocumentReadResult::Ok)
        return nullptr;
    const int i = state.Items ? state.Items->FindByKey(kKey) : -1;
    return i > 0 ? state.Items->Remove(i) : nullptr;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestNotesKept : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { UseEditorTestFont(); }
    void init()
    {
        m_data = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
    }
    void cleanup()
    {
        CloseWindows<frmEdit>();
        m_main.reset();
        frmMain::documentIO() = DocumentIO();
        App().Running = false;
        Clock::reset();
        m_messages.reset();
        m_data.reset();
    }

    void uneditedNotesStayByteForByte_data() { addNotesRows(); }
    void uneditedNotesStayByteForByte();
    void editedNotesReadBackRight_data() { addNotesRows(); }
    void editedNotesReadBackRight();
    void showForLooking();

private:
    // A document file holding one item with these notes, loaded into a main
    // window that saves as the program does.
    void startWith(const QString& notes);
    // The item opened from the list by a double click.
    frmEdit* openFromList();
    // The window closed with Enter in its subject, then the program's exit.
    void closeAndExit(frmEdit* form);

    std::unique_ptr<TempDataHome> m_data;
    std::unique_ptr<MessageQueue> m_messages;
    std::unique_ptr<frmMain> m_main;
    QString m_path;
};

void TestNotesKept::startWith(const QString& notes)
{
    m_main = OpenTestMainWindow(kNow);
    auto item = std::make_unique<clsItem>();
    item->Init(QString(kFolderMyFolders));
    item->ItemKey = kKey;
    item->subject = QStringLiteral("Plans");
    item->priority = QString(kKindInformation);
    item->RichString = notes;
    App().Items->Add(std::move(item));
    CreateDataFolder();
    CreateBackupFolder();
    m_path = DefaultDocumentPath();
    QVERIFY(SaveDocument(m_path));
    ResetDocument();

    BindDocumentFiles();
    App().DocumentPath = m_path;
    QCOMPARE(m_main->LoadDocumentFile(), 1);
    m_main->LoadList();
    QCOMPARE(m_main->ListModel->rowCount(), 1);
}

frmEdit* TestNotesKept::openFromList()
{
    frmMain& w = *m_main;
    const QRect row = w.ListView1->visualRect(w.ListModel->index(0, kColumnSubject));
    QTest::mouseClick(w.ListView1->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(w.ListView1->viewport(), Qt::LeftButton, {}, row.center());
    const QList<frmEdit*> forms = VisibleWindows<frmEdit>();
    return forms.size() == 1 ? forms.first() : nullptr;
}

void TestNotesKept::closeAndExit(frmEdit* form)
{
    QPointer<frmEdit> guard(form);
    QTest::mouseClick(form->SubjectT, Qt::LeftButton);
    QTest::keyClick(form->SubjectT, Qt::Key_Return);
    QTRY_VERIFY(!guard || !guard->isVisible());
    QCOMPARE(App().OpenItemWindows, qint16(0));
    // What File > Exit runs (its menu does not show under the test platform
    // once a window with a browser has been open).
    m_main->DoExit();
    QVERIFY(!App().Running);
}

// Opening an item and closing it unchanged stores its notes as they were,
// down to what the editor does not show: in the document and in the backup.
void TestNotesKept::uneditedNotesStayByteForByte()
{
    QFETCH(QString, notes);
    QFETCH(QString, text);
    startWith(notes);
    frmEdit* form = openFromList();
    QVERIFY(form);
    QCOMPARE(form->RichTextBox1->toPlainText(), text);
    closeAndExit(form);

    const QByteArray document = readFile(m_path);
    const QByteArray backup = readFile(DailyBackupPath(kNow.date()));
    for (const QByteArray& file : { document, backup }) {
        QVERIFY(!file.isEmpty());
        std::unique_ptr<clsItem> saved = itemIn(file);
        QVERIFY(saved);
        QCOMPARE(saved->RichString, notes);
        // Byte for byte in the file itself.
        QVERIFY(notes.isEmpty() || file.contains(StringToCp1252(notes)));
    }
    QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->lastPrompt()));
}

// One character typed writes the notes anew, and they still read right.
void TestNotesKept::editedNotesReadBackRight()
{
    QFETCH(QString, notes);
    QFETCH(QString, text);
    startWith(notes);
    frmEdit* form = openFromList();
    QVERIFY(form);
    QCOMPARE(form->RichTextBox1->toPlainText(), text);
    if (form->TabStrip1->currentIndex() != 1) {
        QTest::mouseClick(form->TabStrip1, Qt::LeftButton, {}, form->TabStrip1->tabRect(1).center());
        QCOMPARE(form->TabStrip1->currentIndex(), 1);
    }
    QTest::mouseClick(form->RichTextBox1->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(form->RichTextBox1, Qt::Key_End, Qt::ControlModifier);
    const QString typed = QStringLiteral("ж");
    typeText(form->RichTextBox1, typed);
    closeAndExit(form);

    std::unique_ptr<clsItem> saved = itemIn(readFile(m_path));
    QVERIFY(saved);
    QVERIFY(saved->RichString != notes);
    QVERIFY(LooksLikeRtf(saved->RichString));
    QCOMPARE(UnstorableCharacters(saved->RichString), QStringList());
    QCOMPARE(saved->NotesPlainText(), text + typed);
    QTextDocument doc;
    RtfToDocument(saved->RichString, &doc);
    QCOMPARE(doc.toPlainText(), text + typed);
}

// With ND_NOTES_LOOK set, the same path on a real display: the editor shows
// the Windows-1251 notes for ND_LOOK_SECONDS before it closes.
void TestNotesKept::showForLooking()
{
    if (qEnvironmentVariableIsEmpty("ND_NOTES_LOOK"))
        QSKIP("set ND_NOTES_LOOK to look at the notes on a display");
    const QString notes = QString::fromLatin1(kRussian);
    startWith(notes);
    m_main->move(0, 0);
    frmEdit* form = openFromList();
    QVERIFY(form);
    form->move(120, 80);
    QTest::qWait(qEnvironmentVariableIntValue("ND_LOOK_SECONDS") * 1000);
    QCOMPARE(form->RichTextBox1->toPlainText(), QStringLiteral("Привет, мир"));
    closeAndExit(form);
    std::unique_ptr<clsItem> saved = itemIn(readFile(m_path));
    QVERIFY(saved);
    QCOMPARE(saved->RichString, notes);
}

QTEST_MAIN(TestNotesKept)
#include "test_notes_kept.moc"
