// The walk down today's filters, both trees at once: the rows it ends with
// are those of the walk tree by tree, it asks fewer pages, and a walk cut
// short and read back from its state goes on to the same rows.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_walk.h"
#include "commands/catalog_download.h"
#include "core/result_store.h"
#include "output/saved_search.h"
#include "platform/platform.h"
#include "sites/kijiji/kijiji.h"
#include "support/test_folder.h"

namespace vemtrix {
namespace {

using catalogs::FilterValue;
using catalogs::KijijiFilters;

// A made-up site of today: (id, label, slug, parent) per tree; a page shows
// the selected node's children.
struct Node {
  std::string id, label, slug, parent;
};
struct TestSite {
  std::vector<Node> categories, locations;

  std::string Address(const Node* category, const Node* location) const {
    const std::string where = location ? location->slug : "canada";
    const std::string lid = location ? location->id : "0";
    if (category == nullptr || category->id == "0") return "https://www.kijiji.ca/b-" + where + "/l" + lid;
    return "https://www.kijiji.ca/b-" + category->slug + "/" + where + "/c" + category->id + "l" + lid;
  }
  const Node* Find(const std::vector<Node>& nodes, const std::string& id) const {
    for (const Node& node : nodes)
      if (node.id == id) return &node;
    return nullptr;
  }
  // The filters of the page of category cid in location lid.
  KijijiFilters Page(const std::string& cid, const std::string& lid) const {
    KijijiFilters filters;
    const Node* category = Find(categories, cid);
    const Node* location = Find(locations, lid);
    for (const Node& node : categories) {
      if (node.parent == cid) filters.categories.push_back({node.label, node.id, node.parent, Address(&node, location)});
    }
    for (const Node& node : locations) {
      if (node.parent == lid) filters.locations.push_back({node.label, node.id, node.parent, Address(category, &node)});
    }
    return filters;
  }
  // The page at an address of the site ("/b-.../cXlY" or "/b-.../lY").
  KijijiFilters PageAt(const std::string& address) const {
    const std::string code = address.substr(address.rfind('/') + 1);
    const std::size_t l = code.find('l');
    const std::string cid = code[0] == 'c' ? code.substr(1, l - 1) : "0";
    return Page(cid, code.substr(l + 1));
  }
};

TestSite MakeSite() {
  TestSite site;
  site.categories.push_back({"0", "All Categories", "", ""});
  site.locations.push_back({"0", "Canada", "canada", ""});
  int next = 100;
  // Tops with children, some children with children of their own; the
  // location tree deeper on one side, so the two trees differ in shape.
  for (int top = 0; top < 3; ++top) {
    const std::string tid = std::to_string(++next);
    site.categories.push_back({tid, "Top " + tid, "top-" + tid, "0"});
    for (int child = 0; child < 4 + top; ++child) {
      const std::string cid = std::to_string(++next);
      site.categories.push_back({cid, "Child " + cid, "child-" + cid, tid});
      for (int g = 0; g < (child % 3 == 0 ? 2 : 0); ++g) {
        const std::string gid = std::to_string(++next);
        site.categories.push_back({gid, "Grandchild " + gid, "grandchild-" + gid, cid});
      }
    }
  }
  for (int province = 0; province < 4; ++province) {
    const std::string pid = std::to_string(++next);
    site.locations.push_back({pid, "Province " + pid, "province-" + pid, "0"});
    for (int region = 0; region < 2 + province; ++region) {
      const std::string rid = std::to_string(++next);
      site.locations.push_back({rid, "Region " + rid, "region-" + rid, pid});
      for (int city = 0; city < (region % 2 == 0 ? 3 : 0); ++city) {
        const std::string id = std::to_string(++next);
        site.locations.push_back({id, "City " + id, "city-" + id, rid});
      }
    }
  }
  return site;
}

// Walks until done or until stopAfter pages; the pages asked.
int Walk(const TestSite& site, catalogs::KijijiWalk& walk, int stopAfter = 1 << 30) {
  int asked = 0;
  catalogs::KijijiWalkNode* category = nullptr;
  catalogs::KijijiWalkNode* location = nullptr;
  for (std::string path = catalogs::NextKijijiWalkPage(walk, &category, &location);
       !path.empty() && asked < stopAfter; path = catalogs::NextKijijiWalkPage(walk, &category, &location)) {
    ++asked;
    catalogs::ApplyKijijiWalkPage(walk, category, location, site.PageAt("https://www.kijiji.ca" + path));
  }
  return asked;
}

TEST(KijijiWalk, BothTreesAtOnceGiveTheRowsOfTheWalkTreeByTreeFromFewerPages) {
  const TestSite site = MakeSite();
  const KijijiFilters root = site.Page("0", "0");

  int treeByTreePages = 0;
  const catalogs::FilterFetch fetch = [&](const std::string& address, KijijiFilters& filters) {
    ++treeByTreePages;
    filters = site.PageAt(address);
    return true;
  };
  catalogs::PageScan sections;
  catalogs::PageScan cities;
  ASSERT_TRUE(catalogs::WalkKijijiSections(root, fetch, sections));
  ASSERT_TRUE(catalogs::WalkKijijiCities(root, fetch, cities));

  // What the root page gives is searchable at once: the top categories, and
  // each province by its own address.
  catalogs::KijijiWalk walk = catalogs::StartKijijiWalk(root);
  catalogs::PageScan firstSections;
  catalogs::PageScan firstCities;
  catalogs::KijijiWalkRows(walk, firstSections, firstCities);
  ASSERT_EQ(firstSections.rows.size(), 3u);
  EXPECT_EQ(firstSections.rows[0], (catalogs::Row{"Top 101", "101", "top-101", "Top 101"}));
  ASSERT_EQ(firstCities.rows.size(), 4u);
  EXPECT_EQ(firstCities.rows[0][3], "https://www.kijiji.ca/b-province-" + site.locations[1].id + "/l" +
                                        site.locations[1].id);
  EXPECT_EQ(catalogs::KijijiWalkPagesLeft(walk), 4);

  // Cut short after a few pages, kept as text and read back, it goes on.
  const int firstPart = Walk(site, walk, 5);
  catalogs::KijijiWalk resumed;
  ASSERT_TRUE(catalogs::ReadKijijiWalk(catalogs::KijijiWalkText(walk), resumed));
  EXPECT_EQ(catalogs::KijijiWalkText(resumed), catalogs::KijijiWalkText(walk));
  const int pages = firstPart + Walk(site, resumed);
  EXPECT_EQ(catalogs::KijijiWalkPagesLeft(resumed), 0);

  catalogs::PageScan walkedSections;
  catalogs::PageScan walkedCities;
  catalogs::KijijiWalkRows(resumed, walkedSections, walkedCities);
  EXPECT_EQ(walkedSections.rows, sections.rows);
  EXPECT_EQ(walkedSections.log, sections.log);
  EXPECT_EQ(walkedCities.rows, cities.rows);
  // Tree by tree, a page for every node of both trees' first two levels;
  // at once, half as many.
  EXPECT_EQ(treeByTreePages, (3 + 4 + 5 + 6) + (4 + 2 + 3 + 4 + 5));
  EXPECT_EQ(pages, 4 + 2 + 3 + 4 + 5);
  EXPECT_FALSE(catalogs::ReadKijijiWalk("not a walk\r\n", resumed));
}

// The rows of a city catalog ticked now, by their address.
std::vector<std::string> TickedPlaces() {
  std::vector<std::string> ticked;
  const CatalogTable& table = CityCatalog(SiteId::Kijiji);
  for (int row = 1; row <= table.Count(); ++row) {
    if (table.Mark(row)) ticked.push_back(table.Field(row, KjCityColumn::URL));
  }
  return ticked;
}

// The leaf rows below a place of the test site, by their address.
std::vector<std::string> PlacesBelow(const TestSite& site, const std::string& id) {
  std::vector<std::string> rows;
  for (const Node& node : site.locations) {
    if (node.parent != id) continue;
    std::vector<std::string> below = PlacesBelow(site, node.id);
    if (below.empty()) below.push_back(site.Address(nullptr, &node));
    rows.insert(rows.end(), below.begin(), below.end());
  }
  return rows;
}

// As the window does while the walk goes on: after every page the catalogs
// are loaded anew with their ticks. A ticked province, whose row gives way
// to its regions, and a region, whose row gives way to its cities, stay
// searched through the rows that replace them; a ticked top category keeps
// its row. A saved search naming a province is read back the same way once
// the walk is done.
TEST(KijijiWalk, TickedPlacesStaySearchedThroughTheRowsThatReplaceThem) {
  const TestSite site = MakeSite();
  const std::string folder = TestFolder("walk");
  for (const char* name : {kCatalogWalkFileName, kCatalogWalkDoneFileName, "KJsectlist.csv", "KJcitylist.csv"}) {
    platform::DeleteFileAt(folder + name);
  }
  platform::SetProgramDirectory(folder);
  catalogs::KijijiWalk walk = catalogs::StartKijijiWalk(site.Page("0", "0"));
  ASSERT_TRUE(catalogs::SaveKijijiWalk(walk));
  LoadCatalogs();
  CatalogTable& cities = CityCatalog(SiteId::Kijiji);
  CatalogTable& sections = SectionCatalog(SiteId::Kijiji);
  const Node& province = site.locations[1];
  const std::string provinceAddress = site.Address(nullptr, &province);
  ASSERT_EQ(cities.Field(1, KjCityColumn::URL), provinceAddress);
  cities.SetMark(1, true);
  ASSERT_EQ(sections.Field(1, KjSectionColumn::SectionID), "101");
  sections.SetMark(1, true);

  bool regionsSeen = false;
  catalogs::KijijiWalkNode* category = nullptr;
  catalogs::KijijiWalkNode* location = nullptr;
  for (std::string path = catalogs::NextKijijiWalkPage(walk, &category, &location); !path.empty();
       path = catalogs::NextKijijiWalkPage(walk, &category, &location)) {
    catalogs::ApplyKijijiWalkPage(walk, category, location, site.PageAt("https://www.kijiji.ca" + path));
    ASSERT_TRUE(catalogs::SaveKijijiWalk(walk));
    ReloadCatalogsKeepingTicks();
    // Right after the province's page its regions stand for it, not yet their cities.
    if (!regionsSeen && cities.Field(1, KjCityColumn::URL) != provinceAddress) {
      regionsSeen = true;
      std::vector<std::string> regions;
      for (const Node& node : site.locations) {
        if (node.parent == province.id) regions.push_back(site.Address(nullptr, &node));
      }
      EXPECT_EQ(TickedPlaces(), regions);
    }
  }
  EXPECT_TRUE(regionsSeen);
  EXPECT_FALSE(CatalogWalkPending());
  EXPECT_TRUE(platform::FileExists(folder + kCatalogWalkDoneFileName));
  // Done: the province's cities (its first region had cities) and its other regions.
  const std::vector<std::string> provinceRows = PlacesBelow(site, province.id);
  ASSERT_GT(provinceRows.size(), 2u);
  EXPECT_NE(provinceRows.front(), site.Address(nullptr, &site.locations[2]));
  EXPECT_EQ(TickedPlaces(), provinceRows);
  int sectionTicks = 0;
  for (int row = 1; row <= sections.Count(); ++row) sectionTicks += sections.Mark(row) ? 1 : 0;
  EXPECT_EQ(sectionTicks, 1);
  EXPECT_TRUE(sections.Mark(1));
  EXPECT_EQ(sections.Field(1, KjSectionColumn::SectionID), "101");
  EXPECT_GT(sections.Count(), 3);

  // A search saved while the province (and another province's region) had
  // rows of their own, read after the walk: the rows below them are chosen.
  const Node* lastProvince = nullptr;
  for (const Node& node : site.locations) lastProvince = node.parent == "0" ? &node : lastProvince;
  const Node* region = nullptr;
  for (const Node& node : site.locations) region = region == nullptr && node.parent == lastProvince->id ? &node : region;
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(PlacesBelow(site, region->id).size(), 3u);
  Results().CreateWithCapacity(100);
  ReadSavedSearchText("Vemtrix Saved Search\r\nCurrentSearchname: walk\r\nSearchTerms: bike\r\nCLcityList: \r\n"
                      "KJcityList: " + site.Address(nullptr, region) + "\r\nBPcityList: \r\nDAcityList: \r\n"
                      "CLsectionList: \r\nKJsectionList: \r\nBPsectionList: \r\nDAsectionList: \r\n",
                      "walk", false);
  EXPECT_EQ(TickedPlaces(), PlacesBelow(site, region->id));
  ReadSavedSearchText("Vemtrix Saved Search\r\nCurrentSearchname: walk\r\nSearchTerms: bike\r\nCLcityList: \r\n"
                      "KJcityList: " + provinceAddress + "\r\nBPcityList: \r\nDAcityList: \r\n"
                      "CLsectionList: \r\nKJsectionList: \r\nBPsectionList: \r\nDAsectionList: \r\n",
                      "walk", false);
  EXPECT_EQ(TickedPlaces(), provinceRows);
  platform::SetProgramDirectory("");
}

}  // namespace
}  // namespace vemtrix
