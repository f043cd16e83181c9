// A participant in its own process, for the multi-process sharing tests.
//   share_participant hold SHAREDFILE
//       takes the shared file's lock, prints "locked" and waits to be killed
//   share_participant loop SHAREDFILE DOCUMENT NAME ITERATIONS SECONDS SEED LOG [PAYLOAD]
//       adds, edits and withdraws shared items and merges after each step;
//       logs "add KEY" and "withdraw KEY" lines; saves the document at the end.
//       PAYLOAD makes each new item's notes that many bytes long.
// Exit codes: 0 done, 2 usage, 4 document unreadable, 5 the shared file
// did not parse after a merge, 6 document not saved.

#include "app/core/AppState.h"
#include "app/core/Clock.h"
#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/ShareDocument.h"
#include "storage/SharedFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {
int hold(const QString& shared)
{
    auto lock = TryLockSharedFile(shared, 10000);
    if (!lock)
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    QThread::sleep(60);
    return 0;
}

// Positions of the items in the given state.
QList<int> positionsWithState(clsItems& items, qint16 shared)
{
    QList<int> out;
    for (int i = 1; i <= items.count(); ++i) {
        if (items.Item(i)->ItemShared == shared)
            out.append(i);
    }
    return out;
}

bool fileParses(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const SharedFileContents c = ReadSharedFile(f.readAll());
    return c.status == SharedFileContents::Ok || c.status == SharedFileContents::Empty;
}

int loop(const QStringList& a)
{
    const QString shared = a.at(0);
    const QString document = a.at(1);
    const QString name = a.at(2);
    const int iterations = a.at(3).toInt();
    const int seconds = a.at(4).toInt();
    QRandomGenerator random(a.at(5).toUInt());
    QFile log(a.at(6));
    const int payload = a.size() > 7 ? a.at(7).toInt() : 0;
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return 2;

    AppState state;
    QString error;
    if (!ReadDocumentFile(document, state, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 4;
    }
    state.SharedFilePath = shared;
    state.Running = true;
    state.Idle = true;
    clsItems& items = *state.Items;

    QElapsedTimer elapsed;
    elapsed.start();
    int merged = 0, busy = 0, edits = 0;
    for (int i = 0; i < iterations && elapsed.elapsed() < qint64(seconds) * 1000; ++i) {
        const int action = static_cast<int>(random.bounded(10));
        const QList<int> inFile = positionsWithState(items, SharedInFile);
        if (action < 4) {
            auto it = std::make_unique<clsItem>();
            it->Init(QStringLiteral("Folder %1").arg(random.bounded(5)));
            it->subject = QStringLiteral("%1 item %2").arg(name).arg(i);
            if (payload > 0)
                it->RichString = QString(payload, QLatin1Char('n'));
            const QString key = it->ItemKey;
            ShareItemAt(items, items.Add(std::move(it)));
            log.write(QStringLiteral("add %1\n").arg(key).toLatin1());
        } else if (action < 7 && !inFile.isEmpty()) {
            const int p = inFile.at(static_cast<int>(random.bounded(inFile.size())));
            std::unique_ptr<clsItem> it = items.Remove(p);
            it->subject = QStringLiteral("%1 edit %2").arg(name).arg(i);
            it->ItemDate = Clock::nowDouble();
            items.Add(std::move(it));
            ++edits;
        } else if (action == 7 && !inFile.isEmpty()) {
            const int p = inFile.at(static_cast<int>(random.bounded(inFile.size())));
            const QString key = items.Item(p)->ItemKey;
            DeleteOrWithdrawItemAt(items, p, true);
            log.write(QStringLiteral("withdraw %1\n").arg(key).toLatin1());
        }

        const MergeResult r = MergeSharedFile(state);
        if (r.status == MergeResult::Merged || r.status == MergeResult::Filled)
            ++merged;
        else if (r.status == MergeResult::Busy)
            ++busy;
        if (!fileParses(shared)) {
            log.write("BADFILE\n");
            return 5;
        }
        QThread::usleep(random.bounded(3000));
    }
    if (!WriteDocumentFile(document, state, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 6;
    }
    std::printf("%s: %d merged, %d busy, %d edits\n", qPrintable(name), merged, busy, edits);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("hold"))
        return hold(args.at(1));
    if ((args.size() == 8 || args.size() == 9) && args.at(0) == QLatin1String("loop"))
        return loop(args.mid(1));
    std::fprintf(
        stderr, "usage: share_participant hold SHARED | loop SHARED DOC NAME N SECONDS SEED LOG [PAYLOAD]\n");
    return 2;
}
