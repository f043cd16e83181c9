/*
 * Keeps a folder tree as a flat vector of nodes addressed by 1-based position, with a hash from
 * key to its lowest position and a children cache in display order that is built only when needed.
 * Every change of structure, keys or sort flags goes through changed(), which bumps the
 * generation, drops the children cache and rebuilds the key index; expansion and the marks set by
 * MarkFolders change nodes without it. InitFolders puts the three fixed folders at positions 1 to
 * 3. StoreTo and LoadFrom rely on that, storing and restoring only positions from 4 on.
 * MarkFolders recomputes bold, picture and colour from the items and reports the positions that
 * differ.
 */
#include "model/FolderNodes.h"

#include "app/core/modDates.h"
#include "model/ItemVocabulary.h"
#include "model/clsItems.h"

#include <algorithm>

FolderNodes::FolderNodes() = default;

bool FolderNodes::IsFixedFolder(const QString& key)
{
    return key == kFolderMyFolders || key == kFolderMyAgenda || key == kFolderMyFavorites;
}

void FolderNodes::changed()
{
    ++m_generation;
    m_childrenValid = false;
    m_index.clear();
    // QHash::insert replaces the value of a key already present, so walking from the last position
    // down leaves the lowest position for a duplicated key.
    for (int p = count(); p >= 1; --p)
        m_index.insert(node(p).key, p); // the lowest position wins
}

void FolderNodes::Clear()
{
    m_nodes.clear();
    // With no nodes left there is nothing to select; -1 is also what SetSelected uses for no
    // selection.
    m_selected = -1;
    changed();
}

void FolderNodes::InitFolders()
{
    Clear();
    const int folders = AddNode(QString(kFolderMyFolders), 0);
    AddNode(QString(kFolderMyAgenda), 0);
    AddNode(QString(kFolderMyFavorites), 0);
    m_selected = folders;
    // m_nodes is 0-based while positions are 1-based, so index 0 is position 1, the "My Folders"
    // node just added.
    m_nodes[0].expanded = true;
}

int FolderNodes::AddNode(const QString& key, int parent, int picture, int selectedPicture)
{
    Node n;
    n.key = key;
    // An out-of-range parent, including a negative one, makes a top node instead of failing.
    n.parent = isValid(parent) ? parent : 0;
    n.picture = picture;
    n.selectedPicture = selectedPicture;
    // Each attach takes a fresh counter value, so among the siblings of an unsorted parent the
    // node added or moved most recently shows last.
    n.attachOrder = ++m_attachCounter;
    m_nodes.push_back(n);
    changed();
    // The new node is last in the vector, so its position equals the new count.
    return count();
}

void FolderNodes::RemoveNode(int position)
{
    if (!isValid(position))
        return;
    // The whole subtree goes with the node, so no kept node can be left pointing at a removed
    // parent.
    QList<int> gone = Descendants(position);
    gone.append(position);
    // newPos maps each old position to its new one, with 0 for a removed node. Index 0 stays 0, so
    // a top node's parent maps to 0. Example: removing position 2 of 4 gives 1 to 1, 3 to 2 and 4
    // to 3.
    std::vector<int> newPos(m_nodes.size() + 1, 0);
    std::vector<bool> removed(m_nodes.size() + 1, false);
    for (int g : gone)
        removed[static_cast<size_t>(g)] = true;
    int next = 0;
    for (int p = 1; p <= count(); ++p) {
        if (!removed[static_cast<size_t>(p)])
            newPos[static_cast<size_t>(p)] = ++next;
    }
    std::vector<Node> kept;
    kept.reserve(static_cast<size_t>(next));
    for (int p = 1; p <= count(); ++p) {
        if (removed[static_cast<size_t>(p)])
            continue;
        Node n = node(p);
        // A kept node's parent is never removed, because a removed parent takes its subtree with
        // it, so the mapped value is a real position.
        n.parent = n.parent > 0 ? newPos[static_cast<size_t>(n.parent)] : 0;
        kept.push_back(n);
    }
    m_nodes.swap(kept);
    // A selection that was removed maps to 0 and then becomes -1.
    m_selected = m_selected > 0 ? newPos[static_cast<size_t>(m_selected)] : -1;
    if (m_selected == 0)
        m_selected = -1;
    changed();
}

