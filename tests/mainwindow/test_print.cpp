/*
 * Tests printing from the main window by sending output to a PDF file and reading it back with the
 * poppler command-line tools: text per page, word boxes on the first page, pages counted and pages
 * rendered to pixels. Each test adds items through App().Items, switches the view if needed, then
 * goes through File > Print..., the preview and the print dialog via printThroughPreview. init
 * points the window's printer at an A4 portrait PDF in a fresh data directory, so page geometry is
 * fixed for the pixel checks. MessageQueue records message boxes instead of showing them, which
 * lets tests assert what the user would have been told.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "mainwindow/CalendarView.h"
#include "mainwindow/ClickLabel.h"
#include "mainwindow/frmMain.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableView>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
const QDateTime kNow(QDate(2024, 5, 15), QTime(10, 0, 0));

// The subject doubles as the ItemKey, so tests can find the item again by its subject. The raw
// pointer stays valid only while the collection owns the item.
clsItem* addItem(const QString& subject, const QString& kind = QString(kKindTask))
{
    auto it = std::make_unique<clsItem>();
    it->Init(QString(kFolderMyFolders));
    it->ItemKey = subject;
    it->subject = subject;
    it->priority = kind;
    clsItem* raw = it.get();
    App().Items->Add(std::move(it));
    return raw;
}

// days goes into xDuration; the calendar test gives 3 and expects the item on four days, the start
// day included. HasDate and hasTime are stored as 1 or 0, not as bools.
void addDated(const QString& subject, const QDateTime& due, bool timed, int days = 0)
{
    auto it = std::make_unique<clsItem>();
    it->Init(QString(kFolderMyFolders));
    it->ItemKey = subject;
    it->subject = subject;
    it->priority = QString(kKindTask);
    it->HasDate = 1;
    it->hasTime = timed ? 1 : 0;
    it->xDuration = static_cast<qint16>(days);
    it->DateStart = DateToDouble(due);
    App().Items->Add(std::move(it));
}

// Text of the PDF's pages first..last, as a text extractor reads them.
QString pdfText(const QString& pdf, int first = 0, int last = 0)
{
    // -layout keeps the printed columns side by side in the text, so a heading and its row stay on
    // one line. With first at 0 no -f/-l is passed and the whole document is read; "-" sends the
    // text to standard output.
    QStringList args { QStringLiteral("-layout") };
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // On a timeout or a non-zero exit a marker string comes back instead of an empty one, so
    // contains() checks fail with readable output rather than passing on nothing.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Reads the "Pages:" line of pdfinfo's report; -1 means the tool timed out or printed no such
// line.
int pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { pdf });
    if (!p.waitForFinished(30000))
        return -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// One word as pdftotext -bbox reports it; box is in PDF points from the top-left of the page.
struct Word
{
    QString text;
    QRectF box;
};

// The words of the PDF's first page with their boxes, in points.
QList<Word> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            pdf, QStringLiteral("-") });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // Each match captures xMin, yMin, xMax, yMax and the word text, in that order; the first four
    // become the corners of the box.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({ m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())) });
    }
    return words;
}

// The page as pixels, at 72 dots an inch: one pixel is 20 twips.
QImage pdfImage(const QString& pdf, int page)
{
    // -singlefile makes pdftoppm write exactly base + ".png", with no page-number suffix, so the
    // file name is known in advance. A null image comes back on failure.
    const QString base = pdf + QStringLiteral("-page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                            QString::number(page), QStringLiteral("-l"), QString::number(page),
                                            QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QImage();
    return QImage(base + QStringLiteral(".png"));
}

// Dark pixels (text and lines) inside a rectangle.
int darkPixels(const QImage& image, const QRect& r)
{
    int n = 0;
    // The rectangle is clipped to the image, so a box partly off the page counts only the pixels
    // that exist.
    for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y) {
        for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x) {
            // A pixel counts as dark when its grey level is below 110 of 255, which leaves light
            // fills such as the header grey uncounted.
            if (qGray(image.pixel(x, y)) < 110)
                ++n;
        }
    }
    return n;
}
} // namespace

class TestPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // All three tools are run as external processes; without them every test would fail on
        // tool output, so the whole run stops here with a hint.
        for (const char* tool : { "pdftotext", "pdftoppm", "pdfinfo" })
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                "poppler-utils are needed (scripts/install-deps.sh)");
    }
    void init()
    {
        m_data = std::make_unique<TempDataHome>();
        m_messages = std::make_unique<MessageQueue>();
        m_main = OpenTestMainWindow(kNow);
        m_pdf = m_data->path() + QStringLiteral("/out.pdf");
        QPrinter* printer = m_main->Printer();
        // PDF output to a known file replaces a real printer; A4 portrait fixes the page rectangle
        // the pixel tests compute from.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdf);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
    }
    void cleanup()
    {
        // Torn down in reverse order of creation; Clock::reset after each test returns the clock
        // to its default.
        m_main.reset();
        m_messages.reset();
        m_data.reset();
        Clock::reset();
    }

    // A list longer than a page: each page has its head, title, date, time
    // and number.
    void longList()
    {
        // 80 rows are more than one A4 page holds, forcing at least a second page; zero-padded
        // numbers make "Errand 01" not also match "Errand 1x".
        for (int i = 1; i <= 80; ++i)
            addItem(QStringLiteral("Errand %1").arg(i, 2, 10, QLatin1Char('0')));
        m_main->LoadList();
        QVERIFY(printThroughPreview());
        QVERIFY(QFile::exists(m_pdf));
        const int pages = pdfPages(m_pdf);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdfText(m_pdf, page, page);
            // "- 2 -"; the text extractor may drop the spaces.
            const QRegularExpression number(QStringLiteral("-\\s*%1\\s*-").arg(page));
            QVERIFY2(text.contains(number), qPrintable(QString::number(page)));
            // The header date and time come from the window's clock, which OpenTestMainWindow set
            // to kNow, so they match on every page.
            for (const QString& head : { QStringLiteral("Subject"), QStringLiteral("Date"), QStringLiteral("Time"),
                     QStringLiteral("Folder"), QStringLiteral("My Folders"), FormatLongDate(Clock::nowDouble()),
                     FormatMediumTime(Clock::nowDouble()) })
                QVERIFY2(text.contains(head), qPrintable(head + QStringLiteral(" on page ") + QString::number(page)));
        }
        const QString all = pdfText(m_pdf);
        for (int i = 1; i <= 80; ++i)
            QVERIFY(all.contains(QStringLiteral("Errand %1").arg(i, 2, 10, QLatin1Char('0'))));
        // The last row of the first page is followed by the first of the second.
        const QString first = pdfText(m_pdf, 1, 1);
        const QString second = pdfText(m_pdf, 2, 2);
        QVERIFY(first.contains(QLatin1String("Errand 01")));
        QVERIFY(!second.contains(QLatin1String("Errand 01")));
    }

    void emptyListPrintsNothing()
    {
        // With no items the print path must produce no file at all and show no message.
        m_main->LoadList();
        QVERIFY(printThroughPreview());
        QVERIFY(!QFile::exists(m_pdf));
        QVERIFY(m_messages->shown.isEmpty());
    }

    // The header box is filled before its texts are drawn: on paper the
    // texts show, not only to a text extractor.
    void headerTextVisibleOnPaper()
    {
        addItem(QStringLiteral("Errand"));
        m_main->LoadList();
        QVERIFY(printThroughPreview());
        const QImage page = pdfImage(m_pdf, 1);
        QVERIFY(!page.isNull());
        // Row height h in twips, as the list has it; 20 twips a pixel at 72 dpi.
        const QRectF paper = m_main->Printer()->pageRect(QPrinter::Point);
        const double h = rowHeightTwips();
        const QRect headerBox(int(paper.left() + (300 + 2 * h) / 20), int(paper.top() + (5 * h + 40) / 20),
            int((2000) / 20), int((h - 80) / 20));
        QVERIFY2(darkPixels(page, headerBox) > 10, "the Subject header is not visible");
        // Grey fill is there too.
        QCOMPARE(QColor(page.pixel(headerBox.right() + 40, headerBox.center().y())), QColor(232, 232, 232));
    }

    // Webs print as the list shows them: passwords masked, long folder names
    // shortened; the ordinary table prints the folder name whole.
    void layouts_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Each row gives the view to click, strings that must appear in the PDF text and strings
        // that must not; the same single item is printed in every view.
        QTest::newRow("items") << int(ViewFolder)
                               << strings({ "My Folders", "Bookmark shop", "Very long folder name" })
                               << strings({ "Address" });
        QTest::newRow("webs") << int(ViewWebs)
                              << strings({ "My Folders Webs", "Address", "Username", "Password", "example.com",
                                  "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022", "Very long", "..." })
                              << strings({ "s3cr3t-pass", "Very long folder name" });
        QTest::newRow("contacts") << int(ViewContacts)
                                  << strings({ "My Folders Contacts", "Name", "Cellular", "Pager", "Ann Example",
                                      "555-0100" })
                                  << strings({ "Very long folder name" });
    }
    void layouts()
    {
        QFETCH(int, view);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // The item is created as a web entry, then taken out of the collection, filled in with web
        // and contact fields and put back, because Remove hands over ownership through a
        // unique_ptr.
        clsItem* web = addItem(QStringLiteral("Bookmark shop"), QString(kKindWeb));
        const QString key = web->ItemKey;
        std::unique_ptr<clsItem> item = App().Items->Remove(App().Items->FindByKey(key));
        item->WebURL = QStringLiteral("http://example.com/");
        item->WebUsername = QStringLiteral("ann");
        item->WebPassword = QStringLiteral("s3cr3t-pass");
        item->ContactName = QStringLiteral("Ann Example");
        item->ContactPhoneHome = QStringLiteral("555-0100");
        item->Project = QStringLiteral("Very long folder name");
        App().Items->Add(std::move(item));
        // View constants are 1-based while lblView is indexed from 0, hence view - 1.
        QTest::mouseClick(m_main->lblView[view - 1], Qt::LeftButton);
        QVERIFY(printThroughPreview());
        const QString text = pdfText(m_pdf);
        for (const QString& s : present)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in:\n") + text));
        for (const QString& s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" printed")));
    }

    // Portrait paper is narrower than all the contact columns: they shrink,
    // the names stay readable and no heading runs into the next.
    void contactsOnPortraitPaper()
    {
        clsItem* added = addItem(QStringLiteral("Riverside Veterinary Clinic"), QString(kKindContact));
        std::unique_ptr<clsItem> item = App().Items->Remove(App().Items->FindByKey(added->ItemKey));
        item->ContactName = QStringLiteral("Annabelle Example-Smith");
        // Every phone field gets the same long value, so each column needs more width than
        // portrait paper can give.
        for (QString* phone : { &item->ContactPhoneHome, &item->ContactPhoneWork, &item->ContactPhoneCell,
                 &item->ContactPhoneFax, &item->ContactPhonePager })
            *phone = QStringLiteral("555-555-5555 x5555");
        item->Project = QStringLiteral("Very long folder name");
        App().Items->Add(std::move(item));
        QTest::mouseClick(m_main->lblView[ViewContacts - 1], Qt::LeftButton);
        QVERIFY(printThroughPreview());
        const QList<Word> words = pdfWords(m_pdf);
        QVERIFY(!words.isEmpty());
        // The heading row is found through the "Subject" word; every word whose top lies within 2
        // points of it is taken as a heading.
        double headerY = -1;
        for (const Word& w : words) {
            if (w.text == QLatin1String("Subject"))
                headerY = w.box.top();
        }
        QVERIFY(headerY >= 0);
        QList<Word> headings;
        for (const Word& w : words) {
            if (qAbs(w.box.top() - headerY) < 2)
                headings << w;
        }
        std::sort(headings.begin(), headings.end(), [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
        QStringList order;
        for (const Word& w : headings)
            order << w.text;
        QCOMPARE(order, strings({ "Subject", "Name", "Home", "Work", "Cellular", "Fax", "Pager", "Folder" }));
        // After sorting left to right, each heading must end before the next one starts, so no two
        // heading boxes overlap.
        for (int i = 1; i < headings.size(); ++i)
            QVERIFY2(headings[i - 1].box.right() < headings[i].box.left(),
                qPrintable(headings[i - 1].text + QStringLiteral(" runs into ") + headings[i].text));
        const QString text = pdfText(m_pdf);
        // Only the leading part of each long name is checked, since shrunk columns may cut off the
        // end.
        QVERIFY2(text.contains(QLatin1String("Annabelle Exam")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Riverside Vet")), qPrintable(text));
    }

    // The calendar prints the month shown, with its items, whatever the list.
    void calendar()
    {
        addDated(QStringLiteral("Gym"), QDateTime(QDate(2024, 6, 12), QTime(15, 5)), true);
        addDated(QStringLiteral("Trip"), QDateTime(QDate(2024, 6, 28), QTime(0, 0)), false, 3);
        addDated(QStringLiteral("Elsewhen"), QDateTime(QDate(2024, 9, 2), QTime(0, 0)), false);
        addItem(QStringLiteral("Undated"));
        // The calendar opens on the clock's month, May 2024; cmdNext moves it to June, which holds
        // Gym and Trip but not Elsewhen in September.
        QTest::mouseClick(m_main->lblView[ViewCalendar - 1], Qt::LeftButton);
        QTest::mouseClick(m_main->cmdNext, Qt::LeftButton);
        QVERIFY(printThroughPreview());
        QCOMPARE(pdfPages(m_pdf), 1);
        const QString text = pdfText(m_pdf);
        for (const char* s : { "June, 2024", "Sunday", "Saturday", "03:05p Gym" })
            QVERIFY2(text.contains(QLatin1String(s)), qPrintable(QLatin1String(s) + QStringLiteral(" in\n") + text));
        // 28 June to 1 July: four days.
        QCOMPARE(text.count(QLatin1String("Trip")), 4);
        QVERIFY(!text.contains(QLatin1String("Elsewhen")));
        QVERIFY(!text.contains(QLatin1String("Undated")));

        // Day numbers show on paper through the cell fills.
        const QImage page = pdfImage(m_pdf, 1);
        QVERIFY(!page.isNull());
        const QRectF paper = m_main->Printer()->pageRect(QPrinter::Point);
        // Widths are in twips: the page width in points times 20, less 1000 twips, split into
        // seven columns. For a page 500 points wide, w is 9000 and cw is round(9000 / 7) = 1286.
        const double w = paper.width() * 20 - 1000;
        const double cw = std::round(w / 7);
        // 12 June: cell 18 of June 2024 (column 3, row 2); its number sits at the top right.
        const QRect number(int(paper.left() + (500 + 4 * cw - 400) / 20), int(paper.top() + (1300 + 0) / 20), 20, 12);
        // Six rows share the page height less 1800 twips; the translation moves the number box one
        // column left and two rows down from its first-row position.
        const double ch = std::round((paper.height() * 20 - 1800) / 6);
        const QRect cell12 = number.translated(int(-cw / 20), int(2 * ch / 20));
        QVERIFY2(darkPixels(page, cell12) > 5, "day number not visible");
    }

    // The page set-up dialog comes from File > Page Setup...; cancelling it
    // changes nothing.
    void pageSetupCancel()
    {
        const QPageLayout before = m_main->Printer()->pageLayout();
        bool opened = false;
        // The handler is registered before the menu entry is chosen, since the modal dialog blocks
        // until it is closed.
        whenModalOpens<QDialog>(this, [&](QDialog* d) {
            opened = true;
            d->reject();
        });
        chooseMenuEntry(m_main->mnuFile, "mnuFilePageSetup");
        QVERIFY(opened);
        QVERIFY(m_main->Printer()->pageLayout().isEquivalentTo(before));
    }

    // The print dialog refuses every output file it cannot write, so the
    // pages go to such a file directly, as after a printer failed.
    void printerError()
    {
        addItem(QStringLiteral("Errand"));
        m_main->LoadList();
        // A printer of its own, writing into a directory that does not exist, makes the write fail
        // inside PrintPages without any dialog.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_data->path() + QStringLiteral("/missing/out.pdf"));
        m_main->PrintPages(&printer);
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown[0].title, QStringLiteral("Printer Error"));
        QVERIFY(m_messages->shown[0].prompt.startsWith(QLatin1String("Error ")));
        QVERIFY(m_messages->shown[0].prompt.contains(QLatin1String(" - ")));
        // Masking with 0x7 keeps only the button-set bits of the style, so icon flags added to the
        // message do not affect the comparison.
        QCOMPARE(m_messages->shown[0].style & 0x7, int(vbOKCancel));
        QVERIFY(!m_messages->shown[0].idleWhileShown);
    }

private:
    double rowHeightTwips() const
    {
        // The list's default row height in pixels times 15 twips a pixel, as at 96 dots an inch; a
        // 20-pixel row gives 300 twips.
        return m_main->ListView1->verticalHeader()->defaultSectionSize() * 15.0;
    }

    // File > Print..., the preview's Print button, then OK in the print dialog.
    bool printThroughPreview()
    {
        bool previewSeen = false;
        bool dialogSeen = false;
        // Handlers nest in the order the windows appear: the print dialog handler is set up inside
        // the preview handler, before the preview's Print button is clicked, and the message-box
        // handler inside the dialog handler, before OK.
        whenModalOpens<QPrintPreviewDialog>(this, [&](QPrintPreviewDialog* preview) {
            previewSeen = true;
            whenModalOpens<QPrintDialog>(this, [&](QPrintDialog* dialog) {
                dialogSeen = true;
                // A complaint of the dialog about the output file is recorded and closed.
                whenModalOpens<QMessageBox>(dialog, [this, dialog, preview](QMessageBox* box) {
                    m_dialogComplaints << box->text();
                    box->reject();
                    // The dialog and preview are rejected on the next event-loop pass, after the
                    // message box has closed, so the nested modal loops unwind in order.
                    QTimer::singleShot(0, dialog, [dialog, preview] {
                        dialog->reject();
                        preview->reject();
                    });
                });
                auto* box = dialog->findChild<QDialogButtonBox*>();
                QAbstractButton* ok = nullptr;
                if (box) {
                    for (QAbstractButton* b : box->buttons()) {
                        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                            ok = b;
                    }
                }
                if (ok)
                    QTest::mouseClick(ok, Qt::LeftButton);
                else
                    dialog->accept();
            });
            QToolButton* print = nullptr;
            for (QToolButton* b : preview->findChildren<QToolButton*>()) {
                // Ampersands are removed because the action text may carry a mnemonic marker; with
                // no Print button found the preview is rejected and printing never starts.
                if (b->defaultAction() && b->defaultAction()->text().remove(QLatin1Char('&')) == QLatin1String("Print"))
                    print = b;
            }
            if (print)
                QTest::mouseClick(print, Qt::LeftButton);
            else
                preview->reject();
        });
        chooseMenuEntry(m_main->mnuFile, "mnuFilePrint");
        // True only if both the preview and the print dialog opened; whether a PDF was written is
        // left to the caller.
        return previewSeen && dialogSeen;
    }

    std::unique_ptr<TempDataHome> m_data;
    std::unique_ptr<MessageQueue> m_messages;
    std::unique_ptr<frmMain> m_main;
    QString m_pdf;
    // Texts of message boxes the print dialog raised, collected by printThroughPreview.
    QStringList m_dialogComplaints;
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
