#include <gtest/gtest.h>

#include "core/settings.h"
#include "support/layout_slots.h"
#include "ui/logic/main_layout.h"

using namespace vemtrix;
using vemtrix::testing::FindSlot;

namespace {

// Tree geometry worked out by hand for one client size.
struct TreeCase {
  int width, height;
  int sectionX;       // left edge of the section column
  int oneW, oneH;     // one site: the whole column
  int twoH, lowerY;   // two sites: stacked halves, the lower one's y
  int gridW;          // three or four sites: a quarter's width (height as twoH)
  int cityRightX;     // x of slots C and D in the city column
  int sectionRightX;  // x of slots C and D in the section column
};

// 388 x 342 is the default window (Width 398 - 10, Height 369 - 27); then the
// minimum size and a large, odd size.
const TreeCase kTreeCases[] = {
    {388, 342, 184, 174, 179, 87, 97, 82, 91, 273},
    {414, 390, 197, 187, 227, 111, 121, 88, 97, 292},
    {801, 601, 390, 380, 438, 216, 226, 185, 194, 582},
};

struct Expected {
  int id;
  DluRect rect;
};

void ExpectRect(const std::vector<LayoutSlot>& layout, int id, DluRect want, const std::string& where) {
  const DluRect* got = FindSlot(layout, id);
  ASSERT_NE(got, nullptr) << where << " id " << id;
  EXPECT_EQ(got->x, want.x) << where << " id " << id;
  EXPECT_EQ(got->y, want.y) << where << " id " << id;
  EXPECT_EQ(got->w, want.w) << where << " id " << id;
  EXPECT_EQ(got->h, want.h) << where << " id " << id;
  EXPECT_EQ(got->visible, want.visible) << where << " id " << id;
}

}  // namespace

TEST(MainLayoutTest, TreesFillTheirSlotsByNumberOfEnabledSites) {
  const int cl = 0, kj = 1, bp = 2, da = 3;
  for (const TreeCase& c : kTreeCases) {
    const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
    struct Combo {
      std::array<bool, kSiteCount> enabled;  // a site after the fourth is off
      // Per site: slot 'A'..'D', or 0 for hidden.
      std::array<char, 4> slot;
    };
    const Combo combos[] = {
        {{false, true, false, false}, {0, 'A', 0, 0}},
        {{true, false, false, true}, {'A', 0, 0, 'B'}},
        {{false, true, true, true}, {0, 'A', 'B', 'C'}},
        {{true, true, true, true}, {'A', 'B', 'C', 'D'}},
    };
    for (const Combo& combo : combos) {
      int sites = 0;
      for (bool on : combo.enabled) sites += on;
      const std::string where = size + " with " + std::to_string(sites) + " sites";
      std::vector<LayoutSlot> layout = MainWindowLayout(c.width, c.height, combo.enabled);
      int w = sites == 1 ? c.oneW : sites == 2 ? c.oneW : c.gridW;
      int h = sites == 1 ? c.oneH : c.twoH;
      for (int site : {cl, kj, bp, da}) {
        char slot = combo.slot[static_cast<std::size_t>(site)];
        const DluRect* city = FindSlot(layout, kCityTreeIds[static_cast<std::size_t>(site)]);
        const DluRect* section = FindSlot(layout, kSectionTreeIds[static_cast<std::size_t>(site)]);
        ASSERT_TRUE(city && section) << where;
        if (slot == 0) {
          EXPECT_FALSE(city->visible) << where << " site " << site;
          EXPECT_FALSE(section->visible) << where << " site " << site;
          continue;
        }
        bool right = slot == 'C' || slot == 'D';
        int y = (slot == 'B' || slot == 'D') ? c.lowerY : 5;
        ExpectRect(layout, kCityTreeIds[static_cast<std::size_t>(site)],
                   {right ? c.cityRightX : 2, y, w, h, true}, where);
        ExpectRect(layout, kSectionTreeIds[static_cast<std::size_t>(site)],
                   {right ? c.sectionRightX : c.sectionX, y, w, h, true}, where);
      }
      // Shown trees never overlap and end above the Select All row.
      const DluRect* selectRow = FindSlot(layout, kIdCitySelectAll);
      ASSERT_NE(selectRow, nullptr);
      std::vector<DluRect> shown;
      for (std::size_t site = 0; site < 4; ++site) {
        for (int id : {kCityTreeIds[site], kSectionTreeIds[site]}) {
          const DluRect* r = FindSlot(layout, id);
          if (!r->visible) continue;
          EXPECT_LE(r->y + r->h, selectRow->y) << where << " id " << id;
          for (const DluRect& other : shown) {
            bool apart = r->x + r->w <= other.x || other.x + other.w <= r->x || r->y + r->h <= other.y ||
                         other.y + other.h <= r->y;
            EXPECT_TRUE(apart) << where << " id " << id;
          }
          shown.push_back(*r);
        }
      }
    }
  }
}

