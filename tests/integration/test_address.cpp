/*
 * Data-driven Qt tests for two address helpers: NormalizeAddress, which turns typed text into a
 * full address, and BrowserShowsAddress, which decides whether an address is shown. Each test slot
 * named X takes its rows from the slot named X_data. QFETCH reads a column by the same name and
 * type that addColumn declared. A mismatch in either fails the run.
 */
#include "app/core/modAddress.h"

#include <QtTest>

class TestAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalizeAddress_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare host") << QStringLiteral("example.org") << QStringLiteral("http://example.org");
        QTest::newRow("host and path") << QStringLiteral("example.org/a/b.html?x=1")
                                       << QStringLiteral("http://example.org/a/b.html?x=1");
        QTest::newRow("http kept") << QStringLiteral("http://example.org") << QStringLiteral("http://example.org");
        QTest::newRow("https kept") << QStringLiteral("https://example.org") << QStringLiteral("https://example.org");
        QTest::newRow("upper-case scheme kept") << QStringLiteral("HTTP://EXAMPLE.ORG")
                                                << QStringLiteral("HTTP://EXAMPLE.ORG");
        QTest::newRow("mail address kept") << QStringLiteral("mailto:someone@example.org")
                                           << QStringLiteral("mailto:someone@example.org");
        QTest::newRow("file address kept") << QStringLiteral("file:///tmp/a.html") << QStringLiteral("file:///tmp/a.html");
        // "C:" could pass for a one-letter scheme, so both the backslash and forward-slash drive
        // forms are checked to stay as typed.
        QTest::newRow("drive letter kept") << QStringLiteral("C:\\pages\\a.htm") << QStringLiteral("C:\\pages\\a.htm");
        QTest::newRow("drive letter with slash kept") << QStringLiteral("d:/pages/a.htm")
                                                      << QStringLiteral("d:/pages/a.htm");
        QTest::newRow("host and port") << QStringLiteral("localhost:8080") << QStringLiteral("http://localhost:8080");
        QTest::newRow("host, port and path") << QStringLiteral("localhost:8080/x")
                                             << QStringLiteral("http://localhost:8080/x");
        QTest::newRow("address and port") << QStringLiteral("192.168.1.5:631/admin")
                                          << QStringLiteral("http://192.168.1.5:631/admin");
        QTest::newRow("about page kept") << QStringLiteral("about:blank") << QStringLiteral("about:blank");
        QTest::newRow("ftp kept") << QStringLiteral("FTP://files.example/") << QStringLiteral("FTP://files.example/");
        QTest::newRow("unknown word before colon") << QStringLiteral("odd:") << QStringLiteral("http://odd:");
        QTest::newRow("empty") << QString() << QStringLiteral("http://");
        QTest::newRow("telephone kept") << QStringLiteral("tel:+15550100") << QStringLiteral("tel:+15550100");
        QTest::newRow("short telephone number kept") << QStringLiteral("tel:911") << QStringLiteral("tel:911");
        QTest::newRow("internet call kept") << QStringLiteral("sip:pat@example.org")
                                            << QStringLiteral("sip:pat@example.org");
        QTest::newRow("download link kept") << QStringLiteral("magnet:?xt=urn:btih:0123")
                                            << QStringLiteral("magnet:?xt=urn:btih:0123");
        // 65535 is the largest 16-bit port, so it must still be read as a port and not as a
        // scheme.
        QTest::newRow("host and highest port") << QStringLiteral("example.org:65535/x")
                                               << QStringLiteral("http://example.org:65535/x");
    }

    // Web, file, about and drive-path addresses are expected true, while mail, telephone and
    // magnet addresses are expected false.
    void browserShowsAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shown");
        QTest::newRow("web page") << QStringLiteral("https://example.org/") << true;
        QTest::newRow("local file") << QStringLiteral("file:///tmp/a.html") << true;
        QTest::newRow("about page") << QStringLiteral("about:blank") << true;
        QTest::newRow("drive path") << QStringLiteral("C:\\pages\\a.htm") << true;
        QTest::newRow("mail") << QStringLiteral("mailto:pat@example.org") << false;
        QTest::newRow("telephone") << QStringLiteral("tel:+15550100") << false;
        QTest::newRow("download link") << QStringLiteral("magnet:?xt=urn:btih:0123") << false;
    }
    void browserShowsAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, shown);
        QCOMPARE(BrowserShowsAddress(address), shown);
    }
    void normalizeAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The copy leaves the fetched row value alone, so the next check compares the argument
        // itself after the call.
        QString text = typed;
        QCOMPARE(NormalizeAddress(text), expected);
        // The caller's text carries the result as well.
        QCOMPARE(text, expected);
    }
};

// Runs every slot with a non-GUI application object. The generated moc file is included because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAddress)
#include "test_address.moc"
