/*
 * Checks the ordered item collection: the sort rule CompareItems applies, where Add, AddFromFile,
 * AddBatch and ReplaceBatch put items, the key and row look-ups, and the observer notices. Most
 * checks hold the collection against a plain vector kept in step with referencePlace. They run
 * long random sequences from randomItem, whose small value sets make ties common. Positions and
 * list rows are 1-based throughout, with row 0 or -1 marking a hidden or missing entry. Recorder
 * logs the notices as text, and VisibleRowsModel shows that a Qt list model fed only by those
 * notices stays consistent.
 */
#include "TestSupport.h"

#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Holds only the fields the sort rule reads; make turns it into an item.
struct ItemShape
{
    int done = 0;
    int hasDate = 0;
    QDateTime date;
    QString kind = QStringLiteral("Task");
    QString subject;
};

std::unique_ptr<clsItem> make(const ItemShape& s, const QString& key = QString())
{
    auto it = std::make_unique<clsItem>();
    it->Done = static_cast<qint16>(s.done);
    it->HasDate = static_cast<qint16>(s.hasDate);
    // An invalid date leaves DateStart at 0.
    it->DateStart = s.date.isValid() ? DateToDouble(s.date) : 0;
    it->priority = s.kind;
    it->subject = s.subject;
    // The key defaults to empty, for tests that never look items up by key.
    it->ItemKey = key;
    return it;
}

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Random items from small domains so that ties on every rule are common.
std::unique_ptr<clsItem> randomItem(QRandomGenerator& rng, int serial)
{
    // Other is not a known kind, so it ranks 0 and mixes unknown kinds into the runs.
    static const char* const kinds[] = { "Critical", "Warning", "Task", "Question", "Document", "Information",
        "Web", "Contact", "Other" };
    static const char* const subjects[] = { "apple", "Apple", "banana", "Cherry", "", "date" };
    auto it = std::make_unique<clsItem>();
    // About a third of items are done, a quarter undated, and half visible.
    it->Done = static_cast<qint16>(rng.bounded(3) == 0 ? 1 : 0);
    it->HasDate = static_cast<qint16>(rng.bounded(4) == 0 ? 0 : 1);
    // Six day values, each with a fraction of 0, 0.25 or 0.5, so equal dates and equal times are
    // frequent.
    it->DateStart = 37680 + rng.bounded(6) + rng.bounded(3) * 0.25;
    it->priority = QLatin1String(kinds[rng.bounded(9)]);
    it->subject = QLatin1String(subjects[rng.bounded(6)]);
    it->ItemKey = QString::number(10000 + rng.bounded(40)); // duplicates on purpose
    it->Visible = static_cast<qint16>(rng.bounded(2) ? -1 : 0);
    it->xDuration = static_cast<qint16>(serial); // identity for the reference
    return it;
}

// The insertion scan as the collection's contract states it, on a plain vector.
int referencePlace(const std::vector<const clsItem*>& seq, const clsItem& item, bool beforeEqual)
{
    for (size_t i = 0; i < seq.size(); ++i) {
        // With beforeEqual true the scan stops at the first item not less than the new one,
        // placing it before its equals as Add does; with false it stops only at a greater item,
        // after its equals, as AddFromFile does. The result is 0-based.
        int c = clsItems::CompareItems(item, *seq[i]);
        if (beforeEqual ? c <= 0 : c < 0)
            return static_cast<int>(i);
    }
    return static_cast<int>(seq.size());
}

std::vector<const clsItem*> snapshot(const clsItems& items)
{
    std::vector<const clsItem*> v;
    // Collection positions run from 1 to count().
    for (int i = 1; i <= items.count(); ++i)
        v.push_back(items.Item(i));
    return v;
}

// Records every notification in order.
class Recorder : public clsItemsObserver
{
public:
    QStringList log;
    // The flag SetIsVisible gives each item; tests change it between adds.
    qint16 visibility = -1;
    clsItems* items = nullptr;

    void SetIsVisible(clsItem& item) override
    {
        // Logging the count at the moment of the call shows whether the item is already in the
        // collection.
        log << QStringLiteral("vis %1 count %2").arg(item.subject).arg(items ? items->count() : -1);
        item.Visible = visibility;
    }
    // fromFile is logged as 0 or 1.
    void itemAboutToBeInserted(int index, int row, bool fromFile) override
    {
        log << QStringLiteral("about+ %1 %2 %3").arg(index).arg(row).arg(fromFile);
    }
    void itemInserted(int index, int row, bool fromFile) override
    {
        log << QStringLiteral("+ %1 %2 %3").arg(index).arg(row).arg(fromFile);
    }
    void itemAboutToBeRemoved(int index, int row) override
    {
        log << QStringLiteral("about- %1 %2").arg(index).arg(row);
    }
    void itemRemoved(int index, int row) override { log << QStringLiteral("- %1 %2").arg(index).arg(row); }
    // The count logged here is the number of visible items about to arrive, and the row logged at
    // the end of the batch is that of the last visible one.
    void itemsAboutToBeAdded(int visibleCount) override
    {
        log << QStringLiteral("batch+ %1").arg(visibleCount);
    }
    void itemsAdded(int lastVisibleRow) override { log << QStringLiteral("batch %1").arg(lastVisibleRow); }
    void collectionDestroyed() override { log << QStringLiteral("destroyed"); }
};

