// The "Search Settings" page: the eight city and section trees with check
// boxes, filled from the catalogs; their marks; the names of the trees under
// the mouse pointer; and the search terms row.
#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_trees.h"
#include "catalogs/selection_sync.h"
#include "core/settings.h"
#include "harvest/sites.h"
#include "ui/window_state.h"
#include "ui/window_thread.h"

namespace vemtrix::ui {
namespace {

// The style leaves out TVS_CHECKBOXES because Fill adds that style after the control exists,
// before any item is inserted.
constexpr DWORD kTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP;

// One on-screen tree: its control, the catalog tree it shows and its items.
class TreeView : public SyncTree {
 public:
  // Takes the catalog tree by value and keeps it, so the view owns the node list that its item
  // handles mirror.
  TreeView(HWND control, CatalogTree tree) : control_(control), tree_(std::move(tree)) {}

  // Inserts one item per catalog node in node order and stores each handle in items_ at the node's
  // index. A parent's handle must therefore be stored before its children are inserted, so each
  // node's parent index must be smaller than its own. Redrawing is turned off while the items go
  // in.
  void Fill() {
    // Check boxes are switched on after creation and before the first item.
    SetWindowLongPtrA(control_, GWL_STYLE, GetWindowLongPtrA(control_, GWL_STYLE) | TVS_CHECKBOXES);
    SendMessageA(control_, WM_SETREDRAW, FALSE, 0);
    items_.assign(tree_.nodes.size(), nullptr);
    for (std::size_t i = 0; i < tree_.nodes.size(); ++i) {
      const CatalogTreeNode& node = tree_.nodes[i];
      std::wstring text = Wide(node.text);
      TVINSERTSTRUCTW insert{};
      insert.hParent = node.parent >= 0 ? items_[static_cast<std::size_t>(node.parent)] : TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_PARAM;
      insert.item.pszText = text.data();
      // The item's lParam holds its node index, so a tree item can be mapped back to its catalog
      // node.
      insert.item.lParam = static_cast<LPARAM>(i);
      // If an insert fails, its slot holds nullptr; Item() then yields nullptr, and the check,
      // expand and reveal calls skip that node.
      items_[i] = reinterpret_cast<HTREEITEM>(SendMessageW(control_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    SendMessageA(control_, WM_SETREDRAW, TRUE, 0);
  }

  // The state image list is the tree's own creation; it is not freed with it.
  void Destroy() {
    // The state image list holds the check-box images. It is taken off the control first, so the
    // control holds no handle to a freed list.
    HIMAGELIST states = TreeView_GetImageList(control_, TVSIL_STATE);
    TreeView_SetImageList(control_, nullptr, TVSIL_STATE);
    if (states != nullptr) ImageList_Destroy(states);
  }

  bool Checked(int node) override {
    HTREEITEM item = Item(node);
    // The check-state macro gives -1 when the state can't be read, 0 when clear and 1 when ticked,
    // so only a positive value counts as ticked.
    return item != nullptr && TreeView_GetCheckState(control_, item) > 0;
  }
  void SetChecked(int node, bool checked) override {
    if (HTREEITEM item = Item(node)) TreeView_SetCheckState(control_, item, checked ? TRUE : FALSE);
  }
  void Expand(int node) override {
    if (HTREEITEM item = Item(node)) TreeView_Expand(control_, item, TVE_EXPAND);
  }
  void SetRedraw(bool on) override {
    SendMessageA(control_, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    // Painting is suppressed while redraw is off, so turning it back on repaints the whole
    // control.
    if (on) InvalidateRect(control_, nullptr, TRUE);
  }

  // Opens the branches that hold a ticked item, so a reopened search shows
  // what it searches.
  void RevealChecked() {
    // EnsureVisible expands every parent of each ticked item. The final call on the first item
    // then scrolls the view back to the top.
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i] != nullptr && Checked(static_cast<int>(i))) TreeView_EnsureVisible(control_, items_[i]);
    if (!items_.empty() && items_[0] != nullptr) TreeView_EnsureVisible(control_, items_[0]);
  }

  void CheckAll(bool checked) {
    SetRedraw(false);
    for (std::size_t i = 0; i < items_.size(); ++i) SetChecked(static_cast<int>(i), checked);
    SetRedraw(true);
  }

  HWND control() const { return control_; }
  const CatalogTree& tree() const { return tree_; }

 private:
  // Returns nullptr for a negative or out-of-range node, which makes every public call on such a
  // node do nothing.
  HTREEITEM Item(int node) const {
    return node >= 0 && static_cast<std::size_t>(node) < items_.size() ? items_[static_cast<std::size_t>(node)]
                                                                       : nullptr;
  }

  HWND control_;
  CatalogTree tree_;
  std::vector<HTREEITEM> items_;
};

// Every site's cities in the order of the table of sites, then their
// sections.
constexpr int kTreeCount = 2 * kSiteCount;
// Index i below kSiteCount is site i's city tree. Index kSiteCount + i is the same site's section
// tree; for example, index kSiteCount + 1 is the second site's sections.
std::array<std::unique_ptr<TreeView>, kTreeCount> trees;

bool IsCityTree(int index) { return index < kSiteCount; }

// The modulo maps both halves of the array onto one site, so indexes 1 and kSiteCount + 1 give the
// same site.
SiteId SiteAt(int index) { return AllSites()[index % kSiteCount]->id; }

// Returns the city-tree index, the section-tree index (offset by kSiteCount) or -1 when the
// control id belongs to no tree.
int TreeIndexOfId(int id) {
  for (int i = 0; i < kSiteCount; ++i) {
    if (kCityTreeIds[static_cast<std::size_t>(i)] == id) return i;
    if (kSectionTreeIds[static_cast<std::size_t>(i)] == id) return i + kSiteCount;
  }
  return -1;
}

std::string TreeName(int index) {
  return std::string(SiteNameInWindow(Site(SiteAt(index)))) + (IsCityTree(index) ? " Cities" : " Sections");
}

CatalogTable& TableOf(int index) {
  return IsCityTree(index) ? CityCatalog(SiteAt(index)) : SectionCatalog(SiteAt(index));
}

}  // namespace

// Every position and size is zero here; the page's controls are placed only by the layout.
std::vector<ControlSpec> SearchPageTable() {
  // The resize layout places every control of the page.
  std::vector<ControlSpec> table;
  for (int id : kCityTreeIds) table.push_back({id, WC_TREEVIEWA, "", kTreeStyle, 0, 0, 0, 0, WS_EX_CLIENTEDGE});
  for (int id : kSectionTreeIds) table.push_back({id, WC_TREEVIEWA, "", kTreeStyle, 0, 0, 0, 0, WS_EX_CLIENTEDGE});
  std::vector<ControlSpec> rest = {
      {kIdCitySelectAll, "BUTTON", "Select All", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdCityClearAll, "BUTTON", "Clear All", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdSectionSelectAll, "BUTTON", "Select All", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdSectionClearAll, "BUTTON", "Clear All", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdCityTreeName, "STATIC", "", SS_LEFT | SS_ENDELLIPSIS, 0, 0, 0, 0},
      {kIdSectionTreeName, "STATIC", "", SS_LEFT | SS_ENDELLIPSIS, 0, 0, 0, 0},
      {kIdTermsLabel, "STATIC", "Search terms:", SS_RIGHT, 0, 0, 0, 0},
      {kIdTerms, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
      {kIdGo2, "BUTTON", "Go!", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdLeaveOutLabel, "STATIC", "Leave out ads with:", SS_RIGHT, 0, 0, 0, 0},
      {kIdLeaveOut, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 0, 0, 0},
  };
  table.insert(table.end(), rest.begin(), rest.end());
  return table;
}

void BuildTrees() {
  // Detached before the views are replaced, since the sync keeps raw pointers to each old view and
  // its tree, and make_unique below destroys the old view.
  DetachSyncTrees();
  for (int i = 0; i < kTreeCount; ++i) {
    int id = IsCityTree(i) ? kCityTreeIds[static_cast<std::size_t>(i)]
                           : kSectionTreeIds[static_cast<std::size_t>(i - kSiteCount)];
    HWND control = Control(id);
    if (control == nullptr) continue;
    trees[static_cast<std::size_t>(i)] = std::make_unique<TreeView>(
        control, BuildCatalogTree(SiteAt(i), IsCityTree(i) ? TreeKind::Cities : TreeKind::Sections));
    trees[static_cast<std::size_t>(i)]->Fill();
  }
  // Attaching happens only after all trees are built.
  for (auto& tree : trees)
    if (tree) AttachSyncTree(&tree->tree(), tree.get());
}

// Order matters: old items go first, then the trees are rebuilt, ticks are restored from the table
// marks, and finally visibility and layout are applied.
void RefillTrees() {
  // The controls and their check-box images stay; only the items go.
  for (auto& tree : trees)
    if (tree) TreeView_DeleteAllItems(tree->control());
  BuildTrees();
  ShowMarksInTrees();
  ApplySiteVisibility();
}

void DestroyTrees() {
  for (auto& tree : trees) {
    if (tree) tree->Destroy();
    // The view is released after its image list is freed; empty slots are reset as well.
    tree.reset();
  }
}

void ApplySiteVisibility() {
  for (int i = 0; i < kTreeCount; ++i) {
    if (!trees[static_cast<std::size_t>(i)]) continue;
    // SW_SHOWNA shows the tree without activating it, so focus stays where it was.
    ShowWindow(trees[static_cast<std::size_t>(i)]->control(), SiteSearched(AppSettings(), SiteAt(i)) ? SW_SHOWNA : SW_HIDE);
  }
  LayoutWindow();
}

void ShowMarksInTrees() {
  for (int i = 0; i < kTreeCount; ++i) {
    TreeView* view = trees[static_cast<std::size_t>(i)].get();
    if (view == nullptr) continue;
    const CatalogTable& table = TableOf(i);
    const CatalogTree& tree = view->tree();
    view->SetRedraw(false);
    // Group nodes start clear; a row's node (a Craigslist "Default" row's
    // country node) shows the row's mark.
    for (std::size_t node = 0; node < tree.nodes.size(); ++node) view->SetChecked(static_cast<int>(node), false);
    // Table rows count from 1 and nodeOfRow from 0, so row 3 reads nodeOfRow[2]. The loop stops at
    // whichever runs out first, and a node of -1 means the row has no item.
    for (int row = 1; row <= table.Count() && static_cast<std::size_t>(row) <= tree.nodeOfRow.size(); ++row) {
      int node = tree.nodeOfRow[static_cast<std::size_t>(row - 1)];
      if (node >= 0 && table.Mark(row)) view->SetChecked(node, true);
    }
    view->RevealChecked();
    view->SetRedraw(true);
  }
  // The sync caches are refreshed after the ticks are set from code, since no user change has fed
  // them.
  RefreshSyncCaches();
}

// Writes a mark for every row. A row without a node, or whose item isn't ticked, becomes unmarked.
// With enabledSitesOnly set, trees of sites not searched are skipped and their table marks stay as
// they were.
void MarksFromTrees(bool enabledSitesOnly) {
  for (int i = 0; i < kTreeCount; ++i) {
    TreeView* view = trees[static_cast<std::size_t>(i)].get();
    if (view == nullptr || (enabledSitesOnly && !SiteSearched(AppSettings(), SiteAt(i)))) continue;
    CatalogTable& table = TableOf(i);
    const CatalogTree& tree = view->tree();
    for (int row = 1; row <= table.Count() && static_cast<std::size_t>(row) <= tree.nodeOfRow.size(); ++row) {
      int node = tree.nodeOfRow[static_cast<std::size_t>(row - 1)];
      table.SetMark(row, node >= 0 && view->Checked(node));
    }
  }
}

void CheckAllTrees(bool cities, bool checked) {
  // Cities cover indexes 0 to kSiteCount - 1; sections cover kSiteCount to kTreeCount - 1.
  for (int i = cities ? 0 : kSiteCount; i < (cities ? kSiteCount : kTreeCount); ++i)
    if (trees[static_cast<std::size_t>(i)]) trees[static_cast<std::size_t>(i)]->CheckAll(checked);
  RefreshSyncCaches();
}

bool IsTreeId(int id) { return TreeIndexOfId(id) >= 0; }

void TreeChanged(int treeId) {
  int index = TreeIndexOfId(treeId);
  if (index < 0 || !trees[static_cast<std::size_t>(index)]) return;
  // The sync for that site and kind runs only when the id names a tree that was built.
  SyncAfterUserChange(SiteAt(index), IsCityTree(index) ? TreeKind::Cities : TreeKind::Sections);
}

void EnableTrees(bool enabled) {
  for (auto& tree : trees)
    if (tree) EnableWindow(tree->control(), enabled ? TRUE : FALSE);
}

// Ignores a handle whose id maps to no tree, or whose tree slot holds a different control.
void NameTreeUnderPointer(HWND tree) {
  MainWindowState& state = Main();
  int index = TreeIndexOfId(GetDlgCtrlID(tree));
  if (index < 0 || trees[static_cast<std::size_t>(index)] == nullptr ||
      trees[static_cast<std::size_t>(index)]->control() != tree)
    return;
  HWND& shown = IsCityTree(index) ? state.hoveredCityTree : state.hoveredSectionTree;
  if (shown == tree) return;  // only a change of tree is written
  shown = tree;
  SetControlText(IsCityTree(index) ? kIdCityTreeName : kIdSectionTreeName, TreeName(index));
}

bool HandleTreeNotify(NMHDR* header) {
  int id = static_cast<int>(header->idFrom);
  if (!IsTreeId(id)) return false;
  switch (header->code) {
    case NM_CLICK:
    case TVN_KEYDOWN:
    case NM_SETFOCUS:
    case NM_KILLFOCUS:
      // The tree toggles the box after this notification returns: look once
      // it has.
      PostTask(Main().window, [id] { TreeChanged(id); });
      // Returning false leaves the notification to the tree's own default handling.
      return false;
    default:
      return false;
  }
}

}  // namespace vemtrix::ui
