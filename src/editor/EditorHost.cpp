/*
 * Provides one shared editor host. When no folders callback is bound, builds the folder tree from
 * the stored settings: the three fixed nodes first, then each stored folder, with each parent
 * given as a 1-based node position.
 */
#include "editor/EditorHost.h"

#include "app/core/AppState.h"
#include "model/ItemVocabulary.h"

EditorHost& editorHost()
{
    // A function-local static gives one host for the whole process, created on the first call.
    static EditorHost host;
    return host;
}

std::vector<EditorFolder> EditorFolders()
{
    if (editorHost().folders)
        return editorHost().folders();

    std::vector<EditorFolder> nodes;
    nodes.push_back({ QString(kFolderMyFolders), -1, true });
    nodes.push_back({ QStringLiteral("My Agenda"), -1, false });
    nodes.push_back({ QString(kFolderMyFavorites), -1, false });
    const std::vector<FolderNode>& stored = App().Settings.folders;
    for (const FolderNode& f : stored)
        nodes.push_back({ f.key, 1, f.expanded });
    // Parents are named by key; a missing parent files the folder under "My Folders".
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i].parent.isEmpty())
            continue;
        for (size_t j = 0; j < nodes.size(); ++j) {
            // Stored folder i sits at node i + 3. Skipping that node means a folder can never be
            // its own parent. For example, stored folder 1 is node 4, and a parent found at j = 3
            // gives it parent 4.
            if (nodes[j].key == stored[i].parent && j != i + 3) {
                nodes[i + 3].parent = static_cast<int>(j) + 1;
                break;
            }
        }
    }
    return nodes;
}
