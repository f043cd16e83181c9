#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class clsItem;

// One node of the main window's folder tree as the editor sees it.
struct EditorFolder
{
    QString key; // key and text are the same
    int parent = -1; // 1-based position of the parent node, -1 for a top node
    bool expanded = false;
};

// What an editor window asks of the main window. The main window binds these
// when it starts; unbound entries fall back to the document's settings (for
// the folders) or do nothing, so an editor also works without a main window.
struct EditorHost
{
    std::function<QWidget*()> mainWindow;
    // Every node of the folder tree in position order, the three fixed
    // folders first.
    std::function<std::vector<EditorFolder>()> folders;
    // Width of the main window's folder tree, in pixels.
    std::function<int()> folderTreeWidth;
    std::function<void()> UpdateMenus;
    std::function<void(int code)> DoNewItem;
    std::function<void(const QString& topic)> DoHelp;
    std::function<void(const QString& number)> Dialer;
    // An item the user deleted in its editor, as it was opened: Undo puts it back.
    std::function<void(std::unique_ptr<clsItem> item)> ItemDeleted;
};

EditorHost& editorHost();

// The folder tree through the host, or built from App().Settings.folders.
std::vector<EditorFolder> EditorFolders();
