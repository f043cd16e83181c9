#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

// The spelling checker behind the editor's Check Spelling: Hunspell with an
// installed dictionary, plus a personal word list the user adds words to.
// Without a dictionary isAvailable() is false and nothing is checked.
class SpellChecker
{
public:
    // The dictionary for the user's language, or else any installed one.
    // dictionaryDirs overrides where dictionaries are looked for (tests).
    explicit SpellChecker(const QStringList& dictionaryDirs = QStringList());
    ~SpellChecker();

    bool isAvailable() const { return m_speller != nullptr; }
    QString dictionaryName() const { return m_name; }

    bool isCorrect(const QString& word) const;
    QStringList suggestions(const QString& word) const;
    // Accepted from now on and kept in the personal word list.
    bool addToPersonal(const QString& word);
    // Accepted for the life of this checker only.
    void ignore(const QString& word);

    // Where dictionaries are looked for when the caller names no folders;
    // empty restores the system's folders (tests point it elsewhere).
    static void setDefaultDictionaryDirs(const QStringList& dirs);

    // The personal word list's file, in the program's data folder.
    static QString personalListPath();

private:
    QByteArray encode(const QString& word) const;
    QString decode(const std::string& word) const;

    std::unique_ptr<Hunspell> m_speller;
    QString m_name;
    bool m_utf8 = true;
    QStringList m_ignored;
};
