/*
 * Decodes Windows-1252 texts into consecutive slices of a shared UTF-16 block. A new block is
 * started when the current one lacks room for the text plus its terminator. Texts of 4096
 * characters or more get their own allocation.
 */
#include "storage/TextBlocks.h"

#include "storage/Cp1252.h"

TextBlocks::~TextBlocks()
{
    release();
}

void TextBlocks::release()
{
    if (m_block && !m_block->deref())
        QTypedArrayData<char16_t>::deallocate(m_block);
    m_block = nullptr;
    m_next = nullptr;
    m_left = 0;
}

QString TextBlocks::fromCp1252(const char* data, qsizetype size)
{
    if (size <= 0)
        return QString();
    if (size >= kBlockChars / 4)
        return Cp1252ToString(data, size);
    // Each text is followed by a '\0', as every QString's data is.
    if (size + 1 > m_left) {
        // Dropping the builder's reference leaves earlier texts keeping their old block alive.
        release();
        auto [header, chars] = QTypedArrayData<char16_t>::allocate(kBlockChars);
        Q_CHECK_PTR(chars);
        m_block = header;
        m_next = chars;
        m_left = kBlockChars;
    }
    char16_t* out = m_next;
    DecodeCp1252(data, size, out);
    out[size] = u'\0';
    m_next += size + 1;
    m_left -= size + 1;
    // Each returned QString owns one block reference, so the block is freed after the last of them
    // and release().
    m_block->ref();
    return QString(QString::DataPointer(m_block, out, size));
}
