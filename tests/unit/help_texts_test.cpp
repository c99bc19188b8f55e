#include <gtest/gtest.h>

#include <map>
#include <set>

#include "harvest/sites.h"
#include "ui/logic/control_ids.h"
#include "ui/logic/help_texts.h"
#include "ui/logic/status_layout.h"

using namespace vemtrix;

TEST(HelpTextsTest, SampleOfEveryPageRangesWebNamesAndUnlistedControls) {
  // The window row and each of the five pages.
  EXPECT_EQ(HelpTextFor(kIdSave),
            "Click this to save the results and settings of this search so you can work on it more later. "
            "Keyboard shortcut is Ctrl+S.");
  EXPECT_EQ(HelpTextFor(kIdClear), "This deletes all current search results.");
  EXPECT_EQ(HelpTextFor(kSectionTreeIds[0]),
            "This lets you select which Craigslist sections will be searched. Selecting a parent section "
            "automatically  searches all sections within it.");
  EXPECT_EQ(HelpTextFor(kIdUserAgent), "This sets the browser user agent string that it will pretend to be.");
  EXPECT_EQ(HelpTextFor(kIdNewCount), "This tells you how many new results have been retrieved in this session.");
  EXPECT_EQ(HelpTextFor(kIdTemplateCancel),
            "Click this to abort any chages you've made to your HTML template and revert to the most "
            "recently saved version.");

  // A worker block's text (every slot of every block: below).
  EXPECT_EQ(HelpTextFor(kIdSearchWorkerBoxes[0]),
            "This tells you the details (city, term, and section) of the search currently being performed.");
  EXPECT_EQ(HelpTextFor(kIdScanWorkerLights[0]),
            "These lights indicate the status of the current deep scan download: dark for inactive, green for "
            "downloading, or red if it's experiencing a problem.");

  // Both "Go!" buttons share one text.
  EXPECT_EQ(HelpTextFor(kIdGo2), HelpTextFor(kIdGo));
  EXPECT_NE(HelpTextFor(kIdGo).find("Ctrl+G (or Ctrl+Enter)."), std::string::npos);

  // Texts naming Backpage or Daype use the web name.
  EXPECT_EQ(HelpTextFor(kCityTreeIds[2]), std::string("This lets you select which ") + Site(SiteId::Backpage).webName +
                                   " cities you'd like to search.");
  EXPECT_EQ(HelpTextFor(kIdSearchDaype), std::string("Check this box if you'd like to include ") +
                                   Site(SiteId::Daype).webName + " in your searching.");

  // Labels, the tab control and unknown ids have no help.
  for (int id : {int{kIdMaxResultsLabel}, int{kIdNameLabel}, int{kIdTab}, 0, -1}) EXPECT_EQ(HelpTextFor(id), "") << id;
}

// Every slot of a worker block gets its block's help, the last as the
// first; the slot labels have none (the last deep-scan labels once shared
// their ids with the repeat setting and showed its help).
TEST(HelpTextsTest, EveryWorkerSlotHasItsBlocksHelp) {
  struct Block {
    IdRange ids;
    bool helped;
  };
  const Block blocks[] = {{kIdSearchWorkerBoxes, true},   {kIdScanWorkerBoxes, true},   {kIdSearchWorkerIcons, true},
                          {kIdScanWorkerIcons, true},     {kIdSearchWorkerLights, true}, {kIdScanWorkerLights, true},
                          {kIdSearchWorkerLabels, false}, {kIdScanWorkerLabels, false}};
  std::set<std::string> texts;
  for (const Block& block : blocks) {
    ASSERT_EQ(block.ids.count, kMaxWorkerSlots);
    const std::string text = HelpTextFor(block.ids[0]);
    EXPECT_EQ(text.empty(), !block.helped) << block.ids.first;
    if (block.helped) {
      EXPECT_TRUE(texts.insert(text).second) << "two blocks share: " << text;
    }
    for (int slot = 1; slot < kMaxWorkerSlots; ++slot) EXPECT_EQ(HelpTextFor(block.ids[slot]), text) << block.ids[slot];
  }
}

// Every id of the window and its dialogs once: the single ids, and every
// block expanded slot by slot. Whatever has help or a place in a layout is
// listed, so the check sees it.
TEST(ControlIdsTest, NoIdTwiceAndEveryControlListed) {
  std::map<int, std::size_t> entryOf;
  for (std::size_t entry = 0; entry < std::size(kEveryId); ++entry) {
    for (int slot = 0; slot < kEveryId[entry].count; ++slot) {
      auto [at, added] = entryOf.emplace(kEveryId[entry][slot], entry);
      EXPECT_TRUE(added) << "id " << at->first << " in entries " << at->second << " and " << entry;
    }
  }
  auto listed = [&](int id) { return entryOf.count(id) == 1; };
  for (int id = 0; id < 10000; ++id) {
    if (!HelpTextFor(id).empty()) {
      EXPECT_TRUE(listed(id)) << id;
    }
  }
  std::vector<LayoutSlot> placed = MainWindowLayout(801, 601, {true, true, true, true});
  for (WorkerBlock shown : {WorkerBlock::Search, WorkerBlock::DeepScan}) {
    for (int height : {400, 601}) {
      std::vector<LayoutSlot> page = DiagnosticsLayout(801, height, shown);
      placed.insert(placed.end(), page.begin(), page.end());
    }
  }
  for (const LayoutSlot& slot : placed) EXPECT_TRUE(listed(slot.id)) << slot.id;
  for (const MenuItem& item : BuildRecentMenu("a,b,c,d,e,f,g,h,i")) {
    if (item.command != 0) {
      EXPECT_TRUE(listed(item.command)) << item.command;
    }
  }
}

TEST(HelpTextsTest, ThePopupStaysOnTheScreen) {
  const ScreenArea work{0, 0, 1024, 738};  // a task bar below
  EXPECT_EQ(PlaceHelpPopup({500, 300}, 200, 60, work), (ScreenPoint{500, 300}));
  EXPECT_EQ(PlaceHelpPopup({900, 300}, 200, 60, work), (ScreenPoint{824, 300}));  // the right edge
  EXPECT_EQ(PlaceHelpPopup({500, 700}, 200, 60, work), (ScreenPoint{500, 678}));  // the task bar
  EXPECT_EQ(PlaceHelpPopup({1030, 750}, 200, 60, work), (ScreenPoint{824, 678}));
  // Larger than the area: its top left corner stays in sight.
  EXPECT_EQ(PlaceHelpPopup({500, 300}, 1100, 800, work), (ScreenPoint{0, 0}));
  // A second monitor to the left, at negative coordinates.
  EXPECT_EQ(PlaceHelpPopup({-100, 10}, 200, 60, {-1280, 0, 0, 1024}), (ScreenPoint{-200, 10}));
}
