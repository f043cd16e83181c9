// libFuzzer target for the vCard reader. Whatever reads must also write and
// read back.

#include "platform/pim/VCard.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<pim::VCard> cards;
    QString error;
    if (!pim::ParseVCards(bytes, &cards, &error))
        return 0;
    for (const pim::VCard& card : cards) {
        (void)card.uid();
        for (const pim::VCardProperty& p : card.properties) {
            (void)p.components();
            (void)p.text();
        }
        std::vector<pim::VCard> again;
        if (!pim::ParseVCards(pim::WriteVCard(card), &again, &error) || again.size() != 1)
            std::abort();
    }
    return 0;
}
