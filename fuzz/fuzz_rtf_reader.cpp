// The notes' RTF reader on arbitrary bytes: it must not crash, and what it
// read must survive writing and reading again unchanged.
#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
int g_argc = 1;
char g_name[] = "fuzz_rtf_reader";
char* g_argv[] = { g_name, nullptr };
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(g_argc, g_argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QString rtf = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    RtfToDocument(rtf, &doc);
    const QString once = DocumentToRtf(doc);
    QTextDocument again;
    RtfToDocument(once, &again);
    const QString twice = DocumentToRtf(again);
    if (twice != once) {
        std::fprintf(stderr, "written once:\n%s\nwritten again:\n%s\n", qPrintable(once), qPrintable(twice));
        std::abort();
    }
    return 0;
}
