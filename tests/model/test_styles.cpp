/*
 * Checks that clsStyles and clsURLs behave as plain ordered lists with positions counted from 1.
 * Duplicate style names stay as separate entries, and a removal shifts the later entries down. A
 * URL entry may carry a name with an empty address.
 */
#include "TestSupport.h"

#include "model/clsStyles.h"
#include "model/clsURLs.h"

#include <QtTest>

namespace {
// Builds a style carrying only a name and a size, the two fields the test compares.
std::unique_ptr<clsStyle> style(const QString& name, qint16 size)
{
    auto s = std::make_unique<clsStyle>();
    s->name = name;
    s->Size = size;
    return s;
}
}

class TestStyles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stylesKeepOrderAndDuplicates();
    void urlsKeepOrder();
};

void TestStyles::stylesKeepOrderAndDuplicates()
{
    clsStyles styles;
    styles.Add(style(QStringLiteral("Heading"), 14));
    styles.Add(style(QStringLiteral("Body"), 10));
    // The second "Heading" gets a different size, so the size tells the two entries apart after
    // the removal.
    styles.Add(style(QStringLiteral("Heading"), 18));
    QCOMPARE(styles.count(), 3);
    QCOMPARE(styles.Item(1)->Size, qint16(14));
    QCOMPARE(styles.Item(3)->Size, qint16(18));

    // Removing position 1 moves "Body" to 1 and the 18-point "Heading" to 2.
    styles.Remove(1);
    QCOMPARE(styles.count(), 2);
    QCOMPARE(styles.Item(1)->name, QStringLiteral("Body"));
    QCOMPARE(styles.Item(2)->name, QStringLiteral("Heading"));
    QCOMPARE(styles.Item(2)->Size, qint16(18));
}

void TestStyles::urlsKeepOrder()
{
    clsURLs urls;
    urls.Add(QStringLiteral("b"), QStringLiteral("http://b"));
    urls.Add(QStringLiteral("a"), QString()); // a name without an address
    QCOMPARE(urls.count(), 2);
    QCOMPARE(urls.Item(1)->name, QStringLiteral("b"));
    // The null address is stored as given, not dropped or replaced.
    QCOMPARE(urls.Item(2)->url, QString());
}

QTEST_GUILESS_MAIN(TestStyles)
#include "test_styles.moc"
