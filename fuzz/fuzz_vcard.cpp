// libFuzzer target for the vCard reader. Whatever reads must also write and
// read back to the same properties.

#include "platform/pim/VCard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// The writer drops carriage returns from values: none may end the line early.
QString withoutCr(QString text)
{
    return text.remove(QLatin1Char('\r'));
}

bool sameProperties(const pim::VCard& a, const pim::VCard& b)
{
    if (a.properties.size() != b.properties.size())
        return false;
    for (size_t i = 0; i < a.properties.size(); ++i) {
        const pim::VCardProperty& x = a.properties[i];
        const pim::VCardProperty& y = b.properties[i];
        if (x.group != y.group || x.name != y.name || x.types != y.types || x.binary != y.binary
            || withoutCr(x.text()) != withoutCr(y.text())) {
            // Says which property changed, for whoever reads the failure.
            const auto show = [](const pim::VCardProperty& p) {
                const QString all = p.group + QLatin1Char('.') + p.name + QLatin1Char(';')
                    + p.types.join(QLatin1Char(',')) + (p.binary ? QStringLiteral(" binary") : QString())
                    + QStringLiteral(" = ") + p.text();
                QString shown;
                for (const QChar c : all) {
                    if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                        shown += c;
                    else
                        shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                }
                return shown;
            };
            std::fprintf(stderr, "vCard property changed by a write and read:\n  was %s\n  now %s\n",
                qPrintable(show(y)), qPrintable(show(x)));
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<pim::VCard> cards;
    QString error;
    // Cards read beside a broken one are written back too.
    (void)pim::ParseVCards(bytes, &cards, &error);
    for (const pim::VCard& card : cards) {
        (void)card.uid();
        for (const pim::VCardProperty& p : card.properties) {
            (void)p.components();
            (void)p.text();
        }
        std::vector<pim::VCard> again;
        if (!pim::ParseVCards(pim::WriteVCard(card), &again, &error) || again.size() != 1)
            std::abort();
        if (!sameProperties(again.front(), card))
            std::abort();
    }
    return 0;
}