// The visible rows as a list model, kept in step only by the notifications:
// what the main window's list model will do.
class VisibleRowsModel : public QAbstractListModel, public clsItemsObserver
{
public:
    // Registers at once, so no notice is missed from the first change on.
    explicit VisibleRowsModel(clsItems* items)
        : m_items(items)
    {
        m_items->addObserver(this);
    }
    ~VisibleRowsModel() override
    {
        // After collectionDestroyed m_items is null and there is no collection left to detach
        // from.
        if (m_items)
            m_items->removeObserver(this);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat list: only the invisible root has children.
        return parent.isValid() || !m_items ? 0 : m_items->VisibleCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_items || role != Qt::DisplayRole || !index.isValid())
            return QVariant();
        // Qt rows are 0-based and list rows 1-based, hence the +1 before the row is mapped to a
        // position.
        clsItem* it = m_items->Item(m_items->ListRowToIndex(index.row() + 1));
        return it ? QVariant(it->subject) : QVariant();
    }
    void itemAboutToBeInserted(int, int row, bool) override
    {
        // Row 0 means the item is hidden, so the model announces no insert; list row r is Qt row
        // r-1.
        if (row > 0)
            beginInsertRows(QModelIndex(), row - 1, row - 1);
    }
    void itemInserted(int, int row, bool) override
    {
        if (row > 0)
            endInsertRows();
    }
    void itemAboutToBeRemoved(int, int row) override
    {
        if (row > 0)
            beginRemoveRows(QModelIndex(), row - 1, row - 1);
    }
    void itemRemoved(int, int row) override
    {
        if (row > 0)
            endRemoveRows();
    }
    // The reset empties the view, and the null m_items makes rowCount and data return nothing from
    // then on.
    void collectionDestroyed() override
    {
        beginResetModel();
        m_items = nullptr;
        endResetModel();
    }

private:
    // Not owned; null once the collection has been destroyed.
    clsItems* m_items;
};
}

class TestItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordering_data();
    void ordering();
    void equalItemsAddBeforeFileAfter();
    void addMatchesLinearScan_data();
    void addMatchesLinearScan();
    void outOfOrderFileStillUsesScanPosition();
    void binarySearchOnSortedCollection();
    void findByKey();
    void findByKeyMatchesScanUnderChurn();
    void rowMapping();
    void rowMappingMatchesScanUnderChurn();
    void addBatchIsOneAddAfterAnother_data();
    void addBatchIsOneAddAfterAnother();
    void notificationsInOrder();
    void listModelStaysInStep();
    void outOfRangeIsHarmless();
};

