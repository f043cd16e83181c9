/*
 * Implements the little-endian reader and the buffered writer. Every read goes through need or
 * checkCount, which compare against the bytes that remain and record only the first failure
 * through fail; after that, reads return zero or empty values and m_pos no longer moves. Texts are
 * counted Windows-1252 bytes, decoded through TextBlocks once useTextBlocks has been called, else
 * through Cp1252ToString. The writer gathers values in a buffer through reserve, and flush hands
 * that buffer to the device; after the first device failure, later writes are dropped.
 */
#include "storage/BinaryIO.h"

#include "storage/Cp1252.h"
#include "storage/TextBlocks.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace {
// 1 << 20 is 1,048,576 bytes, the buffer's starting size; reserve grows it only for a single
// request larger than that.
constexpr qsizetype kWriteChunk = 1 << 20;
}

BinaryReader::BinaryReader(QByteArray data)
    : m_data(std::move(data))
{
}

BinaryReader::~BinaryReader() = default;

void BinaryReader::useTextBlocks()
{
    if (!m_blocks)
        m_blocks = std::make_unique<TextBlocks>();
}

void BinaryReader::fail(qint64 offset, const char* field, const QString& problem)
{
    // Later failures return here so that the kept offset and field show where reading first went
    // wrong.
    if (m_failed)
        return;
    m_failed = true;
    m_errorOffset = offset;
    m_errorField = QLatin1String(field);
    QString where;
    if (m_section) {
        where = QLatin1String(m_section);
        if (m_sectionIndex > 0)
            where += QLatin1Char(' ') + QString::number(m_sectionIndex);
        where += QStringLiteral(", ");
    }
    // For example, fail(120, "subject", "The file ends early") in section "item" with index 3
    // gives "The file ends early at byte 120 (item 3, subject)"; an index of 0 leaves the number
    // out.
    m_error = QStringLiteral("%1 at byte %2 (%3%4)").arg(problem).arg(offset).arg(where, m_errorField);
}

bool BinaryReader::need(qint64 bytes, const char* field)
{
    if (m_failed)
        return false;
    if (bytes <= remaining())
        return true;
    fail(m_pos, field, QStringLiteral("The file ends early"));
    return false;
}

qint16 BinaryReader::readInt16(const char* field)
{
    if (!need(2, field))
        return 0;
    // need has checked that two bytes remain at m_pos, so this unaligned load stays inside m_data.
    const auto v = qFromLittleEndian<qint16>(m_data.constData() + m_pos);
    m_pos += 2;
    return v;
}

qint32 BinaryReader::readInt32(const char* field)
{
    if (!need(4, field))
        return 0;
    const auto v = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return v;
}

