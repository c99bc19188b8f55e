/*
 * Checks the diagnostics page layout. DiagnosticsLayout returns a list of slots, each a control id
 * with a rectangle in dialog units and a visible flag. It works from the page's width and height,
 * the worker block a compact page shows, and an optional page height. The first test runs a table
 * of cases through it and checks sample rows of both worker blocks, the two status buttons and
 * Abort. The second checks block switching and the fixed rows where worker lights go.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/layout_slots.h"
#include "ui/logic/status_layout.h"

using namespace vemtrix;
using vemtrix::testing::FindSlot;

namespace {

// Looks up one id and compares all five fields, tagging each failure with the case and id. A
// failed ASSERT_NE returns from this helper only, so the caller goes on to the next id.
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

TEST(StatusLayoutTest, WorkerBlocksButtonsAndAbortByWindowSize) {
  struct Case {
    int width, height;
    // The block a compact page shows; when the page is not compact both blocks show, whatever this
    // says.
    WorkerBlock compactShows;
    bool compact;
    bool searchVisible, scanVisible;
    int scanTop;  // y of the first scan row
    int abortY;
    int pageHeight = 0;  // 0: not known
  };
  // In the 470-unit case Abort moves up to 470 - 15 - 3 = 452. At 490 its usual bottom, 465 + 15 =
  // 480, leaves room, so it stays at 465.
  const Case cases[] = {
      // At 570 units the page is compact: one block, both in the same place.
      {414, 570, WorkerBlock::Search, true, true, false, 40, 270},
      {414, 570, WorkerBlock::DeepScan, true, false, true, 40, 270},
      // One unit more shows both, the scan block lower down.
      {414, 571, WorkerBlock::DeepScan, false, true, true, 280, 465},
      {1200, 900, WorkerBlock::Search, false, true, true, 280, 465},
      // A page too short for Abort's place keeps it whole, 3 units above its edge.
      {414, 571, WorkerBlock::Search, false, true, true, 280, 452, 470},
      {414, 571, WorkerBlock::Search, false, true, true, 280, 465, 490},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) +
                              (c.compactShows == WorkerBlock::DeepScan ? " showing scan" : " showing search");
    // DiagnosticsCompact flips from true to false between heights 570 and 571.
    EXPECT_EQ(DiagnosticsCompact(c.height), c.compact) << where;
    std::vector<LayoutSlot> layout = DiagnosticsLayout(c.width, c.height, c.compactShows, c.pageHeight);

    // Ids must not repeat. The size check then counts three controls per worker row for both
    // blocks, plus the two status buttons and Abort.
    std::set<int> distinct;
    for (const LayoutSlot& slot : layout) distinct.insert(slot.id);
    EXPECT_EQ(distinct.size(), layout.size()) << where;
    EXPECT_EQ(layout.size(), 2u * 3u * kMaxWorkerSlots + 3u) << where;

    // The first, a middle and the last row stand for each block; rows are 15 units apart.
    for (int i : {0, 5, 11}) {
      const int searchY = 40 + 15 * i;
      const int scanY = c.scanTop + 15 * i;
      // Boxes start at x 70 and end 40 units short of the right edge, hence width - 110.
      ExpectRect(layout, kIdSearchWorkerBoxes[i], {70, searchY, c.width - 110, 15, c.searchVisible}, where);
      ExpectRect(layout, kIdSearchWorkerLabels[i], {25, searchY + 2, 40, 10, c.searchVisible}, where);
      // Icons get a zero size; only their position is laid out.
      ExpectRect(layout, kIdSearchWorkerIcons[i], {10, searchY + 2, 0, 0, c.searchVisible}, where);
      ExpectRect(layout, kIdScanWorkerBoxes[i], {70, scanY, c.width - 110, 15, c.scanVisible}, where);
      ExpectRect(layout, kIdScanWorkerLabels[i], {25, scanY + 2, 40, 10, c.scanVisible}, where);
      ExpectRect(layout, kIdScanWorkerIcons[i], {10, scanY + 2, 0, 0, c.scanVisible}, where);
    }
    // The status buttons and Abort keep their distance from the right edge as the width changes.
    ExpectRect(layout, kIdViewSearchStatus, {c.width - 130, 230, 90, 15, true}, where);
    ExpectRect(layout, kIdViewScanStatus, {c.width - 130, 250, 90, 15, true}, where);
    ExpectRect(layout, kIdAbort, {c.width - 90, c.abortY, 50, 15, true}, where);
    // Lights are not laid out with the rest.
    EXPECT_EQ(FindSlot(layout, kIdSearchWorkerLights[0]), nullptr) << where;
  }
}

TEST(StatusLayoutTest, BlockSwitchOnlyInCompactModeAndFixedLightRows) {
  // SwitchWorkerBlock takes the requested block only in compact mode; otherwise it keeps the
  // current one.
  EXPECT_EQ(SwitchWorkerBlock(WorkerBlock::Search, WorkerBlock::DeepScan, true), WorkerBlock::DeepScan);
  EXPECT_EQ(SwitchWorkerBlock(WorkerBlock::Search, WorkerBlock::DeepScan, false), WorkerBlock::Search);
  // Light rows sit at the y of the two status buttons, 230 and 250.
  EXPECT_EQ(WorkerLightOrigin(WorkerBlock::Search).y, 230);
  EXPECT_EQ(WorkerLightOrigin(WorkerBlock::DeepScan).y, 250);
  EXPECT_EQ(WorkerLightOrigin(WorkerBlock::DeepScan).x, 70);
}