TEST(MainLayoutTest, ButtonRowsListAndTemplateFollowTheWindow) {
  std::array<bool, kSiteCount> all;
  all.fill(true);
  struct SizeCase {
    int width, height;
    std::vector<Expected> expected;
    int titleColumn;
  };
  const SizeCase cases[] = {
      {388,
       342,
       {{kIdHelpIcon, {348, 1, 24, 24}},
        {kIdTab, {5, 30, 365, 262}},
        {kIdList, {2, 5, 355, 217}},
        {kIdClear, {2, 227, 40, 15}},
        {kIdDeepScan, {231, 227, 70, 15}},
        {kIdGo, {306, 227, 50, 15}},
        {kIdSectionClearAll, {239, 189, 50, 15}},
        {kIdSectionTreeName, {292, 192, 69, 10}},
        {kIdTermsLabel, {2, 211, 50, 15}},
        {kIdTerms, {55, 209, 243, 15}},
        {kIdGo2, {306, 209, 50, 15}},
        {kIdLeaveOutLabel, {2, 229, 75, 15}},
        {kIdLeaveOut, {80, 227, 218, 15}},
        {kIdAbout, {296, 227, 60, 15}},
        {kIdHeaderBox, {5, 15, 348, 92}},
        {kIdItemLabel, {5, 119, 290, 10}},
        {kIdItemBox, {5, 129, 348, 93}},
        {kIdTemplateReset, {115, 227, 50, 15}}},
       100},
      {414,
       390,
       {{kIdHelpIcon, {374, 1, 24, 24}},
        {kIdTab, {5, 30, 391, 310}},
        {kIdList, {2, 5, 381, 265}},
        {kIdDeepScan, {257, 275, 70, 15}},
        {kIdCityClearAll, {57, 237, 50, 15}},
        {kIdSectionSelectAll, {197, 237, 50, 15}},
        {kIdCityTreeName, {110, 240, 84, 10}},
        {kIdTerms, {55, 257, 269, 15}},
        {kIdLeaveOut, {80, 275, 244, 15}},
        {kIdApply, {57, 275, 50, 15}},
        {kIdHeaderBox, {5, 15, 374, 116}},
        {kIdItemBox, {5, 153, 374, 117}}},
       100},
      {801,
       601,
       {{kIdTab, {5, 30, 778, 521}},
        {kIdList, {2, 5, 768, 476}},
        {kIdOutputCsv, {107, 486, 50, 15}},
        {kIdGo, {719, 486, 50, 15}},
        {kIdSectionTreeName, {498, 451, 100, 10}},
        {kIdAbout, {709, 486, 60, 15}},
        {kIdHeaderBox, {5, 15, 761, 222}},
        {kIdItemLabel, {5, 249, 290, 10}},
        {kIdItemBox, {5, 259, 761, 222}}},
       400},
  };
  for (const SizeCase& c : cases) {
    const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height);
    std::vector<LayoutSlot> layout = MainWindowLayout(c.width, c.height, all);
    for (const Expected& e : c.expected) ExpectRect(layout, e.id, e.rect, where);
    EXPECT_EQ(ResultsTitleColumnWidth(c.width), c.titleColumn) << where;
    // Every id is placed once.
    for (const LayoutSlot& slot : layout) {
      int seen = 0;
      for (const LayoutSlot& other : layout) seen += other.id == slot.id;
      EXPECT_EQ(seen, 1) << where << " id " << slot.id;
    }
  }
}

TEST(MainLayoutTest, MinimumSizeStatusPartsAndMaximise) {
  DluSize grown = ClampToMinimumSize(388, 342);
  EXPECT_EQ(grown.width, 414);
  EXPECT_EQ(grown.height, 390);
  grown = ClampToMinimumSize(500, 300);
  EXPECT_EQ(grown.width, 500);
  EXPECT_EQ(grown.height, 390);
  EXPECT_TRUE(BelowMinimumSize(388, 342));
  EXPECT_TRUE(BelowMinimumSize(413, 600));
  EXPECT_FALSE(BelowMinimumSize(414, 390));

  EXPECT_EQ(StatusBarPartWidths(800), (std::array<int, 3>{350, 100, 350}));
  EXPECT_EQ(StatusBarPartWidths(1000), (std::array<int, 3>{437, 125, 438}));
  EXPECT_EQ(StatusBarPartEdges(1000), (std::array<int, 3>{437, 562, 1000}));
  // A run state wider than its part takes the room from the request line.
  EXPECT_EQ(StatusBarPartWidths(800, 100), (std::array<int, 3>{350, 100, 350}));
  EXPECT_EQ(StatusBarPartWidths(800, 140), (std::array<int, 3>{310, 140, 350}));
  // A summary wider than the request line takes room from the progress part,
  // down to 2/16 of the bar.
  EXPECT_EQ(StatusBarPartWidths(800, 0, 420), (std::array<int, 3>{420, 100, 280}));
  EXPECT_EQ(StatusBarPartWidths(800, 0, 900), (std::array<int, 3>{600, 100, 100}));
  EXPECT_EQ(StatusBarPartWidths(800, 140, 900), (std::array<int, 3>{560, 140, 100}));

  EXPECT_TRUE(ShouldMaximise(1800, 1000, 1920, 1080));
  EXPECT_TRUE(ShouldMaximise(1930, 1090, 1920, 1080));  // a maximised window overhangs the desktop
  EXPECT_FALSE(ShouldMaximise(1770, 1000, 1920, 1080));  // 150 is not within
  EXPECT_FALSE(ShouldMaximise(1900, 900, 1920, 1080));
}

