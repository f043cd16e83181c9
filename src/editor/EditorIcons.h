#pragma once

#include <QIcon>

// The editor's pictures, by the numbers its lists use.
namespace EditorIcons {
// Kind pictures: 1 Critical, 2 Warning, 3 Task, 4 Question, 5 Information,
// 6 Document, 7 Web, 8 Contact.
QIcon kind(int picture);
// The picture of a kind text; a null icon for texts that are no kind.
QIcon kindOf(const QString& kind);
QIcon folder(bool open);
// Tab pictures 1 to 7, also used by the rows of the lists.
QIcon tab(int picture);
// Pictures of the list rows by their numbers: 1 a web address (library and
// references), 4 an e-mail address, 6 a phone number.
QIcon row(int picture);
// Toolbar pictures 1 to 25.
QIcon toolbar(int picture);
QIcon padlock();
} // namespace EditorIcons
