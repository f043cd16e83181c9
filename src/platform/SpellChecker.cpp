/*
 * Checks spelling with one Hunspell instance for one installed dictionary. At construction it
 * picks a .dic/.aff pair from the dictionary folders according to the user's locale. Words cross
 * to Hunspell as bytes in the dictionary's encoding, UTF-8 or Latin-1, through encode and decode.
 * The personal word file is loaded into Hunspell at construction and extended by addToPersonal,
 * while ignore keeps words in memory only. Without a dictionary, every word counts as correct and
 * no suggestions come.
 */
#include "platform/SpellChecker.h"

#include "app/core/modApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>

#include <hunspell/hunspell.hxx>

namespace {
QStringList& overriddenDirs()
{
    // Process-wide override set by setDefaultDictionaryDirs; an empty list means the system
    // folders.
    static QStringList dirs;
    return dirs;
}

QStringList defaultDirs()
{
    if (!overriddenDirs().isEmpty())
        return overriddenDirs();
    return { QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
        QStringLiteral("/usr/share/myspell/dicts") };
}

// language_COUNTRY of the user, then the same language anywhere, then any.
QString findDictionary(const QStringList& dirs)
{
    const QString wanted = QLocale().name();
    // For example, locale "de_AT" gives the language "de".
    const QString language = wanted.section(QLatin1Char('_'), 0, 0);
    QString sameLanguage;
    QString any;
    for (const QString& dir : dirs) {
        const QFileInfoList found = QDir(dir).entryInfoList({ QStringLiteral("*.dic") }, QDir::Files, QDir::Name);
        for (const QFileInfo& dic : found) {
            // A .dic counts only when an .aff with the same base name sits beside it.
            const QString aff = dic.absolutePath() + QLatin1Char('/') + dic.completeBaseName() + QStringLiteral(".aff");
            if (!QFileInfo::exists(aff))
                continue;
            const QString name = dic.completeBaseName();
            // An exact locale match ends the search. Otherwise the first same-language pair and
            // the first pair of any kind are kept, in folder order and then name order. Example:
            // locale de_AT with de_CH, de_DE and en_US installed gives de_CH.
            if (name == wanted)
                return dic.absolutePath() + QLatin1Char('/') + name;
            if (sameLanguage.isEmpty() && name.section(QLatin1Char('_'), 0, 0) == language)
                sameLanguage = dic.absolutePath() + QLatin1Char('/') + name;
            if (any.isEmpty())
                any = dic.absolutePath() + QLatin1Char('/') + name;
        }
    }
    // Empty when no folder holds a pair; the constructor then leaves m_speller null.
    return !sameLanguage.isEmpty() ? sameLanguage : any;
}
}

SpellChecker::SpellChecker(const QStringList& dictionaryDirs)
{
    const QString base = findDictionary(dictionaryDirs.isEmpty() ? defaultDirs() : dictionaryDirs);
    if (base.isEmpty())
        return;
    // Hunspell takes file paths, so they are encoded for the file system; base has no extension.
    m_speller = std::make_unique<Hunspell>(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
        QFile::encodeName(base + QStringLiteral(".dic")).constData());
    m_name = QFileInfo(base).fileName();
    // Any encoding other than UTF-8 is handled as Latin-1 by encode and decode.
    m_utf8 = QString::fromStdString(m_speller->get_dict_encoding()).compare(QLatin1String("UTF-8"),
                 Qt::CaseInsensitive)
        == 0;

    // Personal words go only into Hunspell's list for this run; the dictionary files stay
    // unchanged. A missing personal file is simply skipped.
    QFile personal(personalListPath());
    if (personal.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&personal);
        while (!in.atEnd()) {
            const QString word = in.readLine().trimmed();
            if (!word.isEmpty())
                m_speller->add(encode(word).toStdString());
        }
    }
}

// Defined here, where Hunspell is a complete type, because unique_ptr needs the full type to
// delete it.
SpellChecker::~SpellChecker() = default;

void SpellChecker::setDefaultDictionaryDirs(const QStringList& dirs)
{
    overriddenDirs() = dirs;
}

QString SpellChecker::personalListPath()
{
    return DataFolderPath() + QStringLiteral("/personal.dic");
}

QByteArray SpellChecker::encode(const QString& word) const
{
    return m_utf8 ? word.toUtf8() : word.toLatin1();
}

QString SpellChecker::decode(const std::string& word) const
{
    const QByteArray bytes = QByteArray::fromStdString(word);
    return m_utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

bool SpellChecker::isCorrect(const QString& word) const
{
    // Ignored words match exactly, case included.
    if (!m_speller || m_ignored.contains(word))
        return true;
    return m_speller->spell(encode(word).toStdString());
}

QStringList SpellChecker::suggestions(const QString& word) const
{
    QStringList out;
    if (!m_speller)
        return out;
    // Suggestions come back in the dictionary's encoding and are decoded the same way words were
    // encoded.
    for (const std::string& s : m_speller->suggest(encode(word).toStdString()))
        out << decode(s);
    return out;
}

void SpellChecker::ignore(const QString& word)
{
    if (!m_ignored.contains(word))
        m_ignored << word;
}

bool SpellChecker::addToPersonal(const QString& word)
{
    // Blank words are refused, and with no dictionary nothing is saved.
    if (!m_speller || word.trimmed().isEmpty())
        return false;
    // Added to Hunspell before the file is touched, so the word is accepted for this run even if
    // saving fails.
    m_speller->add(encode(word).toStdString());
    // Rewritten whole, so a failed write never leaves half a list.
    QStringList words;
    QFile current(personalListPath());
    if (current.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&current);
        while (!in.atEnd()) {
            const QString w = in.readLine().trimmed();
            if (!w.isEmpty())
                words << w;
        }
        current.close();
    }
    // A word already in the file is not written again and counts as saved.
    if (words.contains(word))
        return true;
    words << word;
    // Creates the data folder, so the first save on a fresh setup can succeed.
    QDir().mkpath(QFileInfo(personalListPath()).absolutePath());
    QSaveFile out(personalListPath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // UTF-8, one word per line with a closing newline, the form the constructor reads back line by
    // line.
    out.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
    // commit replaces the old file only once the whole new text has been written.
    return out.commit();
}