void TestItems::ordering_data()
{
    QTest::addColumn<int>("aDone");
    QTest::addColumn<int>("aDated");
    QTest::addColumn<QDateTime>("aDate");
    QTest::addColumn<QString>("aKind");
    QTest::addColumn<QString>("aSubject");
    QTest::addColumn<int>("bDone");
    QTest::addColumn<int>("bDated");
    QTest::addColumn<QDateTime>("bDate");
    QTest::addColumn<QString>("bKind");
    QTest::addColumn<QString>("bSubject");
    QTest::addColumn<int>("expected");

    const QString task = QStringLiteral("Task");
    const QDateTime mar1 = at(2003, 3, 1, 10);
    const QDateTime mar3 = at(2003, 3, 3, 8);
    // Done outranks everything: an undone item on 3 March still comes before a done one on 1
    // March.
    QTest::newRow("not done before done, even when dated later")
        << 0 << 1 << mar3 << task << "z" << 1 << 1 << mar1 << task << "a" << -1;
    // Only Done 1 counts as done; 2 compares equal to 0 here.
    QTest::newRow("Done 2 is not done") << 2 << 0 << QDateTime() << task << "a" << 0 << 0 << QDateTime() << task
                                        << "a" << 0;
    QTest::newRow("dated Information before undated Critical")
        << 0 << 1 << mar3 << "Information" << "z" << 0 << 0 << QDateTime() << "Critical" << "a" << -1;
    // Undone dated items run oldest first, and done ones newest first.
    QTest::newRow("undone: 1 March before 3 March") << 0 << 1 << mar1 << task << "" << 0 << 1 << mar3 << task << ""
                                                     << -1;
    QTest::newRow("done: 3 March before 1 March") << 1 << 1 << mar1 << task << "" << 1 << 1 << mar3 << task << ""
                                                   << 1;
    // On the same date, time decides before kind: Contact at 9:00 follows Critical at 8:00.
    QTest::newRow("same day: earlier time first") << 0 << 1 << at(2003, 3, 1, 9) << "Contact" << "" << 0 << 1
                                                  << at(2003, 3, 1, 8) << "Critical" << "" << 1;
    QTest::newRow("done same day: later time first")
        << 1 << 1 << at(2003, 3, 1, 9) << task << "" << 1 << 1 << at(2003, 3, 1, 8) << task << "" << -1;
    QTest::newRow("year decides over month and day")
        << 0 << 1 << at(2002, 12, 31) << task << "" << 0 << 1 << at(2003, 1, 1) << task << "" << -1;
    // Undated items sort by kind rank, and their DateStart is not read.
    QTest::newRow("undated: Critical before Task")
        << 0 << 0 << mar3 << "Critical" << "z" << 0 << 0 << mar1 << task << "a" << -1;
    QTest::newRow("undated ignore their dates") << 0 << 0 << mar3 << task << "a" << 0 << 0 << mar1 << task << "a"
                                                << 0;
    // Pending is not a current kind, so it ranks 0 and comes before Critical.
    QTest::newRow("unknown kind before Critical") << 0 << 0 << QDateTime() << "Pending" << "z" << 0 << 0
                                                  << QDateTime() << "Critical" << "a" << -1;
    // Last comes the subject, compared without case using Unicode folding beyond ASCII, even
    // outside the BMP; a prefix comes first, and é lands after z rather than in its language's
    // place.
    QTest::newRow("subject ignores case: apple before Banana")
        << 0 << 1 << mar1 << task << "apple" << 0 << 1 << mar1 << task << "Banana" << -1;
    QTest::newRow("subjects differing only in case are equal")
        << 0 << 1 << mar1 << task << "APPLE" << 0 << 1 << mar1 << task << "apple" << 0;
    QTest::newRow("a prefix before the longer subject") << 0 << 0 << QDateTime() << task << "app" << 0 << 0
                                                        << QDateTime() << task << "Apple" << -1;
    QTest::newRow("letters past ASCII fold too") << 0 << 0 << QDateTime() << task << "Ship \u00C4PFEL" << 0 << 0
                                                 << QDateTime() << task << "ship \u00E4pfel" << 0;
    QTest::newRow("Kelvin sign folds to k") << 0 << 0 << QDateTime() << task << "\u212Aite" << 0 << 0
                                            << QDateTime() << task << "KITE" << 0;
    QTest::newRow("accented letter after z") << 0 << 0 << QDateTime() << task << "abc\u00E9" << 0 << 0
                                             << QDateTime() << task << "ABCZ" << 1;
    QTest::newRow("astral letters fold") << 0 << 0 << QDateTime() << task << "x\U00010400" << 0 << 0
                                         << QDateTime() << task << "X\U00010428" << 0;
    // Among done items, dated come before undated, as among undone ones.
    QTest::newRow("done dated before done undated") << 1 << 1 << mar1 << "Contact" << "" << 1 << 0 << QDateTime()
                                                    << "Critical" << "" << -1;
}

void TestItems::ordering()
{
    QFETCH(int, aDone);
    QFETCH(int, aDated);
    QFETCH(QDateTime, aDate);
    QFETCH(QString, aKind);
    QFETCH(QString, aSubject);
    QFETCH(int, bDone);
    QFETCH(int, bDated);
    QFETCH(QDateTime, bDate);
    QFETCH(QString, bKind);
    QFETCH(QString, bSubject);
    QFETCH(int, expected);

    clsItems items;
    items.Append(make({ aDone, aDated, aDate, aKind, aSubject }));
    items.Append(make({ bDone, bDated, bDate, bKind, bSubject }));
    // Swapping the pair must negate the result.
    QCOMPARE(items.CompareRecords(1, 2), expected);
    QCOMPARE(items.CompareRecords(2, 1), -expected);

    // Added b then a: a goes first unless it sorts after b (equal items:
    // the one added later goes before).
    clsItems sorted;
    sorted.Add(make({ bDone, bDated, bDate, bKind, bSubject }, QStringLiteral("b")));
    sorted.Add(make({ aDone, aDated, aDate, aKind, aSubject }, QStringLiteral("a")));
    if (expected <= 0)
        QCOMPARE(sorted.Item(1)->ItemKey, QStringLiteral("a"));
    else
        QCOMPARE(sorted.Item(1)->ItemKey, QStringLiteral("b"));
}

