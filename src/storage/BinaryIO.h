#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <memory>

class QIODevice;
class TextBlocks;

// Little-endian reader over a file's bytes. The first failure is kept with the
// byte offset and the name of the field being read; later reads return zero
// values, so callers check ok() where a failure must stop a loop. No read ever
// allocates more than the bytes that remain.
class BinaryReader
{
public:
    explicit BinaryReader(QByteArray data);
    ~BinaryReader();
    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    // Texts read from here on share blocks (see TextBlocks): for a document
    // load, not for readers whose texts are mostly dropped.
    void useTextBlocks();

    // Names the part of the file being read, for error texts ("item", 17).
    void setSection(const char* section, qint64 index = 0)
    {
        m_section = section;
        m_sectionIndex = index;
    }

    qint16 readInt16(const char* field);
    qint32 readInt32(const char* field);
    double readDouble(const char* field);
    QString readText(const char* field); // Int16 count + Windows-1252 bytes
    QString readLongText(const char* field); // Int32 count + Windows-1252 bytes
    // A text drawn from a small vocabulary (kinds, repeat rules, warnings,
    // folder names): equal texts share one string instead of one each.
    QString readSharedText(const char* field);
    void skip(qint64 bytes, const char* field);
    void skipText(const char* field); // a Text whose value is not needed

    // Records a malformed value of the field that started at offset.
    void fail(qint64 offset, const char* field, const QString& problem);

    bool ok() const { return !m_failed; }
    qint64 pos() const { return m_pos; }
    qint64 size() const { return m_data.size(); }
    qint64 remaining() const { return m_data.size() - m_pos; }

    // "The file ends early at byte 120 (item 3, subject)".
    QString errorString() const { return m_error; }
    qint64 errorOffset() const { return m_errorOffset; }
    QString errorField() const { return m_errorField; }

private:
    bool need(qint64 bytes, const char* field);
    bool checkCount(qint64 count, qint64 start, const char* field);
    QString readCountedText(qint64 count, qint64 start, const char* field);

    QByteArray m_data;
    QHash<QByteArrayView, QString> m_shared; // views into m_data
    std::unique_ptr<TextBlocks> m_blocks;
    qint64 m_pos = 0;
    bool m_failed = false;
    QString m_error;
    QString m_errorField;
    qint64 m_errorOffset = -1;
    const char* m_section = nullptr;
    qint64 m_sectionIndex = 0;
};

// Little-endian writer onto a device, buffered. The first device failure is
// kept; later writes are dropped.
class BinaryWriter
{
public:
    explicit BinaryWriter(QIODevice* device);
    ~BinaryWriter();
    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    void writeInt16(qint16 v);
    void writeInt32(qint32 v);
    void writeDouble(double v);
    // Texts other than the notes are cut to 32767 characters so that their
    // Int16 count can never turn negative.
    void writeText(const QString& text);
    void writeLongText(const QString& text);

    // Hands the buffer to the device; false once anything failed.
    bool flush();
    bool ok() const { return !m_failed; }
    QString errorString() const { return m_error; }
    qint64 bytesWritten() const { return m_written + m_used; }

private:
    // Room for n more bytes at m_buffer.data() + m_used, flushing first when
    // the buffer is full; null once the writer has failed.
    char* reserve(qsizetype n);
    void writeCounted(const QString& text, int countBytes, qsizetype limit);

    QIODevice* m_device;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    qint64 m_written = 0;
    bool m_failed = false;
    QString m_error;
};

inline constexpr int kMaxTextLength = 32767;
