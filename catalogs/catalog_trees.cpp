/*
 * Turns a site's city or section catalog table into a flat node list for a tree. BuildCatalogTree
 * picks the table, sizes nodeOfRow to its row count, then hands it to one of four builders chosen
 * by the site's TreeShape. Each builder walks rows 1..count in order and appends nodes through
 * AddNode, so a parent always precedes its children. DistinctNodes lets group columns share one
 * node per text.
 */
#include "catalogs/catalog_trees.h"

#include <map>

#include "catalogs/site_catalogs.h"

namespace vemtrix {
namespace {

constexpr const char* kAllSuffix = " (All)";

int RowCount(const CatalogTable& table) { return static_cast<int>(table.rows.size()); }

int AddNode(CatalogTree& tree, int parent, std::string text) {
  CatalogTreeNode node;
  node.parent = parent;
  node.text = std::move(text);
  // Depth follows the parent: a top node is 1, a child of a level-2 node is 3.
  node.level = parent < 0 ? 1 : tree.nodes[parent].level + 1;
  tree.nodes.push_back(std::move(node));
  return static_cast<int>(tree.nodes.size()) - 1;
}

// Group nodes that are shared by every row carrying the same text.
struct DistinctNodes {
  // Keyed by text only, so one group name under two different tops reuses the node made under the
  // first top.
  std::map<std::string, int> byText;

  int Get(CatalogTree& tree, int parent, const std::string& text) {
    auto it = byText.find(text);
    if (it != byText.end()) return it->second;
    int node = AddNode(tree, parent, text);
    byText.emplace(text, node);
    return node;
  }
};

// Three-level city trees: two distinct group columns above one node per row.
void BuildThreeLevelCities(CatalogTree& tree, const CatalogTable& table, int topColumn, int groupColumn,
                           int cityColumn, bool defaultRowsUseGroup) {
  DistinctNodes tops, groups;
  for (int row = 1; row <= RowCount(table); ++row) {
    int top = tops.Get(tree, -1, table.Field(row, topColumn));
    int group = groups.Get(tree, top, table.Field(row, groupColumn));
    const std::string& city = table.Field(row, cityColumn);
    // A "Default" city adds no node when defaultRowsUseGroup is set; its row maps to the group
    // node instead.
    tree.nodeOfRow[row - 1] = defaultRowsUseGroup && city == "Default" ? group : AddNode(tree, group, city);
  }
}

// Two-level city trees: one distinct group column above one node per row.
void BuildTwoLevelCities(CatalogTree& tree, const CatalogTable& table, int groupColumn, int cityColumn) {
  DistinctNodes groups;
  for (int row = 1; row <= RowCount(table); ++row) {
    int group = groups.Get(tree, -1, table.Field(row, groupColumn));
    tree.nodeOfRow[row - 1] = AddNode(tree, group, table.Field(row, cityColumn));
  }
}

// Section trees whose headings are catalog rows themselves.
void BuildRowHeadedSections(CatalogTree& tree, const CatalogTable& table) {
  // Rows before the first heading go to the top level (parent -1).
  int heading = -1;
  for (int row = 1; row <= RowCount(table); ++row) {
    std::string text;
    // sectionRow fills text with the label and says whether the row is a heading.
    const bool isHeading = Site(tree.site).catalogs->trees.sectionRow(table, row, text);
    int node = AddNode(tree, isHeading ? -1 : heading, std::move(text));
    tree.nodeOfRow[row - 1] = node;
    if (!isHeading) continue;
    heading = node;
    const char* cascading = Site(tree.site).catalogs->trees.cascadingHeading;
    // Only the first heading whose label equals the cascading text is recorded, so later equal
    // headings leave personalsNode alone.
    if (cascading != nullptr && tree.personalsNode < 0 && tree.nodes[node].text == cascading) {
      tree.personalsNode = node;
      tree.personalsRow = row;
    }
  }
}

// Section trees whose headings are items of their own, one per run of equal
// section names.
void BuildRunHeadedSections(CatalogTree& tree, const CatalogTable& table, int sectionColumn, int itemColumn) {
  int heading = -1;
  for (int row = 1; row <= RowCount(table); ++row) {
    const std::string& section = table.Field(row, sectionColumn);
    // A heading starts at each change of section name, not once per name: sections A, A, B, A give
    // "A (All)", "B (All)", "A (All)".
    if (row == 1 || section != table.Field(row - 1, sectionColumn)) {
      heading = AddNode(tree, -1, section + kAllSuffix);
    }
    tree.nodeOfRow[row - 1] = AddNode(tree, heading, table.Field(row, itemColumn));
  }
}

}  // namespace

int CatalogTree::NodeOfRow(int row) const {
  if (row < 1 || row > static_cast<int>(nodeOfRow.size())) return -1;
  return nodeOfRow[row - 1];
}

CatalogTree BuildCatalogTree(SiteId site, TreeKind kind) {
  CatalogTree tree;
  tree.site = site;
  tree.kind = kind;
  // With no site, the tree stays empty and nodeOfRow has no entries, so NodeOfRow returns -1 for
  // every row.
  if (site == SiteId::None) return tree;
  const CatalogTable& table = kind == TreeKind::Cities ? CityCatalog(site) : SectionCatalog(site);
  tree.nodeOfRow.assign(RowCount(table), -1);
  const TreeShape& shape = Site(site).catalogs->trees;
  if (kind == TreeKind::Sections) {
    if (shape.sectionRunColumn >= 0) {
      BuildRunHeadedSections(tree, table, shape.sectionRunColumn, shape.sectionRunItemColumn);
    } else {
      BuildRowHeadedSections(tree, table);
    }
  } else if (shape.cityTop >= 0) {
    BuildThreeLevelCities(tree, table, shape.cityTop, shape.cityGroup, shape.cityName, shape.defaultRowsUseGroup);
  } else {
    BuildTwoLevelCities(tree, table, shape.cityGroup, shape.cityName);
  }
  return tree;
}

}  // namespace vemtrix