bool FolderNodes::MoveNode(int position, int newParent)
{
    if (!isValid(position) || (newParent != 0 && !isValid(newParent)))
        return false;
    // Moving a node under itself or under one of its own descendants would close a parent loop and
    // cut the branch off from the top.
    if (newParent == position || (newParent != 0 && IsAncestor(position, newParent)))
        return false;
    Node& n = m_nodes[static_cast<size_t>(position - 1)];
    n.parent = newParent;
    // Renewed so that the moved node shows last among the unsorted children of its new parent.
    n.attachOrder = ++m_attachCounter;
    changed();
    return true;
}

void FolderNodes::Rename(int position, const QString& key)
{
    if (!isValid(position))
        return;
    // Duplicate keys are accepted; after the rebuild in changed(), FindFolderNode returns the
    // lowest position holding the key.
    m_nodes[static_cast<size_t>(position - 1)].key = key;
    changed();
}

void FolderNodes::SetSorted(int position, bool sorted)
{
    // Returns early when nothing changes, so the generation is bumped only when the order can
    // really change.
    if (!isValid(position) || node(position).sorted == sorted)
        return;
    m_nodes[static_cast<size_t>(position - 1)].sorted = sorted;
    changed();
}

void FolderNodes::SetExpanded(int position, bool expanded)
{
    // Expansion alters neither structure nor order, so changed() is not called and the generation
    // and the children cache stay as they are.
    if (isValid(position))
        m_nodes[static_cast<size_t>(position - 1)].expanded = expanded;
}

int FolderNodes::FindFolderNode(const QString& key) const
{
    auto it = m_index.constFind(key);
    return it == m_index.cend() ? -1 : it.value();
}

int FolderNodes::ParentFolderIndex(int position) const
{
    if (!isValid(position))
        return -1;
    const int parent = node(position).parent;
    // A top node gives -1, the same as an invalid position.
    return parent > 0 ? parent : -1;
}

QString FolderNodes::ParentFolderKey(int position) const
{
    // Key(-1) is an empty string, so a top node and an invalid position both give an empty key;
    // StoreTo writes this as the parent of a top node.
    return Key(ParentFolderIndex(position));
}

void FolderNodes::ensureChildren() const
{
    if (m_childrenValid)
        return;
    const size_t n = m_nodes.size();
    // Slot 0 collects the top nodes and slot p the children of position p, so both vectors are one
    // longer than the node count.
    m_children.assign(n + 1, QList<int>());
    m_rowInParent.assign(n + 1, 0);
    for (int p = 1; p <= count(); ++p)
        m_children[static_cast<size_t>(node(p).parent)].append(p);
    for (size_t parent = 0; parent <= n; ++parent) {
        QList<int>& kids = m_children[parent];
        // Slot 0 has no node to carry a sorted flag, so the top level is always ordered by
        // attachOrder.
        const bool sorted = parent > 0 && m_nodes[parent - 1].sorted;
        // Example: under a sorted parent, "beta", "Alpha" and "alpha" come out as "Alpha",
        // "alpha", "beta". The case-insensitive compare ties the two alphas, and the
        // case-sensitive compare puts the uppercase one first. Children of an unsorted parent are
        // ordered by attachOrder alone.
        std::stable_sort(kids.begin(), kids.end(), [this, sorted](int a, int b) {
            if (sorted) {
                const int c = QString::compare(node(a).key, node(b).key, Qt::CaseInsensitive);
                if (c != 0)
                    return c < 0;
                const int exact = QString::compare(node(a).key, node(b).key, Qt::CaseSensitive);
                if (exact != 0)
                    return exact < 0;
            }
            return node(a).attachOrder < node(b).attachOrder;
        });
        for (int row = 0; row < kids.size(); ++row)
            m_rowInParent[static_cast<size_t>(kids[row])] = row;
    }
    // The cache stays valid until the next changed(); the mutable members let const readers build
    // it on demand.
    m_childrenValid = true;
}

