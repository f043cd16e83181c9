// libFuzzer target for the mail message reader.

#include "platform/pim/MailFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    pim::Item item;
    QString error;
    (void)pim::ReadMailMessage(bytes, &item, &error);
    return 0;
}
