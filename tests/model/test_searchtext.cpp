/*
 * Tests the folded search text that a collection keeps for its items. FindFolded is checked
 * against a plain substring search on random three-letter strings. SearchText::folded is checked
 * against Qt's case folding of each unit. The per-item slices from clsItems::searchText() are
 * checked through a build, a removal and a move to another collection. Notes written as RTF must
 * be searched as their plain text.
 */
#include "TestSupport.h"

#include "model/SearchText.h"
#include "model/clsItems.h"

#include <QRandomGenerator>
#include <QtTest>

#include <string_view>

namespace {
// Builds a bare item with the "Task" priority and the given subject, so the collection tests
// control what its slice holds.
std::unique_ptr<clsItem> withSubject(const QString& subject)
{
    auto it = std::make_unique<clsItem>();
    it->priority = QStringLiteral("Task");
    it->subject = subject;
    return it;
}

// Reference answer: a raw UTF-16 substring search with no folding. An empty pattern is found at
// offset 0 of any haystack, including an empty one.
bool naiveFind(QStringView pattern, QStringView haystack)
{
    const std::u16string_view h(haystack.utf16(), size_t(haystack.size()));
    const std::u16string_view p(pattern.utf16(), size_t(pattern.size()));
    return h.find(p) != std::u16string_view::npos;
}
} // namespace

class TestSearchText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The block search must agree with a plain search at every offset and
    // length around its eight-unit blocks, including near misses whose first
    // and last units agree.
    void findAgreesWithPlainSearch()
    {
        // A fixed seed makes any failure repeat on every run, and QVERIFY2 prints the pattern and
        // haystack that failed.
        QRandomGenerator rng(99);
        // n runs 0..41 and m runs 1..11, so haystacks shorter than the pattern, equal to it and
        // several blocks longer are all tried. The cases with m > n can never match.
        for (int n = 0; n <= 41; ++n) {
            for (int m = 1; m <= 11; ++m) {
                for (int round = 0; round < 20; ++round) {
                    QString h(n, Qt::Uninitialized);
                    for (int i = 0; i < n; ++i)
                        h[i] = QChar(u'a' + char16_t(rng.bounded(3)));
                    QString p(m, Qt::Uninitialized);
                    for (int i = 0; i < m; ++i)
                        p[i] = QChar(u'a' + char16_t(rng.bounded(3)));
                    // Only even rounds with room for the pattern plant a copy, so odd rounds test
                    // purely random text.
                    if (n >= m && round % 2 == 0) {
                        // Plant the pattern, or a near miss of it.
                        const int at = rng.bounded(n - m + 1);
                        for (int i = 0; i < m; ++i)
                            h[at + i] = p[i];
                        // Every fourth round with m > 2 overwrites a middle unit with 'x', which
                        // lies outside the alphabet. The first and last units still agree, but
                        // that copy no longer matches. For example, m=5 at=3 sets h[5].
                        if (round % 4 == 0 && m > 2)
                            h[at + m / 2] = QChar(u'x');
                    }
                    // The expected value comes from naiveFind, so the check holds even when random
                    // text matches somewhere else or the planted copy was spoiled.
                    QVERIFY2(FindFolded(p, h) == naiveFind(p, h), qPrintable(p + QStringLiteral(" in ") + h));
                }
            }
        }
        // An empty pattern counts as found, even in an empty haystack. A one-unit pattern in an
        // empty haystack does not.
        QVERIFY(FindFolded(QString(), QString()));
        QVERIFY(!FindFolded(QStringLiteral("a"), QString()));
    }

    // The rows cover ASCII, Latin-1 letters including ß, the Greek sigma forms, Cyrillic, and a
    // surrogate pair.
    void foldingMatchesQt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QStringLiteral("Hello, WORLD 42!");
        QTest::newRow("latin-1") << QString::fromUtf8("ÄÖÜ äöü ß É");
        QTest::newRow("greek and cyrillic") << QString::fromUtf8("ΣΑΣ σας ДОМ");
        QTest::newRow("surrogate pair") << QString::fromUtf8("a😀B");
    }
    void foldingMatchesQt()
    {
        QFETCH(QString, text);
        const QString folded = SearchText::folded(text);
        // The folded text keeps the length unit for unit, so offsets into it line up with the
        // original. Each unit must equal QChar::toCaseFolded of that unit alone: ß stays one unit,
        // and each surrogate half is folded on its own.
        QCOMPARE(folded.size(), text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            QCOMPARE(folded.at(i), QChar(QChar::toCaseFolded(text.at(i).unicode())));
    }

    // A slice lasts until the collection takes the item in or out; an item
    // moved to another collection gets a slice there, not a stale one.
    void slicesFollowTheCollection()
    {
        clsItems a;
        a.Add(withSubject(QStringLiteral("First")));
        a.Add(withSubject(QStringLiteral("Second")));
        // A slice is the lowercased subject followed by a NUL unit.
        QCOMPARE(a.searchText().of(*a.Item(1)).toString(), QStringLiteral("first") + QChar(u'\0'));
        // This is the size of the whole text after the first request, so a second request can be
        // checked against it.
        const qsizetype built = a.searchText().size();
        QCOMPARE(a.searchText().of(*a.Item(1)).toString(), QStringLiteral("first") + QChar(u'\0'));
        QCOMPARE(a.searchText().size(), built); // not built twice

        // Removing "First" leaves its 6 units ("first" plus the NUL) counted as wasted rather than
        // dropped.
        std::unique_ptr<clsItem> moved = a.Remove(1);
        QCOMPARE(a.searchText().wasted(), qsizetype(6));
        // These changes are made while the item belongs to no collection, and its new slice in b
        // must show them.
        moved->subject = QStringLiteral("Renamed");
        moved->WebUsername = QStringLiteral("Ann");
        clsItems b;
        b.Add(withSubject(QStringLiteral("Other")));
        // b's text is already built before the moved item arrives.
        b.searchText().of(*b.Item(1));
        b.Add(std::move(moved));
        // The slice now holds the subject and WebUsername, each lowercased and ended by a NUL.
        QCOMPARE(b.searchText().of(*b.Item(2)).toString(),
            QStringLiteral("renamed") + QChar(u'\0') + QStringLiteral("ann") + QChar(u'\0'));
        // "Second", now at position 1, still gets its own correct slice after the removal.
        QCOMPARE(a.searchText().of(*a.Item(1)).toString(), QStringLiteral("second") + QChar(u'\0'));
    }

    void notesAreSearchedAsPlainText()
    {
        clsItems items;
        auto it = withSubject(QString());
        // The font table name and the control words such as \rtf1 and \b must not reach the search
        // text. "Call BOB" must come through, folded to "call bob".
        it->RichString = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Call \\b BOB\\b0\\par}");
        items.Add(std::move(it));
        const QString text = items.searchText().of(*items.Item(1)).toString();
        QVERIFY2(text.contains(QStringLiteral("call bob")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("arial")));
        QVERIFY(!text.contains(QStringLiteral("rtf")));
    }
};

QTEST_GUILESS_MAIN(TestSearchText)
#include "test_searchtext.moc"