const QList<int>& FolderNodes::Children(int parent) const
{
    ensureChildren();
    // Returned for an out-of-range parent, so a caller always gets a list reference.
    static const QList<int> none;
    if (parent < 0 || parent > count())
        return none;
    // The reference points into the cache, which the next rebuild after a change replaces.
    return m_children[static_cast<size_t>(parent)];
}

int FolderNodes::RowInParent(int position) const
{
    if (!isValid(position))
        return -1;
    ensureChildren();
    // Rows are 0-based: the first child in display order is row 0.
    return m_rowInParent[static_cast<size_t>(position)];
}

int FolderNodes::FindNextNode(int position) const
{
    if (!isValid(position))
        return -1;
    const QList<int>& siblings = Children(node(position).parent);
    const int row = RowInParent(position);
    // Example: siblings shown as 5, 2, 7. Position 2 is at row 1, so the next node is 7; position
    // 7 is at row 2, so the result is -1.
    return row + 1 < siblings.size() ? siblings[row + 1] : -1;
}

bool FolderNodes::HasChildren(int position) const
{
    return isValid(position) && !Children(position).isEmpty();
}

bool FolderNodes::IsAncestor(int ancestor, int position) const
{
    if (!isValid(ancestor) || !isValid(position))
        return false;
    // A walk bounded by the node count, in case a parent chain ever loops.
    int p = node(position).parent;
    // The walk starts at the parent, so a node is never its own ancestor.
    for (int steps = 0; p > 0 && steps <= count(); ++steps) {
        if (p == ancestor)
            return true;
        p = node(p).parent;
    }
    return false;
}

QList<int> FolderNodes::Descendants(int position) const
{
    QList<int> out;
    if (!isValid(position))
        return out;
    QSet<int> seen;
    // A depth-first walk with an explicit stack, starting from a copy of the cached list. The last
    // child is taken first, so the output follows reverse display order within each level.
    QList<int> stack = Children(position);
    while (!stack.isEmpty()) {
        const int p = stack.takeLast();
        // seen keeps a node from being listed twice should the parent links ever loop.
        if (seen.contains(p))
            continue;
        seen.insert(p);
        out.append(p);
        stack.append(Children(p));
    }
    return out;
}

bool FolderNodes::IsShown(int position) const
{
    if (!isValid(position))
        return false;
    int p = node(position).parent;
    for (int steps = 0; p > 0 && steps <= count(); ++steps) {
        // Only ancestors are checked: a collapsed node is still shown itself, and a top node
        // always is.
        if (!node(p).expanded)
            return false;
        p = node(p).parent;
    }
    return true;
}

QString FolderNodes::UniqueFolderName(const QString& base) const
{
    if (FindFolderNode(base) < 0)
        return base;
    // Example: with "Work" and "Work2" taken, "Work3" is returned. Keys compare case-sensitively,
    // and the loop ends because only count() keys can be in use.
    for (int n = 2;; ++n) {
        const QString candidate = base + QString::number(n);
        if (FindFolderNode(candidate) < 0)
            return candidate;
    }
}

void FolderNodes::EnsureFolder(const QString& key)
{
    if (key.isEmpty() || key == kProjectAllFolders || FindFolderNode(key) >= 0)
        return;
    const int parent = FindFolderNode(QString(kFolderMyFolders));
    // Without a "My Folders" node the folder becomes a top node. Its selected picture is 0, unlike
    // the folders added by LoadFrom.
    AddNode(key, parent > 0 ? parent : 0, PictureFolder, 0);
}