void TestItems::equalItemsAddBeforeFileAfter()
{
    const ItemShape same { 0, 1, at(2003, 3, 1, 10), QStringLiteral("Task"), QStringLiteral("Same") };
    clsItems items;
    // e sorts first by its earlier date and d last because it is done, so the equal items meet in
    // positions 2 to 4.
    items.Add(make({ 0, 1, at(2003, 2, 1), QStringLiteral("Task"), QStringLiteral("earlier") }, QStringLiteral("e")));
    items.Add(make(same, QStringLiteral("1")));
    items.Add(make({ 1, 0, QDateTime(), QStringLiteral("Task"), QStringLiteral("done") }, QStringLiteral("d")));
    // Add returns the new position; each Same item lands at 2, ahead of the equal ones already
    // there, so the keys end up in the order 3, 2, 1.
    QCOMPARE(items.Add(make(same, QStringLiteral("2"))), 2);
    QCOMPARE(items.Add(make(same, QStringLiteral("3"))), 2);
    QCOMPARE(items.Item(2)->ItemKey, QStringLiteral("3"));
    QCOMPARE(items.Item(3)->ItemKey, QStringLiteral("2"));
    QCOMPARE(items.Item(4)->ItemKey, QStringLiteral("1"));

    // Reading the same three items from an older file keeps their file order.
    clsItems file;
    // AddFromFile puts each equal item after those already present, at 1, 2 and 3, which pushes
    // done to position 4.
    file.AddFromFile(make({ 1, 0, QDateTime(), QStringLiteral("Task"), QStringLiteral("done") }));
    QCOMPARE(file.AddFromFile(make(same, QStringLiteral("1"))), 1);
    QCOMPARE(file.AddFromFile(make(same, QStringLiteral("2"))), 2);
    QCOMPARE(file.AddFromFile(make(same, QStringLiteral("3"))), 3);
    QCOMPARE(file.Item(4)->subject, QStringLiteral("done"));
}

void TestItems::addMatchesLinearScan_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("startUnsorted");
    QTest::newRow("sorted, seed 1") << 1u << false;
    QTest::newRow("sorted, seed 77") << 77u << false;
    QTest::newRow("unsorted file, seed 5") << 5u << true;
    QTest::newRow("unsorted file, seed 123") << 123u << true;
}

void TestItems::addMatchesLinearScan()
{
    QFETCH(quint32, seed);
    QFETCH(bool, startUnsorted);
    QRandomGenerator rng(seed);
    clsItems items;
    std::vector<const clsItem*> ref;
    int serial = 0;
    if (startUnsorted) {
        // Appended as stored, not in our order.
        for (int i = 0; i < 60; ++i) {
            auto it = randomItem(rng, ++serial);
            ref.push_back(it.get());
            items.Append(std::move(it));
        }
        // Append keeps the stored order, and for these seeds that order breaks the sort rule, as
        // this check confirms.
        QVERIFY(!items.isSorted());
    }
    for (int step = 0; step < 600; ++step) {
        // 40% Add, 30% AddFromFile and 30% Remove; an empty collection always gets an Add.
        int op = static_cast<int>(rng.bounded(10));
        if (op < 4 || items.count() == 0) {
            auto it = randomItem(rng, ++serial);
            int want = referencePlace(ref, *it, true);
            ref.insert(ref.begin() + want, it.get());
            // Both adds return the 1-based position, one more than the reference's 0-based place.
            QCOMPARE(items.Add(std::move(it)), want + 1);
        } else if (op < 7) {
            auto it = randomItem(rng, ++serial);
            int want = referencePlace(ref, *it, false);
            ref.insert(ref.begin() + want, it.get());
            QCOMPARE(items.AddFromFile(std::move(it)), want + 1);
        } else {
            int index = 1 + static_cast<int>(rng.bounded(items.count()));
            // Remove hands back ownership of the very object at that position.
            auto taken = items.Remove(index);
            QCOMPARE(taken.get(), ref[static_cast<size_t>(index - 1)]);
            ref.erase(ref.begin() + index - 1);
        }
        // The comparison is by pointer after every step, so ties must fall exactly where the scan
        // puts them.
        QVERIFY(snapshot(items) == ref);
    }
    // Checked from scratch: the tracked order state is right.
    bool sorted = true;
    for (size_t i = 1; i < ref.size(); ++i)
        sorted = sorted && clsItems::CompareItems(*ref[i - 1], *ref[i]) <= 0;
    QCOMPARE(items.isSorted(), sorted);
}

void TestItems::addBatchIsOneAddAfterAnother_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<bool>("startUnsorted");
    QTest::addColumn<int>("removals"); // items removed in the same pass (ReplaceBatch)
    QTest::newRow("large batch, seed 3") << 3u << 80 << false << 0;
    QTest::newRow("large batch, seed 41") << 41u << 200 << false << 0;
    QTest::newRow("small batch goes one by one") << 9u << 5 << false << 0;
    QTest::newRow("unsorted file goes one by one") << 17u << 80 << true << 0;
    QTest::newRow("large batch replacing 40 items") << 5u << 80 << false << 40;
    QTest::newRow("16 new items among 150: long gaps") << 7u << 16 << false << 0;
    QTest::newRow("16 new items replacing 10: long gaps") << 11u << 16 << false << 10;
    QTest::newRow("few removals and a small batch go one by one") << 23u << 5 << false << 3;
    QTest::newRow("removals from an unsorted file") << 29u << 30 << true << 25;
}

