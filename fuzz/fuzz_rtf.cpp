// libFuzzer target for the RTF tokenizer and the plain-text view of notes.
#include "model/RtfText.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {
void check(const QString& rtf)
{
    RtfTokenizer tok(rtf);
    for (;;) {
        const qsizetype before = tok.position();
        const RtfTokenizer::Token t = tok.next();
        if (t.type == RtfTokenizer::Type::End)
            break;
        if (tok.position() <= before) // must always advance
            std::abort();
    }
    const QString text = RtfToPlainText(rtf);
    if (text.size() > rtf.size()) // at most one character per input character
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString raw = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(raw);
    // Most inputs do not start like RTF; make sure the parser sees them too.
    check(QStringLiteral("{\\rtf1 ") + raw);
    return 0;
}
