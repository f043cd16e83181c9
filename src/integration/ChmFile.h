#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct chmFile;

// Read-only access to a compiled help file through chmlib.
class ChmFile
{
public:
    ChmFile() = default;
    explicit ChmFile(const QString& path) { open(path); }
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    bool open(const QString& path);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    QString path() const { return m_path; }

    // name is a path inside the file, with or without the leading "/".
    std::optional<QByteArray> read(const QString& name) const;
    bool contains(const QString& name) const;
    // The names of the plain files stored, each with its leading "/".
    QStringList files() const;

private:
    chmFile* m_handle = nullptr;
    QString m_path;
};