// Same order (ties included), positions, keys, rows and last-row notice as
// calling Add for each item of the batch in turn.
void TestItems::addBatchIsOneAddAfterAnother()
{
    QFETCH(quint32, seed);
    QFETCH(int, batchSize);
    QFETCH(bool, startUnsorted);
    QFETCH(int, removals);
    QRandomGenerator rng(seed);
    clsItems items;
    std::vector<const clsItem*> ref;
    int serial = 0;
    // 150 items, built either in sort order through Add or in stored order through Append.
    for (int i = 0; i < 150; ++i) {
        auto it = randomItem(rng, ++serial);
        if (startUnsorted) {
            ref.push_back(it.get());
            items.Append(std::move(it));
        } else {
            ref.insert(ref.begin() + referencePlace(ref, *it, true), it.get());
            items.Add(std::move(it));
        }
    }
    QCOMPARE(items.isSorted(), !startUnsorted);

    // Positions as they are before any change, some of them twice.
    std::vector<int> remove;
    // These are 1-based positions in the collection as it is before the batch, possibly repeated;
    // the first is pushed again so a duplicate is always there.
    for (int i = 0; i < removals; ++i)
        remove.push_back(1 + static_cast<int>(rng.bounded(150)));
    if (removals > 0)
        remove.push_back(remove.front());
    std::vector<int> gone = remove;
    // Erasing from the highest position down, each position once, keeps the lower positions valid
    // in ref.
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (int p : gone)
        ref.erase(ref.begin() + (p - 1));

    std::vector<std::unique_ptr<clsItem>> batch;
    for (int i = 0; i < batchSize; ++i) {
        auto it = randomItem(rng, ++serial);
        // The reference takes each batch item in turn, after the removals, as Add would.
        ref.insert(ref.begin() + referencePlace(ref, *it, true), it.get());
        batch.push_back(std::move(it));
    }
    // The collection must pass over a null entry without changing counts or positions.
    batch.insert(batch.begin() + 2, nullptr); // skipped
    const clsItem* last = batch.back().get();

    const int at = removals > 0 ? items.ReplaceBatch(remove, std::move(batch)) : items.AddBatch(std::move(batch));
    QCOMPARE(items.count(), static_cast<int>(ref.size()));
    QVERIFY(snapshot(items) == ref);
    // The return value is the final position of the last item in the batch.
    QCOMPARE(at, static_cast<int>(std::find(ref.begin(), ref.end(), last) - ref.begin()) + 1);

    // Random keys repeat, so FindByKey must return the lowest of several positions that share a
    // key.
    for (const clsItem* it : ref) {
        int first = -1;
        for (size_t i = 0; i < ref.size() && first < 0; ++i) {
            if (ref[i]->ItemKey == it->ItemKey)
                first = static_cast<int>(i) + 1;
        }
        QCOMPARE(items.FindByKey(it->ItemKey), first);
    }
    int row = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        // Hidden positions map to row 0, and visible ones get consecutive rows in both directions.
        if (!ref[i]->Visible) {
            QCOMPARE(items.IndexToListRow(static_cast<int>(i) + 1), 0);
            continue;
        }
        ++row;
        QCOMPARE(items.IndexToListRow(static_cast<int>(i) + 1), row);
        QCOMPARE(items.ListRowToIndex(row), static_cast<int>(i) + 1);
    }
    QCOMPARE(items.VisibleCount(), row);

    // The notices, to an observer that leaves the random flags as they are.
    if (batchSize >= 16 && !startUnsorted) {
        // A copy of the final order, built with Append before any observer is attached.
        clsItems again;
        for (const clsItem* it : ref) {
            auto copy = std::make_unique<clsItem>();
            CopyItemRecord(*copy, *it);
            again.Append(std::move(copy));
        }
        std::vector<std::unique_ptr<clsItem>> more;
        int visible = 0;
        for (int i = 0; i < 20; ++i) {
            more.push_back(randomItem(rng, ++serial));
            // visible counts the new items whose random flag is set.
            visible += more.back()->Visible ? 1 : 0;
        }
        const clsItem* lastMore = nullptr;
        for (const auto& it : more) {
            if (it->Visible)
                lastMore = it.get();
        }
        // Keep leaves the flags as randomItem set them, so the expected count and row hold.
        class Keep : public Recorder
        {
        public:
            void SetIsVisible(clsItem&) override { }
        } keep;
        again.addObserver(&keep);
        again.AddBatch(std::move(more));
        const std::vector<const clsItem*> now = snapshot(again);
        const int lastPosition
            = lastMore ? static_cast<int>(std::find(now.begin(), now.end(), lastMore) - now.begin()) + 1 : 0;
        const int expectedRow = lastPosition > 0 ? again.IndexToListRow(lastPosition) : 0;
        QVERIFY(expectedRow > 0 || !lastMore);
        // A batch gives exactly two notices and none per item: the visible count first, then the
        // row of the last visible new item, or 0 if none is visible.
        QCOMPARE(keep.log,
            QStringList(
                { QStringLiteral("batch+ %1").arg(visible), QStringLiteral("batch %1").arg(expectedRow) }));
        again.removeObserver(&keep);
    }
}

