// libFuzzer target for the shared item file reader and the merge's placement.
// A file that reads cleanly is placed into a collection record by record; what
// the collection then writes must read back as the same items, field for
// field, in the same order.

#include "model/clsItem.h"
#include "model/clsItems.h"
#include "storage/BinaryIO.h"
#include "storage/DocumentRecords.h"
#include "storage/SharedFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
QStringList keysOf(const clsItems& items)
{
    QStringList keys;
    for (int i = 1; i <= items.count(); ++i)
        keys.append(items.Item(i)->ItemKey + QLatin1Char('|') + items.Item(i)->subject);
    return keys;
}

// Every stored field of an item, as its record.
QByteArray recordOf(const clsItem& item)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    BinaryWriter out(&buffer);
    WriteItemRecord(out, item);
    if (!out.flush() || bytes.isEmpty())
        std::abort();
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    SharedFileContents c = ReadSharedFile(bytes);
    if (c.status != SharedFileContents::Ok) {
        // Nothing may leak out of a file that did not read.
        if (!c.items.empty())
            std::abort();
        if (c.status == SharedFileContents::Unreadable && c.error.isEmpty())
            std::abort();
        return 0;
    }
    if (c.version < 1 || c.version > kSharedFileVersion)
        std::abort();

    clsItems items;
    QStringList folders;
    for (auto& it : c.items) {
        if (it->ItemShared != SharedInFile || it->QuickLinkIndex != 0 || it->ItemKey.isEmpty())
            std::abort();
        AddShared(items, std::move(it), [&folders](const QString& key) { folders.append(key); });
    }
    if (!items.isSorted())
        std::abort();

    QByteArray again;
    QBuffer buffer(&again);
    buffer.open(QIODevice::WriteOnly);
    if (!WriteSharedItems(buffer, items))
        std::abort();
    SharedFileContents back = ReadSharedFile(again);
    if (back.status != SharedFileContents::Ok || back.items.size() != size_t(items.count()))
        std::abort();
    clsItems reread;
    for (auto& it : back.items)
        reread.Append(std::move(it));
    if (keysOf(reread) != keysOf(items))
        std::abort();
    for (int i = 1; i <= items.count(); ++i) {
        if (recordOf(*reread.Item(i)) != recordOf(*items.Item(i))) {
            std::fprintf(stderr, "item %s changed by a write and read\n", qPrintable(items.Item(i)->ItemKey));
            std::abort();
        }
    }
    return 0;
}
