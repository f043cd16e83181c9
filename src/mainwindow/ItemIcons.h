#pragma once

#include <QIcon>
#include <QString>

// The small pictures of the main window, drawn once and cached. Numbers
// follow the toolbar's picture set: 4 Question, 5 Warning, 6 Critical,
// 10 Contact, 11 Web, 12 Information, 13 Share, 16 Document, 17 Task,
// 18 notes; a number without a drawing gives a null icon.
namespace ItemIcons {
QIcon Picture(int number);
// The picture of an item kind; null for a text that is not a kind.
QIcon KindIcon(const QString& kind);
QIcon ShareIcon();
QIcon NotesIcon();
// Folder pictures 1 folder, 2 open folder, 3 favourites, 4 agenda, 5 shared.
QIcon FolderIcon(int picture);
}