void FolderNodes::StoreTo(DocumentSettings& settings) const
{
    settings.folders.clear();
    // Starts at 4 to skip the three fixed folders that InitFolders puts first, so their expansion
    // is not stored either.
    for (int p = 4; p <= count(); ++p) {
        FolderNode f;
        f.key = node(p).key;
        // A top node's parent is stored as an empty key, which LoadFrom reads back as "My
        // Folders".
        f.parent = ParentFolderKey(p);
        f.expanded = node(p).expanded;
        settings.folders.push_back(f);
    }
    // When nothing is selected, position 1 is stored.
    settings.selected = m_selected > 0 ? m_selected : 1;
}

void FolderNodes::LoadFrom(const DocumentSettings& settings)
{
    InitFolders();
    // Built in one pass and indexed once: adding and moving node by node
    // would rebuild the index, and walk the parents, once per folder.
    const int first = count() + 1;
    const int myFolders = FindFolderNode(QString(kFolderMyFolders));
    // A local copy of the index is extended with the new keys; for a duplicate key the first
    // occurrence wins, as it does in changed().
    QHash<QString, int> index = m_index;
    m_nodes.reserve(m_nodes.size() + settings.folders.size());
    for (const FolderNode& f : settings.folders) {
        Node n;
        n.key = f.key;
        n.selectedPicture = PictureOpenFolder;
        n.attachOrder = ++m_attachCounter;
        m_nodes.push_back(n);
        if (!index.contains(f.key))
            index.insert(f.key, count());
    }
    for (size_t i = 0; i < settings.folders.size(); ++i) {
        // The stored folders sit at positions first onward, in stored order, so entry i is at
        // position first + i.
        const int p = first + static_cast<int>(i);
        const QString& parentKey = settings.folders[i].parent;
        // An empty parent key means "My Folders". An unknown key gives -1, and the folder then
        // stays a top node.
        const int parent = parentKey.isEmpty() ? myFolders : index.value(parentKey, -1);
        // A folder that names itself as its parent also stays on top.
        if (parent <= 0 || parent == p)
            continue;
        Node& n = m_nodes[static_cast<size_t>(p - 1)];
        n.parent = parent;
        n.attachOrder = ++m_attachCounter;
    }
    // The reader refuses folders inside themselves; should one come anyway,
    // the folder that closes the loop stays on top. Each walk stops where an
    // earlier one was cleared, so this is linear however deep the tree.
    std::vector<int> walk(m_nodes.size() + 1, 0);
    // walk[p] holds the start whose walk first reached p, and reaching a parent marked by the same
    // start means the chain has come back on itself. Example: A at 4 is under B at 5, and B is
    // under A. The walk from 4 marks 4 and then 5, finds that 5's parent 4 carries mark 4, and
    // makes 5 a top node.
    for (int start = 1; start <= count(); ++start) {
        int p = start;
        while (p > 0 && walk[static_cast<size_t>(p)] == 0) {
            walk[static_cast<size_t>(p)] = start;
            const int parent = m_nodes[static_cast<size_t>(p - 1)].parent;
            if (parent > 0 && walk[static_cast<size_t>(parent)] == start) {
                m_nodes[static_cast<size_t>(p - 1)].parent = 0;
                break;
            }
            p = parent;
        }
    }
    // Every parent of a loaded folder sorts its children by key, fixed folders included.
    for (int p = first; p <= count(); ++p) {
        const int parent = node(p).parent;
        if (parent > 0)
            m_nodes[static_cast<size_t>(parent - 1)].sorted = true;
    }
    for (size_t i = 0; i < settings.folders.size(); ++i)
        m_nodes[static_cast<size_t>(first - 1) + i].expanded = settings.folders[i].expanded;
    changed();
    // Otherwise the selection stays on "My Folders", where InitFolders put it. The stored value is
    // a position, and StoreTo writes folders in that same position order.
    if (isValid(settings.selected))
        m_selected = settings.selected;
}