void TestItems::outOfOrderFileStillUsesScanPosition()
{
    // A version 86 file written elsewhere: the undated item is stored first.
    clsItems items;
    items.Append(make({ 0, 0, QDateTime(), QStringLiteral("Task"), QStringLiteral("undated") }, QStringLiteral("u")));
    items.Append(make({ 0, 1, at(2003, 3, 1), QStringLiteral("Task"), QStringLiteral("m1") }, QStringLiteral("1")));
    items.Append(make({ 0, 1, at(2003, 3, 5), QStringLiteral("Task"), QStringLiteral("m5") }, QStringLiteral("5")));
    items.Append(make({ 0, 1, at(2003, 3, 9), QStringLiteral("Task"), QStringLiteral("m9") }, QStringLiteral("9")));
    QVERIFY(!items.isSorted());

    // The scan stops at the first item it does not follow: the undated one.
    // A binary search over this sequence would answer 3.
    QCOMPARE(items.Add(make({ 0, 1, at(2003, 3, 7), QStringLiteral("Task"), QStringLiteral("m7") })), 1);
    // The scan meets m7 first and m6 sorts before it, so m6 also lands at position 1.
    QCOMPARE(items.AddFromFile(make({ 0, 1, at(2003, 3, 6), QStringLiteral("Task"), QStringLiteral("m6") })), 1);
    QVERIFY(!items.isSorted());

    QStringList order;
    for (int i = 1; i <= items.count(); ++i)
        order << items.Item(i)->subject;
    QCOMPARE(order, strings({ "m6", "m7", "undated", "m1", "m5", "m9" }));

    // Taking the misplaced items out and adding them again repairs the order;
    // from then on insertion is a binary search again.
    auto undated = items.Remove(3);
    // Removing undated is not enough, because m6 and m7 still come before m1.
    QVERIFY(!items.isSorted());
    auto m6 = items.Remove(1);
    auto m7 = items.Remove(1);
    // With m6 and m7 gone the rest is in order, and isSorted shows that without a new insert.
    QVERIFY(items.isSorted());
    // m7 goes after m1 and m5, undated after all four dated items, and m6 between m5 and m7.
    QCOMPARE(items.Add(std::move(m7)), 3);
    QCOMPARE(items.Add(std::move(undated)), 5);
    QCOMPARE(items.Add(std::move(m6)), 3);
    QVERIFY(items.isSorted());
    order.clear();
    for (int i = 1; i <= items.count(); ++i)
        order << items.Item(i)->subject;
    QCOMPARE(order, strings({ "m1", "m5", "m6", "m7", "m9", "undated" }));
}

void TestItems::binarySearchOnSortedCollection()
{
    QRandomGenerator rng(9);
    clsItems items;
    // Dates drawn from a 5000-day span; AddFromFile places each one in order, so the collection
    // stays sorted.
    for (int i = 0; i < 1024; ++i) {
        auto it = std::make_unique<clsItem>();
        it->HasDate = 1;
        it->DateStart = 37000 + rng.bounded(5000);
        it->priority = QStringLiteral("Task");
        items.AddFromFile(std::move(it));
    }
    QVERIFY(items.isSorted());
    // comparisonCount is read before and after, so the difference covers just the one Add below.
    const quint64 before = items.comparisonCount();
    auto it = std::make_unique<clsItem>();
    it->HasDate = 1;
    it->DateStart = 39000.5;
    items.Add(std::move(it));
    // log2(1024) = 10 probes; the scan would need hundreds.
    QVERIFY2(items.comparisonCount() - before <= 12,
        qPrintable(QString::number(items.comparisonCount() - before)));

    // A version 86 load appends without comparing anything.
    clsItems loaded;
    for (int i = 1; i <= items.count(); ++i) {
        auto copy = std::make_unique<clsItem>();
        CopyItemRecord(*copy, *items.Item(i));
        loaded.Append(std::move(copy));
    }
    QCOMPARE(loaded.comparisonCount(), quint64(0));
    // The copies are appended already in order, and the collection still reports sorted while no
    // comparison is counted.
    QVERIFY(loaded.isSorted());
}

void TestItems::findByKey()
{
    clsItems items;
    // All are undated Tasks, so they sort by subject alone, whatever the order they are added in.
    items.Add(make({ 0, 0, QDateTime(), QStringLiteral("Task"), QStringLiteral("c") }, QStringLiteral("K")));
    items.Add(make({ 0, 0, QDateTime(), QStringLiteral("Task"), QStringLiteral("b") }, QStringLiteral("k")));
    items.Add(make({ 0, 0, QDateTime(), QStringLiteral("Task"), QStringLiteral("d") }, QStringLiteral("K")));
    items.Add(make({ 0, 0, QDateTime(), QStringLiteral("Task"), QStringLiteral("a") }, QString()));
    // a(""), b(k), c(K), d(K)
    QCOMPARE(items.FindByKey(QStringLiteral("K")), 3);
    QCOMPARE(items.FindByKey(QStringLiteral("k")), 2);
    // An empty key finds nothing, even though item a has an empty key.
    QCOMPARE(items.FindByKey(QString()), -1);
    QCOMPARE(items.FindByKey(QStringLiteral("none")), -1);

    // Positions shift under the index: insert before, remove before.
    items.Add(make({ 0, 1, at(2003, 1, 1), QStringLiteral("Task"), QStringLiteral("first") }, QStringLiteral("f")));
    // f is dated and goes first, moving every other item down one place.
    QCOMPARE(items.FindByKey(QStringLiteral("K")), 4);
    auto c = items.Remove(4);
    QCOMPARE(c->subject, QStringLiteral("c"));
    QCOMPARE(items.FindByKey(QStringLiteral("K")), 4); // now d
    QCOMPARE(items.Item(4)->subject, QStringLiteral("d"));
    items.Remove(1);
    QCOMPARE(items.FindByKey(QStringLiteral("K")), 3);
    // A removed item's key is no longer found.
    QCOMPARE(items.FindByKey(QStringLiteral("f")), -1);
}

