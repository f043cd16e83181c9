#pragma once

#include "app/core/AppState.h"
#include "model/ItemVocabulary.h"

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <vector>

class clsItems;

inline constexpr QLatin1String kFolderMyAgenda("My Agenda");

// Folder pictures.
enum FolderPicture {
    PictureFolder = 1,
    PictureOpenFolder = 2,
    PictureFavorites = 3,
    PictureAgenda = 4,
    PictureShared = 5,
};

inline constexpr qint32 kFolderTextBlack = 0;
inline constexpr qint32 kFolderTextNavy = 128 * 65536; // RGB(0,0,128), red in the low byte

// The folder tree without any widget: nodes keyed by folder name (unique over
// the whole tree, case-sensitive), kept in insertion order. Positions are
// 1-based; positions 1 to 3 are the fixed folders once InitFolders has run.
class FolderNodes
{
public:
    struct Node
    {
        QString key; // the caption is always the key
        int parent = 0; // position, 0 for a top node
        int picture = PictureFolder;
        int selectedPicture = PictureOpenFolder; // 0: none of its own
        bool bold = false;
        qint32 colour = kFolderTextBlack;
        bool expanded = false;
        bool sorted = false;
        quint64 attachOrder = 0; // children of an unsorted parent show in this order
    };

    FolderNodes();

    int count() const { return static_cast<int>(m_nodes.size()); }
    const Node& node(int position) const { return m_nodes[static_cast<size_t>(position - 1)]; }
    bool isValid(int position) const { return position >= 1 && position <= count(); }
    QString Key(int position) const { return isValid(position) ? node(position).key : QString(); }
    // Bumped by every change of structure, keys or order.
    quint64 generation() const { return m_generation; }

    void Clear();
    // The three fixed folders, "My Folders" selected and expanded.
    void InitFolders();
    // Adds a node under parent (0 for a top node) and returns its position.
    int AddNode(const QString& key, int parent, int picture = PictureFolder, int selectedPicture = PictureOpenFolder);
    // Removes the node and its whole subtree; later positions close the gap.
    void RemoveNode(int position);
    // Moves a node with its subtree under newParent (0: top). Refused (false)
    // when newParent is the node itself or inside its subtree.
    bool MoveNode(int position, int newParent);
    void Rename(int position, const QString& key);
    void SetSorted(int position, bool sorted = true);
    void SetExpanded(int position, bool expanded);

    int FindFolderNode(const QString& key) const;
    int ParentFolderIndex(int position) const;
    QString ParentFolderKey(int position) const;
    // The next sibling in display order, -1 if none.
    int FindNextNode(int position) const;
    bool HasChildren(int position) const;
    // Children of a node (0: the top nodes) in display order.
    const QList<int>& Children(int parent) const;
    // Row of the node among its parent's children in display order.
    int RowInParent(int position) const;
    bool IsAncestor(int ancestor, int position) const;
    // Nodes under position, all levels.
    QList<int> Descendants(int position) const;
    // False when any ancestor is collapsed.
    bool IsShown(int position) const;

    int Selected() const { return m_selected; }
    void SetSelected(int position) { m_selected = isValid(position) ? position : -1; }
    QString SelectedKey() const { return Key(m_selected); }

    // base, or base followed by 2, 3, ... : the first that no node uses.
    QString UniqueFolderName(const QString& base) const;
    // Adds key under "My Folders" unless it is empty, "All Folders" or
    // already in the tree (without a selected picture of its own).
    void EnsureFolder(const QString& key);

    // The stored form: user folders (positions 4 on) in position order.
    void StoreTo(DocumentSettings& settings) const;
    // InitFolders, then the stored folders, their parents and expansion.
    // The selected position is restored when it exists.
    void LoadFrom(const DocumentSettings& settings);

    // The urgency marks. today is a date double; shareOn is "Share My Items".
    // Returns the positions whose bold flag, picture or colour changed.
    QList<int> MarkFolders(const clsItems& items, double today, bool shareOn);

    static bool IsFixedFolder(const QString& key);

private:
    void changed();
    void ensureChildren() const;

    std::vector<Node> m_nodes;
    QHash<QString, int> m_index; // key -> first position holding it
    int m_selected = -1;
    quint64 m_attachCounter = 0;
    quint64 m_generation = 0;

    mutable bool m_childrenValid = false;
    mutable std::vector<QList<int>> m_children; // [0] top nodes, [p] children of p
    mutable std::vector<int> m_rowInParent;
};
