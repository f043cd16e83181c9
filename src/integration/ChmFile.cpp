/*
 * Wraps one chmlib handle. open first drops any earlier handle, and read, contains and files all
 * look names up through the current handle. While no file is open they return nothing, false or an
 * empty list. Names are given a leading slash before lookup, and a read must return every byte of
 * the object.
 */
#include "integration/ChmFile.h"

#include <QFile>

#include <chm_lib.h>

namespace {

// Adds a leading slash when there is none, so "topic.htm" and "/topic.htm" resolve to the same
// object.
QByteArray objectPath(const QString& name)
{
    QString p = name;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return p.toUtf8();
}

// A help file holds a few hundred kilobytes; anything far larger is damage.
constexpr LONGUINT64 kMaxObjectSize = 64 * 1024 * 1024;

} // namespace

ChmFile::~ChmFile()
{
    close();
}

bool ChmFile::open(const QString& path)
{
    // Closing first means reopening never holds two handles; m_path is set even when the open then
    // fails.
    close();
    m_path = path;
    m_handle = chm_open(QFile::encodeName(path).constData());
    return m_handle != nullptr;
}

void ChmFile::close()
{
    if (m_handle)
        chm_close(m_handle);
    m_handle = nullptr;
}

std::optional<QByteArray> ChmFile::read(const QString& name) const
{
    if (!m_handle)
        return std::nullopt;
    chmUnitInfo ui {};
    const QByteArray p = objectPath(name);
    if (chm_resolve_object(m_handle, p.constData(), &ui) != CHM_RESOLVE_SUCCESS)
        return std::nullopt;
    if (ui.length > kMaxObjectSize)
        return std::nullopt;
    QByteArray data(static_cast<qsizetype>(ui.length), Qt::Uninitialized);
    // An empty object is returned as an empty array without calling chm_retrieve_object.
    if (ui.length == 0)
        return data;
    const LONGINT64 got = chm_retrieve_object(m_handle, &ui,
        reinterpret_cast<unsigned char*>(data.data()), 0, static_cast<LONGINT64>(ui.length));
    // A short read yields nothing rather than a partly filled buffer.
    if (got != static_cast<LONGINT64>(ui.length))
        return std::nullopt;
    return data;
}

bool ChmFile::contains(const QString& name) const
{
    if (!m_handle)
        return false;
    chmUnitInfo ui {};
    const QByteArray p = objectPath(name);
    return chm_resolve_object(m_handle, p.constData(), &ui) == CHM_RESOLVE_SUCCESS;
}

QStringList ChmFile::files() const
{
    QStringList names;
    if (!m_handle)
        return names;
    auto collect = [](chmFile*, chmUnitInfo* ui, void* context) -> int {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(ui->path));
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(m_handle, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, collect, &names);
    return names;
}