void TestItems::findByKeyMatchesScanUnderChurn()
{
    QRandomGenerator rng(4242);
    clsItems items;
    std::vector<std::unique_ptr<clsItem>> outside;
    int serial = 0;
    // 3000 random steps mix every kind of change, and after each one a key look-up is checked
    // against a plain scan.
    for (int step = 0; step < 3000; ++step) {
        int op = static_cast<int>(rng.bounded(12));
        // op 10 merges, 11 appends, 0 to 4 add, 5 to 7 remove and 8 to 9 add from file; on an
        // empty collection a merge or remove becomes an Add.
        if (op == 10 && items.count() > 0) {
            // A merge: some items leave and a batch arrives in one pass.
            std::vector<int> leaving;
            // Leaving positions may repeat, and either list may be empty.
            for (int n = static_cast<int>(rng.bounded(20)); n > 0; --n)
                leaving.push_back(1 + static_cast<int>(rng.bounded(items.count())));
            std::vector<std::unique_ptr<clsItem>> batch;
            for (int n = static_cast<int>(rng.bounded(20)); n > 0; --n)
                batch.push_back(randomItem(rng, ++serial));
            items.ReplaceBatch(std::move(leaving), std::move(batch));
        } else if (op == 11) {
            // Loading appends and drops the index until the next look-up.
            items.Append(randomItem(rng, ++serial));
        } else if (op < 5 || items.count() == 0) {
            if (!outside.empty() && rng.bounded(2)) {
                items.Add(std::move(outside.back())); // an item coming back from a window
                outside.pop_back();
            } else {
                items.Add(randomItem(rng, ++serial));
            }
        } else if (op < 8) {
            // Removed items are kept so that a later step can bring them back through Add.
            outside.push_back(items.Remove(1 + static_cast<int>(rng.bounded(items.count()))));
        } else {
            items.AddFromFile(randomItem(rng, ++serial));
        }
        // Keys are drawn from 42 values while items use only 40, so some look-ups must miss.
        const QString key = QString::number(10000 + rng.bounded(42));
        int expected = -1;
        for (int i = 1; i <= items.count(); ++i) {
            if (items.Item(i)->ItemKey == key) {
                expected = i;
                break;
            }
        }
        QCOMPARE(items.FindByKey(key), expected);
    }
}

void TestItems::rowMapping()
{
    clsItems items;
    for (int i = 0; i < 6; ++i) {
        auto it = make({ 0, 1, at(2003, 3, 1 + i), QStringLiteral("Task"), QString::number(i) });
        // Items 0 to 5 are dated 1 to 6 March and load in that order, so item i sits at position
        // i+1.
        it->Visible = static_cast<qint16>((i == 1 || i == 2 || i == 4) ? -1 : 0);
        items.AddFromFile(std::move(it));
    }
    // positions 1..6, visible: 2, 3, 5
    QCOMPARE(items.VisibleCount(), 3);
    QCOMPARE(items.ListRowToIndex(1), 2);
    QCOMPARE(items.ListRowToIndex(3), 5);
    // Row 0 and any row past the last give -1; a hidden or out-of-range position gives row 0.
    QCOMPARE(items.ListRowToIndex(4), -1);
    QCOMPARE(items.ListRowToIndex(0), -1);
    QCOMPARE(items.IndexToListRow(3), 2);
    QCOMPARE(items.IndexToListRow(4), 0);
    QCOMPARE(items.IndexToListRow(7), 0);

    // The list is reloaded: flags are set directly, then announced.
    for (int i = 1; i <= items.count(); ++i)
        items.Item(i)->Visible = static_cast<qint16>(i % 2 ? -1 : 0);
    // Flags changed directly are not seen until VisibilityChanged is called; after it, positions
    // 1, 3 and 5 are rows 1 to 3.
    items.VisibilityChanged();
    QCOMPARE(items.VisibleCount(), 3);
    QCOMPARE(items.ListRowToIndex(2), 3);
    QCOMPARE(items.IndexToListRow(5), 3);
}

