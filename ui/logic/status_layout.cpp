/*
 * Computes page-coordinate placements for the Diagnostics page's two worker blocks, their two view
 * buttons and Abort, from the window size. DiagnosticsCompact picks the mode from the height.
 * WorkerBlockVisible and SwitchWorkerBlock decide which block compact mode shows.
 * DiagnosticsLayout combines these into one list of LayoutSlot entries.
 */
#include "ui/logic/status_layout.h"

#include <algorithm>

namespace vemtrix {

namespace {

// Equals the 15-unit height of a row's text box, so the rows stack without gaps.
constexpr int kRowStep = 15;
constexpr int kSearchBlockTop = 40;
constexpr int kScanBlockTop = 280;  // below the search block, outside compact mode
// Labels and site icons sit this much lower than their row's text box.
constexpr int kRowLabelDrop = 2;

// Negative sizes become 0, since a narrow window makes width - 110 or width - 130 arithmetic go
// below zero.
DluRect Rect(int x, int y, int w, int h, bool visible) {
  return DluRect{x, y, std::max(w, 0), std::max(h, 0), visible};
}

}  // namespace

// slot must lie in 0 .. kMaxWorkerSlots - 1, because the id arrays are indexed directly.
int WorkerBoxId(WorkerBlock block, int slot) {
  return (block == WorkerBlock::Search ? kIdSearchWorkerBoxes : kIdScanWorkerBoxes)[slot];
}
int WorkerLabelId(WorkerBlock block, int slot) {
  return (block == WorkerBlock::Search ? kIdSearchWorkerLabels : kIdScanWorkerLabels)[slot];
}
int WorkerIconId(WorkerBlock block, int slot) {
  return (block == WorkerBlock::Search ? kIdSearchWorkerIcons : kIdScanWorkerIcons)[slot];
}
int WorkerLightId(WorkerBlock block, int slot) {
  return (block == WorkerBlock::Search ? kIdSearchWorkerLights : kIdScanWorkerLights)[slot];
}

bool DiagnosticsCompact(int heightDlu) { return heightDlu <= kCompactMaxHeight; }

bool WorkerBlockVisible(WorkerBlock block, bool compact, WorkerBlock compactShows) {
  return !compact || block == compactShows;
}

// Outside compact mode the stored choice is kept, so compact mode later shows the block last
// chosen there.
WorkerBlock SwitchWorkerBlock(WorkerBlock compactShows, WorkerBlock requested, bool compact) {
  return compact ? requested : compactShows;
}

std::vector<LayoutSlot> DiagnosticsLayout(int width, int height, WorkerBlock compactShows, int pageHeight) {
  const bool compact = DiagnosticsCompact(height);
  std::vector<LayoutSlot> layout;
  layout.reserve(2 * 3 * kMaxWorkerSlots + 3);
  for (WorkerBlock block : {WorkerBlock::Search, WorkerBlock::DeepScan}) {
    const bool visible = WorkerBlockVisible(block, compact, compactShows);
    // Example: in a tall window, slot 2 of the scan block sits at y 280 + 30 = 310 and its label
    // at 312. Compact mode puts both blocks at 40, so one covers the other.
    const int top = (block == WorkerBlock::DeepScan && !compact) ? kScanBlockTop : kSearchBlockTop;
    for (int i = 0; i < kMaxWorkerSlots; ++i) {
      const int y = top + kRowStep * i;
      layout.push_back({WorkerBoxId(block, i), Rect(70, y, width - 110, 15, visible)});
      layout.push_back({WorkerLabelId(block, i), Rect(25, y + kRowLabelDrop, 40, 10, visible)});
      layout.push_back({WorkerIconId(block, i), Rect(10, y + kRowLabelDrop, 0, 0, visible)});
    }
  }
  layout.push_back({kIdViewSearchStatus, Rect(width - 130, 230, 90, 15, true)});
  layout.push_back({kIdViewScanStatus, Rect(width - 130, 250, 90, 15, true)});
  // Just above the smallest tall window the page's edge would cut Abort
  // off: it moves up to stay whole, 3 units above the edge.
  int abortY = compact ? 270 : 465;
  // Example: a pageHeight of 470 moves Abort from 465 up to 452, so its 15-unit height ends 3
  // units above the page's edge.
  if (pageHeight > 0) abortY = std::min(abortY, pageHeight - 15 - 3);
  layout.push_back({kIdAbort, Rect(width - 90, abortY, 50, 15, true)});
  return layout;
}

// The y values match the view buttons' rows at 230 and 250.
DluPoint WorkerLightOrigin(WorkerBlock block) { return {70, block == WorkerBlock::Search ? 230 : 250}; }

}  // namespace vemtrix