QList<int> FolderNodes::MarkFolders(const clsItems& items, double today, bool shareOn)
{
    QList<int> changedNodes;
    const int n = count();
    if (n == 0)
        return changedNodes;

    // The marks are computed on a copy and compared at the end, so only nodes whose look actually
    // changes are reported.
    std::vector<Node> want(m_nodes);
    for (Node& w : want) {
        w.bold = false;
        // Favorites and Agenda pictures survive the reset; every other picture, including an
        // earlier shared mark, goes back to the plain folder.
        if (w.picture != PictureFavorites && w.picture != PictureAgenda)
            w.picture = PictureFolder;
        w.colour = kFolderTextBlack;
    }
    const int agenda = FindFolderNode(QString(kFolderMyAgenda));
    const int favorites = FindFolderNode(QString(kFolderMyFavorites));
    if (agenda > 0)
        want[static_cast<size_t>(agenda - 1)].picture = PictureAgenda;
    if (favorites > 0)
        want[static_cast<size_t>(favorites - 1)].picture = PictureFavorites;

    auto at = [&want](int p) -> Node& { return want[static_cast<size_t>(p - 1)]; };
    const qint64 todayDay = DoubleDayNumber(today);
    const int itemCount = items.count();
    for (int i = 1; i <= itemCount; ++i) {
        const clsItem* item = items.Item(i);
        if (item->Done == 1)
            continue;
        const bool critical = item->priority == kKindCritical;
        // An item is due when the day number of its start is not after today's.
        const bool due = item->HasDate == 1 && DoubleDayNumber(item->DateStart) <= todayDay;
        const bool shared = shareOn && item->ItemShared > 0;
        if (!critical && !due && !shared)
            continue;
        int f = FindFolderNode(item->Project);
        // An item whose folder is not in the tree marks position 1, which is "My Folders" after
        // InitFolders.
        if (f < 0)
            f = 1;
        const bool favourite = item->WebDefault == 1;
        // A favourite item (WebDefault 1) makes "My Favorites" bold only when it is critical or
        // due, while "My Agenda" turns bold only for due items.
        if (critical || due) {
            at(f).bold = true;
            if (favourite && favorites > 0)
                at(favorites).bold = true;
        }
        if (due && agenda > 0)
            at(agenda).bold = true;
        if (shared) {
            at(f).picture = PictureShared;
            at(f).colour = kFolderTextNavy;
        }
    }

    // A collapsed branch shows bold when anything inside it is.
    std::vector<bool> originallyBold(static_cast<size_t>(n) + 1, false);
    // The snapshot keeps bold that was only passed up from below from starting walks of its own.
    for (int p = 1; p <= n; ++p)
        originallyBold[static_cast<size_t>(p)] = at(p).bold;
    // A walk stops at an ancestor an earlier walk passed: everything above
    // it has been marked already, which keeps deep trees linear.
    std::vector<bool> passed(static_cast<size_t>(n) + 1, false);
    for (int p = 1; p <= n; ++p) {
        if (!originallyBold[static_cast<size_t>(p)])
            continue;
        int a = at(p).parent;
        // Expanded ancestors are passed through without turning bold, so a collapsed folder higher
        // up is still reached. Example: a bold node under expanded B, which is under collapsed A,
        // makes A bold but not B.
        for (int steps = 0; a > 0 && steps <= n && !passed[static_cast<size_t>(a)]; ++steps) {
            passed[static_cast<size_t>(a)] = true;
            if (!at(a).expanded)
                at(a).bold = true;
            a = at(a).parent;
        }
    }

    for (int p = 1; p <= n; ++p) {
        Node& cur = m_nodes[static_cast<size_t>(p - 1)];
        const Node& w = at(p);
        // Only these three fields are copied back; changed() is not called, since the marks alter
        // neither structure nor order.
        if (cur.bold != w.bold || cur.picture != w.picture || cur.colour != w.colour) {
            cur.bold = w.bold;
            cur.picture = w.picture;
            cur.colour = w.colour;
            changedNodes.append(p);
        }
    }
    return changedNodes;
}
