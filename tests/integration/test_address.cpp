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
        QTest::newRow("drive letter kept") << QStringLiteral("C:\\pages\\a.htm") << QStringLiteral("C:\\pages\\a.htm");
        QTest::newRow("port counts as colon") << QStringLiteral("localhost:8080") << QStringLiteral("localhost:8080");
        QTest::newRow("colon at the end") << QStringLiteral("odd:") << QStringLiteral("odd:");
        QTest::newRow("empty") << QString() << QStringLiteral("http://");
    }
    void normalizeAddress()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QString text = typed;
        QCOMPARE(NormalizeAddress(text), expected);
        // The caller's text carries the result as well.
        QCOMPARE(text, expected);
    }
};

QTEST_GUILESS_MAIN(TestAddress)
#include "test_address.moc"
