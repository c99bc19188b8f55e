#include "ui/logic/main_layout.h"

#include <algorithm>
#include <cstdlib>

#include "core/settings.h"

namespace vemtrix {

namespace {

// The tab control keeps its place below the search-name row.
constexpr int kTabX = 5;
constexpr int kTabY = 30;
constexpr int kButtonHeight = 15;
// The height of the "Leave out ads with:" row under the search terms.
constexpr int kLeaveOutRowHeight = 18;

// Gap between a template box and the label of the box below it, and the
// label's height: the template page's own spacing.
constexpr int kTemplateLabelGap = 12;
constexpr int kTemplateLabelHeight = 10;
constexpr int kTemplateTop = 15;

DluRect Rect(int x, int y, int w, int h) { return DluRect{x, y, std::max(w, 0), std::max(h, 0), true}; }

}  // namespace

DluSize ClampToMinimumSize(int width, int height) {
  return DluSize{std::max(width, kMinWindowWidth), std::max(height, kMinWindowHeight)};
}

bool BelowMinimumSize(int width, int height) { return width < kMinWindowWidth || height < kMinWindowHeight; }

int ResultsTitleColumnWidth(int width) {
  // The list's margins (33), the scroll bar and borders (17), and the other
  // columns.
  constexpr int kOtherColumns =
      kDateColumnWidth + kCityColumnWidth + kSectionColumnWidth + kFullTextColumnWidth + kPriceColumnWidth;
  // At the smallest sizes the title keeps a readable width and the list
  // scrolls sideways.
  return std::max(width - 33 - 17 - kOtherColumns, kLeastTitleColumnWidth);
}

DluSize OpeningClientSize(int storedWidth, int storedHeight, DluSize room) {
  const Settings defaults;
  // Never sized: the defaults, or the least size the defaults made, which
  // is what earlier versions recorded for a window nobody sized.
  const DluSize leastRecorded = RecordedWindowSize(kMinWindowWidth, kMinWindowHeight);
  const bool neverSized = (storedWidth == defaults.Width && storedHeight == defaults.Height) ||
                          (storedWidth == leastRecorded.width &&
                           storedHeight == leastRecorded.height + kStoredHeightExtraDlu);
  DluSize client = neverSized ? DluSize{kOpeningClientWidth, kOpeningClientHeight}
                              : DluSize{storedWidth - kFrameWidthDlu, storedHeight - kFrameHeightDlu};
  client = DluSize{std::min(client.width, room.width), std::min(client.height, room.height)};
  return ClampToMinimumSize(client.width, client.height);
}

PixelRect CentredOnScreen(int width, int height, const PixelRect& work) {
  const int left = std::max(work.left + (work.right - work.left - width) / 2, work.left);
  const int top = std::max(work.top + (work.bottom - work.top - height) / 2, work.top);
  return PixelRect{left, top, left + width, top + height};
}

std::array<int, 3> StatusBarPartWidths(int pixelWidth, int runStatePx, int requestPx) {
  int first = pixelWidth * 7 / 16;
  int second = pixelWidth * 2 / 16;
  int third = pixelWidth - first - second;
  if (runStatePx > second) {
    const int borrowed = std::min(runStatePx - second, first);
    first -= borrowed;
    second += borrowed;
  }
  if (requestPx > first) {
    const int borrowed = std::min(requestPx - first, std::max(third - pixelWidth * kProgressPartSixteenths / 16, 0));
    first += borrowed;
    third -= borrowed;
  }
  return {first, second, third};
}

std::array<int, 3> StatusBarPartEdges(int pixelWidth, int runStatePx, int requestPx) {
  std::array<int, 3> widths = StatusBarPartWidths(pixelWidth, runStatePx, requestPx);
  return {widths[0], widths[0] + widths[1], pixelWidth};
}

bool ShouldMaximise(int windowWidthPx, int windowHeightPx, int desktopWidthPx, int desktopHeightPx) {
  return std::abs(windowWidthPx - desktopWidthPx) < 150 && std::abs(windowHeightPx - desktopHeightPx) < 150;
}

std::vector<LayoutSlot> MainWindowLayout(int W, int H, const std::array<bool, kSiteCount>& sitesEnabled) {
  std::vector<LayoutSlot> out;
  out.reserve(48);
  auto place = [&out](int id, DluRect rect) { out.push_back(LayoutSlot{id, rect}); };

  const int buttonRow = H - 115;

  // ---- the window
  place(kIdHelpIcon, Rect(W - 40, 1, 24, 24));
  place(kIdTab, Rect(kTabX, kTabY, W - 23, H - 80));

  // ---- "Search Results"
  place(kIdList, Rect(2, 5, W - 33, H - 125));
  place(kIdClear, Rect(2, buttonRow, 40, kButtonHeight));
  place(kIdFilter, Rect(47, buttonRow, 40, kButtonHeight));
  place(kIdOutputCsv, Rect(107, buttonRow, 50, kButtonHeight));
  place(kIdViewHtml, Rect(162, buttonRow, 50, kButtonHeight));
  place(kIdDeepScan, Rect(W - 157, buttonRow, 70, kButtonHeight));
  place(kIdGo, Rect(W - 82, buttonRow, 50, kButtonHeight));

  // ---- "Search Settings": the enabled sites fill slots A, B, C, D ... in
  // site order; one site takes the whole column, two are stacked, three or
  // more share a grid of two rows (three or four: 2 x 2), filled column by
  // column.
  const int columnWidth = (W - 20) / 2;
  const int sectionColumnX = columnWidth;
  int enabled = 0;
  for (bool on : sitesEnabled) enabled += on ? 1 : 0;
  // The row of the words that leave ads out lies under the terms' row, and
  // everything above moves up by one row to make room.
  const int row = kLeaveOutRowHeight;
  int treeW = columnWidth - 10;
  int treeH = H - 145 - row;
  if (enabled == 2) {
    treeH = (H - 130 - row) / 2 - 10;
  } else if (enabled >= 3) {
    treeW = (columnWidth - 10) / ((enabled + 1) / 2) - 5;
    treeH = (H - 130 - row) / 2 - 10;
  }
  const int lowerY = (H - 130 - row) / 2;
  // Offset from the column's left edge and y of each slot.
  struct SlotPlace {
    int dx;
    int y;
  };
  auto slotPlace = [&](int slot) { return SlotPlace{slot / 2 * (treeW + 7), slot % 2 == 0 ? 5 : lowerY}; };
  int slot = 0;
  for (std::size_t site = 0; site < sitesEnabled.size(); ++site) {
    // A hidden tree keeps slot A's place so it never lies over a shown one.
    SlotPlace at = slotPlace(sitesEnabled[site] ? slot++ : 0);
    DluRect city = Rect(2 + at.dx, at.y, treeW, treeH);
    DluRect section = Rect(sectionColumnX + at.dx, at.y, treeW, treeH);
    city.visible = section.visible = sitesEnabled[site];
    place(kCityTreeIds[site], city);
    place(kSectionTreeIds[site], section);
  }
  const int treeButtonRow = H - 135 - row;
  place(kIdCitySelectAll, Rect(2, treeButtonRow, 50, kButtonHeight));
  place(kIdCityClearAll, Rect(57, treeButtonRow, 50, kButtonHeight));
  place(kIdSectionSelectAll, Rect(sectionColumnX, treeButtonRow, 50, kButtonHeight));
  place(kIdSectionClearAll, Rect(sectionColumnX + 55, treeButtonRow, 50, kButtonHeight));
  // The tree-name labels sit right of their column's buttons and end before
  // the next column (or the page's edge), so they never cover a button.
  const int cityNameX = 110;
  const int sectionNameX = sectionColumnX + 108;
  place(kIdCityTreeName, Rect(cityNameX, H - 132 - row, std::min(100, sectionColumnX - cityNameX - 3), 10));
  place(kIdSectionTreeName, Rect(sectionNameX, H - 132 - row, std::min(100, W - 27 - sectionNameX), 10));
  place(kIdTermsLabel, Rect(2, H - 113 - row, 50, 15));
  place(kIdTerms, Rect(55, buttonRow - row, W - 145, kButtonHeight));
  place(kIdGo2, Rect(W - 82, buttonRow - row, 50, kButtonHeight));
  place(kIdLeaveOutLabel, Rect(2, H - 113, 75, 15));
  place(kIdLeaveOut, Rect(80, buttonRow, W - 170, kButtonHeight));

  // ---- "Vemtrix Settings"
  place(kIdSettingsCancel, Rect(2, buttonRow, 50, kButtonHeight));
  place(kIdApply, Rect(57, buttonRow, 50, kButtonHeight));
  place(kIdDownloadCatalogs, Rect(112, buttonRow, 130, kButtonHeight));
  place(kIdAbout, Rect(W - 92, buttonRow, 60, kButtonHeight));

  // ---- "HTML Template": the two boxes split the height between the first
  // box's top and 5 units above the buttons; the second box's label moves
  // with it, keeping its width.
  const int boxesBottom = buttonRow - 5;
  const int headerH = (boxesBottom - kTemplateTop - kTemplateLabelGap - kTemplateLabelHeight) / 2;
  const int itemLabelY = kTemplateTop + std::max(headerH, 0) + kTemplateLabelGap;
  const int itemY = itemLabelY + kTemplateLabelHeight;
  place(kIdHeaderBox, Rect(5, kTemplateTop, W - 40, headerH));
  place(kIdItemLabel, Rect(5, itemLabelY, 290, kTemplateLabelHeight));
  place(kIdItemBox, Rect(5, itemY, W - 40, boxesBottom - itemY));
  place(kIdTemplateSave, Rect(5, buttonRow, 50, kButtonHeight));
  place(kIdTemplateCancel, Rect(60, buttonRow, 50, kButtonHeight));
  place(kIdTemplateReset, Rect(115, buttonRow, 50, kButtonHeight));

  return out;
}

DluSize RecordedWindowSize(int clientWidth, int clientHeight) {
  return {clientWidth + kFrameWidthDlu, clientHeight + kFrameHeightDlu - kStoredHeightExtraDlu};
}

}  // namespace vemtrix