void TestItems::rowMappingMatchesScanUnderChurn()
{
    QRandomGenerator rng(31337);
    clsItems items;
    int serial = 0;
    for (int step = 0; step < 800; ++step) {
        int op = static_cast<int>(rng.bounded(12));
        // Half the steps add, a quarter remove, a sixth add from file, and a twelfth redraw every
        // flag.
        if (op < 6 || items.count() == 0) {
            items.Add(randomItem(rng, ++serial));
        } else if (op < 9) {
            items.Remove(1 + static_cast<int>(rng.bounded(items.count())));
        } else if (op < 11) {
            items.AddFromFile(randomItem(rng, ++serial));
        } else {
            for (int i = 1; i <= items.count(); ++i)
                items.Item(i)->Visible = static_cast<qint16>(rng.bounded(2) ? -1 : 0);
            items.VisibilityChanged();
        }
        std::vector<int> rows;
        for (int i = 1; i <= items.count(); ++i) {
            // Any non-zero flag counts as visible.
            if (items.Item(i)->Visible != 0)
                rows.push_back(i);
        }
        QCOMPARE(items.VisibleCount(), static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) {
            QCOMPARE(items.ListRowToIndex(static_cast<int>(r) + 1), rows[r]);
            QCOMPARE(items.IndexToListRow(rows[r]), static_cast<int>(r) + 1);
        }
        // One past the last row maps to -1.
        QCOMPARE(items.ListRowToIndex(static_cast<int>(rows.size()) + 1), -1);
    }
}

void TestItems::notificationsInOrder()
{
    // Recorder outlives the collection so that it can log the destroyed notice.
    Recorder rec;
    {
        clsItems items;
        rec.items = &items;
        items.addObserver(&rec);
        // Each item's flag is the observer's answer to SetIsVisible, which is asked before the
        // item enters the collection, as the logged counts show.
        rec.visibility = -1;
        items.Add(make({ 0, 1, at(2003, 3, 5), QStringLiteral("Task"), QStringLiteral("b") }));
        rec.visibility = 0;
        items.Add(make({ 0, 1, at(2003, 3, 1), QStringLiteral("Task"), QStringLiteral("hidden") }));
        rec.visibility = -1;
        items.Add(make({ 0, 1, at(2003, 3, 3), QStringLiteral("Task"), QStringLiteral("a") }));
        items.AddFromFile(make({ 0, 1, at(2003, 3, 9), QStringLiteral("Task"), QStringLiteral("file") }));
        auto taken = items.Remove(3);
        QCOMPARE(taken->subject, QStringLiteral("b"));
        items.Remove(1);
        QCOMPARE(rec.log,
            strings({
                "vis b count 0", "about+ 1 1 0", "+ 1 1 0", // visible: row 1
                "vis hidden count 1", "about+ 1 0 0", "+ 1 0 0", // hidden: row 0
                "vis a count 2", "about+ 2 1 0", "+ 2 1 0", // after the hidden one, first row
                "about+ 4 0 1", "+ 4 0 1", // from a file: no visibility decision
                "about- 3 2", "- 3 2", // b was in row 2
                "about- 1 0", "- 1 0",
            }));
        // Cleared so that only the notice sent by the destructor remains.
        rec.log.clear();
    }
    QCOMPARE(rec.log, strings({ "destroyed" }));
}

void TestItems::listModelStaysInStep()
{
    auto items = std::make_unique<clsItems>();
    VisibleRowsModel model(items.get());
    // The tester checks every begin/end pair and row count the model reports, and fails the test
    // on any mismatch.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QRandomGenerator rng(7);
    int serial = 0;
    for (int step = 0; step < 300; ++step) {
        if (rng.bounded(3) || items->count() == 0)
            items->Add(randomItem(rng, ++serial)); // keeps its random Visible flag
        else
            items->Remove(1 + static_cast<int>(rng.bounded(items->count())));
        // The expected rows are the subjects of the visible items, in collection order.
        QStringList expected;
        for (int i = 1; i <= items->count(); ++i) {
            if (items->Item(i)->Visible)
                expected << items->Item(i)->subject;
        }
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.data(model.index(r), Qt::DisplayRole).toString();
        QCOMPARE(shown, expected);
    }
    items.reset(); // the document is reset under the model
    // collectionDestroyed emptied the model and left it with no pointer to the old collection.
    QCOMPARE(model.rowCount(), 0);
}

void TestItems::outOfRangeIsHarmless()
{
    clsItems items;
    // Removing from an empty collection returns an empty pointer.
    QVERIFY(!items.Remove(1));
    // Position 0 is out of range, because positions start at 1.
    QVERIFY(!items.Item(0));
    items.Add(make({}));
    QVERIFY(!items.Item(2));
    QVERIFY(!items.Remove(0));
    QCOMPARE(items.count(), 1);
    // A null item is refused with -1 and changes nothing.
    QCOMPARE(items.Add(nullptr), -1);
    QCOMPARE(items.count(), 1);
}

QTEST_GUILESS_MAIN(TestItems)
#include "test_items.moc"