// Closing records the size, the next start makes the window from it: the
// same client area comes back (it used to lose the part of the system's
// frame the stored size does not allow for, at every start).
TEST(MainLayoutTest, TheWindowComesBackAtTheSizeItClosedAt) {
  for (const DluSize client : {DluSize{388, 342}, DluSize{591, 450}, DluSize{414, 390}}) {
    const DluSize recorded = RecordedWindowSize(client.width, client.height);
    WindowSizeAtSave window;
    window.widthDlu = recorded.width;
    window.heightDlu = recorded.height;
    const Settings read = ParseSettingsText(FormatSettingsText(DefaultSettings(), window, 0));
    EXPECT_EQ(read.Width - kFrameWidthDlu, client.width);
    EXPECT_EQ(read.Height - kFrameHeightDlu, client.height);
  }
  // The default settings describe the window they make.
  EXPECT_EQ(RecordedWindowSize(388, 342).width, DefaultSettings().Width);
  EXPECT_EQ(RecordedWindowSize(388, 342).height + kStoredHeightExtraDlu, DefaultSettings().Height);
}

// A window never sized opens with room for the list's columns; a stored size
// opens as stored; either is kept to the screen it opens on, never below the
// least size (a size stored while minimised, "Width: 10 / Height: 27", opens
// at the least size), and centred on it with its caption on the screen.
TEST(MainLayoutTest, TheWindowOpensAtItsSizeWithinTheScreen) {
  const Settings defaults;
  const DluSize roomy{1200, 900};
  const DluSize opened = OpeningClientSize(defaults.Width, defaults.Height, roomy);
  EXPECT_EQ(opened.width, kOpeningClientWidth);
  EXPECT_EQ(opened.height, kOpeningClientHeight);
  // The title keeps a fair share beside the other columns there.
  EXPECT_GE(ResultsTitleColumnWidth(opened.width), 200);
  // The least size, which an earlier version recorded for a window nobody
  // sized ("Width: 424 / Height: 417"), opens as never sized.
  const Settings leastRecorded = ParseSettingsText("Width: 424\r\nHeight: 417\r\n");
  EXPECT_EQ(OpeningClientSize(leastRecorded.Width, leastRecorded.Height, roomy).width, kOpeningClientWidth);
  const DluSize stored = OpeningClientSize(601, 477, roomy);
  EXPECT_EQ(stored.width, 591);
  EXPECT_EQ(stored.height, 450);
  const DluSize minimised = OpeningClientSize(10, 27, roomy);
  EXPECT_EQ(minimised.width, kMinWindowWidth);
  EXPECT_EQ(minimised.height, kMinWindowHeight);
  // A small screen: no larger than its room, never below the least size.
  const DluSize small = OpeningClientSize(defaults.Width, defaults.Height, DluSize{500, 395});
  EXPECT_EQ(small.width, 500);
  EXPECT_EQ(small.height, 395);
  const DluSize tiny = OpeningClientSize(2000, 2000, DluSize{300, 200});
  EXPECT_EQ(tiny.width, kMinWindowWidth);
  EXPECT_EQ(tiny.height, kMinWindowHeight);

  const PixelRect work{0, 0, 1280, 994};
  const PixelRect centred = CentredOnScreen(900, 700, work);
  EXPECT_EQ(centred.left, 190);
  EXPECT_EQ(centred.top, 147);
  EXPECT_EQ(centred.right - centred.left, 900);
  // A second screen to the left, and a window larger than the screen.
  const PixelRect second = CentredOnScreen(1400, 700, PixelRect{-1024, 100, 0, 868});
  EXPECT_EQ(second.left, -1024);
  EXPECT_EQ(second.top, 134);
}

