// Where the main window's controls go when the window is resized: plain
// arithmetic on the client size in dialog units, kept apart from the window
// code so it can be checked without a window system.
//
// Controls on the five pages are given in page coordinates (relative to the
// page inside the tab control), controls on the window in window client
// coordinates. Controls the resize leaves alone (the search-name row, the
// page-3 check boxes and fields, the template's first label, the Diagnostics
// page) are not listed.
#pragma once

#include <array>
#include <vector>

#include "ui/logic/control_ids.h"
#include "ui/logic/progress_part.h"

namespace vemtrix {

// A control's placement in dialog units.
struct DluRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool visible = true;
};

struct LayoutSlot {
  int id = 0;
  DluRect rect;
};

// The smallest client size the window may have, in dialog units.
inline constexpr int kMinWindowWidth = 414;
inline constexpr int kMinWindowHeight = 390;

struct DluSize {
  int width = 0;
  int height = 0;
};

// The window is made with a client area of the stored Width - 10 by Height
// - 27 dialog units (the Height the settings file holds, which is 4 more than
// the size recorded at the last save).
inline constexpr int kFrameWidthDlu = 10;
inline constexpr int kFrameHeightDlu = 27;
inline constexpr int kStoredHeightExtraDlu = 4;

// The window size to record (Width, and Height before the file's 4 more)
// for a client area of clientWidth x clientHeight dialog units: the next
// start makes the same client area again, to the pixel, whatever frame the
// system draws around it.
DluSize RecordedWindowSize(int clientWidth, int clientHeight);

// The size the window must have: each dimension raised to its minimum.
DluSize ClampToMinimumSize(int width, int height);
// True when the window must be enlarged (either dimension below its minimum).
bool BelowMinimumSize(int width, int height);

// The placement of every control the resize moves, for a client area of
// width x height dialog units, with sitesEnabled in the order of the table
// of sites. The trees of disabled sites come back with
// visible = false. Sizes that would go negative are 0. The size is taken as
// given: callers enlarge a small window first (ClampToMinimumSize).
std::vector<LayoutSlot> MainWindowLayout(int width, int height, const std::array<bool, kSiteCount>& sitesEnabled);

// Width of the results list's "Title" column in dialog units: what the list
// (width - 33) leaves beside the other columns and room for its vertical
// scroll bar and borders, so that the last column is never under the bar;
// at least kLeastTitleColumnWidth.
int ResultsTitleColumnWidth(int width);
inline constexpr int kLeastTitleColumnWidth = 100;
// The columns' widths in dialog units as the list comes: room for their
// usual texts (a repost's "2026-11-03 reposted", "Greater Montr\u00E9al",
// "bicycles - by owner", "RSS", a price that dropped, "1,920 (was 2,400)",
// and each caption with its sort arrow); the title takes what the window
// leaves.
inline constexpr int kDateColumnWidth = 78;
inline constexpr int kCityColumnWidth = 72;
inline constexpr int kSectionColumnWidth = 82;
inline constexpr int kFullTextColumnWidth = 45;
inline constexpr int kPriceColumnWidth = 74;

// The status bar's first part (the request line, where a run's summary
// stands) is widened to show requestPx pixels of text whole when it needs
// to, at the cost of the progress part, down to this share of the bar.
inline constexpr int kProgressPartSixteenths = 2;

// The status bar's three part widths (7/16, 2/16, 7/16) for a bar of
// pixelWidth pixels; the last part takes what the divisions leave over so
// the parts fill the bar. A run-state text wider than its part
// (runStatePx, its width in pixels) widens it at the cost of the first part,
// so "Next search at HH:MM" is never cut off.
std::array<int, 3> StatusBarPartWidths(int pixelWidth, int runStatePx = 0, int requestPx = 0);
// The same as right edges, the form the status bar takes.
std::array<int, 3> StatusBarPartEdges(int pixelWidth, int runStatePx = 0, int requestPx = 0);

// The client area a window opens with that was never sized (the settings'
// Width and Height at their defaults): room for the results list's columns
// with a title of 230 units beside them, and for a run's whole summary on
// the status bar.
inline constexpr int kOpeningClientWidth = 628;
inline constexpr int kOpeningClientHeight = 440;

// The client area (dialog units) the window opens with, for the settings'
// Width and Height (as read) and the room the screen it opens on leaves for
// a client area (its work area less the window's frame): the size they
// describe, or kOpeningClient* when they are the defaults or the least size
// the defaults were made (what earlier versions recorded for a window never
// sized); then no larger than that room and never below the least size
// (ClampToMinimumSize).
DluSize OpeningClientSize(int storedWidth, int storedHeight, DluSize room);

// Where a window of width x height pixels stands on a screen whose work area
// is work: centred on it; one larger than the work area keeps its top left
// corner on it (its caption and buttons reachable).
PixelRect CentredOnScreen(int width, int height, const PixelRect& work);

// True when the window, in pixels, is within 150 pixels of the desktop in
// both dimensions (absolute difference below 150), so it is maximised.
bool ShouldMaximise(int windowWidthPx, int windowHeightPx, int desktopWidthPx, int desktopHeightPx);

}  // namespace vemtrix