double BinaryReader::readDouble(const char* field)
{
    if (!need(8, field))
        return 0;
    const auto bits = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
    m_pos += 8;
    double v;
    // Copies the 64 bits into the double unchanged, which gives the value the bytes stored.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool BinaryReader::checkCount(qint64 count, qint64 start, const char* field)
{
    if (m_failed)
        return false;
    // The count is read as a signed Int16 or Int32, so the bytes FF FF arrive as -1 and are
    // reported as "Invalid text length -1" at the count's offset.
    if (count < 0) {
        fail(start, field, QStringLiteral("Invalid text length %1").arg(count));
        return false;
    }
    if (count > remaining()) {
        // Reported at the text's count, where the reader went wrong.
        fail(start, field, QStringLiteral("The file ends early"));
        return false;
    }
    return true;
}

QString BinaryReader::readCountedText(qint64 count, qint64 start, const char* field)
{
    if (!checkCount(count, start, field))
        return {};
    const char* bytes = m_data.constData() + m_pos;
    const auto n = static_cast<qsizetype>(count);
    // Each byte becomes one UTF-16 unit, so n bytes give n characters.
    QString s = m_blocks ? m_blocks->fromCp1252(bytes, n) : Cp1252ToString(bytes, n);
    m_pos += count;
    return s;
}

void BinaryReader::skipText(const char* field)
{
    const qint64 start = m_pos;
    const qint16 n = readInt16(field);
    // Checked like readText, but the bytes are stepped over without being decoded.
    if (checkCount(n, start, field))
        m_pos += n;
}

QString BinaryReader::readText(const char* field)
{
    const qint64 start = m_pos;
    const qint16 n = readInt16(field);
    return readCountedText(n, start, field);
}

QString BinaryReader::readSharedText(const char* field)
{
    // Beyond this many different texts the field is no vocabulary.
    constexpr qsizetype kMaxShared = 4096;
    const qint64 start = m_pos;
    const qint16 n = readInt16(field);
    if (!checkCount(n, start, field))
        return {};
    // The key views bytes inside m_data, which no member changes after construction, so stored
    // keys stay valid for the reader's life.
    const QByteArrayView bytes(m_data.constData() + m_pos, n);
    auto it = m_shared.constFind(bytes);
    if (it != m_shared.cend()) {
        m_pos += n;
        return it.value();
    }
    QString s = readCountedText(n, start, field);
    // Once 4096 distinct texts are stored, new texts are still decoded and returned but not kept;
    // the ones already stored go on being shared.
    if (m_shared.size() < kMaxShared)
        m_shared.insert(bytes, s);
    return s;
}

QString BinaryReader::readLongText(const char* field)
{
    const qint64 start = m_pos;
    const qint32 n = readInt32(field);
    return readCountedText(n, start, field);
}

void BinaryReader::skip(qint64 bytes, const char* field)
{
    if (need(bytes, field))
        m_pos += bytes;
}

BinaryWriter::BinaryWriter(QIODevice* device)
    : m_device(device)
    , m_buffer(kWriteChunk, Qt::Uninitialized)
{
}

BinaryWriter::~BinaryWriter() = default;

char* BinaryWriter::reserve(qsizetype n)
{
    if (m_failed)
        return nullptr;
    if (m_used + n > m_buffer.size()) {
        // Flushing empties the buffer, so a request that still does not fit means a single value
        // larger than the buffer. For example, a 3 MB long text grows the buffer to 3 MB.
        if (!flush())
            return nullptr;
        if (n > m_buffer.size())
            m_buffer.resize(n);
    }
    return m_buffer.data() + m_used;
}

bool BinaryWriter::flush()
{
    if (m_failed)
        return false;
    const char* data = m_buffer.constData();
    qint64 left = m_used;
    while (left > 0) {
        // A device may accept fewer bytes than offered, so the loop resumes at the first byte not
        // written; a result of 0 or below counts as failure.
        const qint64 n = m_device->write(data, left);
        if (n <= 0) {
            m_failed = true;
            m_error = m_device->errorString();
            if (m_error.isEmpty() || m_error == QLatin1String("Unknown error"))
                m_error = QStringLiteral("The file could not be written completely");
            // Dropping the unsent bytes keeps bytesWritten at the count the device actually
            // accepted.
            m_used = 0;
            return false;
        }
        data += n;
        left -= n;
        m_written += n;
    }
    m_used = 0;
    return true;
}

void BinaryWriter::writeInt16(qint16 v)
{
    if (char* out = reserve(2)) {
        // reserve returns null once the writer has failed, so the value is dropped.
        qToLittleEndian(v, out);
        m_used += 2;
    }
}

void BinaryWriter::writeInt32(qint32 v)
{
    if (char* out = reserve(4)) {
        qToLittleEndian(v, out);
        m_used += 4;
    }
}

void BinaryWriter::writeDouble(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (char* out = reserve(8)) {
        qToLittleEndian(bits, out);
        m_used += 8;
    }
}

void BinaryWriter::writeText(const QString& text)
{
    writeCounted(text, 2, kMaxTextLength);
}

void BinaryWriter::writeLongText(const QString& text)
{
    writeCounted(text, 4, std::numeric_limits<qint32>::max());
}

void BinaryWriter::writeCounted(const QString& text, int countBytes, qsizetype limit)
{
    // Encoded straight into the buffer behind its count, which is filled in
    // once the encoded length is known.
    char* out = reserve(countBytes + qMin(text.size(), limit));
    if (!out)
        return;
    const qsizetype n = EncodeCp1252(text, out + countBytes, limit);
    // The count goes into the bytes reserved ahead of the text, in little-endian order like every
    // other field.
    if (countBytes == 2)
        qToLittleEndian(static_cast<qint16>(n), out);
    else
        qToLittleEndian(static_cast<qint32>(n), out);
    m_used += countBytes + n;
}
