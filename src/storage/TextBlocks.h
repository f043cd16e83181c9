#pragma once

#include <QString>

// Texts decoded from Windows-1252 into shared blocks: one allocation per
// block instead of one per text, and no per-text header. Each text holds a
// reference to its block, so a block lives while any of its texts does; a
// text that is changed later is copied out by QString's copy-on-write. Meant
// for a document load, whose texts live and die together; a reader that
// keeps a few texts from many reads would pin whole blocks.
class TextBlocks
{
public:
    TextBlocks() = default;
    ~TextBlocks();
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    QString fromCp1252(const char* data, qsizetype size);

    // Characters per block; a text of a quarter of that or more gets an
    // allocation of its own.
    static constexpr qsizetype kBlockChars = 16384;

private:
    void release();

    QTypedArrayData<char16_t>* m_block = nullptr;
    char16_t* m_next = nullptr;
    qsizetype m_left = 0;
};
