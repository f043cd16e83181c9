// libFuzzer target for the document reader. Whatever reads cleanly must also
// write and read back to the same document.

#include "app/core/AppState.h"
#include "storage/DocumentDump.h"
#include "storage/DocumentFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    AppState state;
    const DocumentReadResult r = ReadDocument(bytes, state);
    if (r.status != DocumentReadResult::Ok)
        return 0;

    QByteArray again;
    QBuffer buf(&again);
    buf.open(QIODevice::WriteOnly);
    if (!WriteDocument(buf, state))
        std::abort();
    AppState back;
    if (ReadDocument(again, back).status != DocumentReadResult::Ok)
        std::abort();
    back.FileVersion = state.FileVersion;
    if (DocumentToJson(back) != DocumentToJson(state))
        std::abort();
    return 0;
}
