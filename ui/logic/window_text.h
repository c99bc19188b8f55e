// Small texts and numbers of the main window: the title, the bare search name
// taken from a chosen file, the worker slot labels and the number boxes that
// Apply reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frontend.h"
#include "core/settings.h"

namespace vemtrix {

// The search name in a path: blanks trimmed, every ".vem" removed, and only
// what follows the last "\". "C:\Other\My search.vem" gives "My search".
std::string SearchNameFromPath(std::string_view path);

// "Vemtrix v" + major + "." + two-digit minor: 210 gives "Vemtrix v2.10",
// 205 gives "Vemtrix v2.05".
std::string WindowTitle(int versionCode);

// A worker slot's label on the Diagnostics page for slot i (0..11):
// "Search 01:" ... "Search 12:", or "Scan 01:" ... with scan.
std::string SlotLabel(bool scan, int i);

// How many UTF-16 units of text fit in room without splitting a character
// (a surrogate pair stays whole).
std::size_t Utf16UnitsWithin(std::u16string_view text, std::size_t room);

// text (UTF-8) as it fits a field of room characters as the system counts
// them (UTF-16 units): whole when it fits, else cut at a whole character
// and ended with "...".
std::string ShortenToFit(const std::string& text, std::size_t room);

// MaxResults held to its range (the thread counts: ClampThreadCount).
std::int32_t ClampMaxResults(std::int64_t value);

// The whole number in a box: blanks and thousands separators (",") are
// ignored, an optional sign is allowed; nothing for anything else (empty,
// letters, a fraction).
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);

// What Apply stores from a number box: the box's number clamped to its range;
// a box that holds no whole number keeps the current setting (clamped too).
// Apply writes the result back into the box, so the user sees what holds.
std::int32_t MaxResultsFromBox(std::string_view text, std::int32_t current);
std::int32_t ThreadCountFromBox(std::string_view text, std::int32_t current);
std::int32_t RepeatMinutesFromBox(std::string_view text, std::int32_t current);

}  // namespace vemtrix

namespace vemtrix {

// The notification balloon of a run that ended while the window was out of
// sight. It names what happened: new ads when the run added some ("N new ads
// for SEARCHNAME", one: "1 new ad for ..."), with "; K searches failed" when
// a watched run also gave searches up, and below up to three of the new ads'
// titles (no more than were added), decoded as the results list shows them;
// with no new ads but failures, "K searches failed for SEARCHNAME" and up to
// three of the failed searches' lines (failures); else "No new ads for
// SEARCHNAME" alone. Ads found again at a lower price (cheaper) add
// ", K cheaper" to the count ("K ads cheaper for SEARCHNAME" without new
// ads) and their lines (cheaperLines) after the new ads' titles. Of the
// failed searches, notAsked were given up unasked (their site refused the
// run): counted apart as the run's summary counts them, "K searches failed,
// L not asked", or "L searches not asked" when no search asked failed.
// Lines are shortened to fit the balloon; the search name is shortened
// before the count of failures is.
struct Balloon {
  std::string title;
  std::string text;
};
Balloon NewAdsBalloon(std::int64_t added, const std::string& searchName, const std::vector<std::string>& titles,
                      std::int64_t failed = 0, const std::vector<std::string>& failures = {},
                      std::int64_t cheaper = 0, const std::vector<std::string>& cheaperLines = {},
                      std::int64_t notAsked = 0);

// How long the results must have been in front of the user before their
// rows count as seen: the window passes through moments of activation on its
// way back (from the notification icon), which are no look at the rows.
inline constexpr std::int64_t kSeenAfterMs = 1500;

// The rows seen once the results leave the user's sight after inFrontMs in
// front: every row (count) after a real look, else still seenRows. New rows
// stay bold until seen, however the window came back.
std::int32_t SeenRowsOnLeaving(std::int32_t seenRows, std::int32_t count, std::int64_t inFrontMs);

// The status bar's run-state part: "Inactive", "Searching" or "Scanning".
const char* RunStateText(RunState state);

// The one state the run-state part is decided from; the window keeps it and
// shows RunStatePartText whenever it changes. nextRun is "Next search at
// HH:MM" while a watched search's next run is due, else empty.
struct RunStateView {
  bool searchRunning = false;
  bool deepScanRunning = false;
  std::string nextRun;
};
// "Searching" while a search runs, "Scanning" while a deep scan runs without
// one, the next run's time while one is due, else "Inactive".
std::string RunStatePartText(const RunStateView& view);

// The results list's "Full Text" column for a row's full text: "RSS" for a
// text taken from the feed, "Yes" for a downloaded text, empty otherwise
// (nothing yet, "Pending", or too short to count).
std::string FullTextColumn(std::string_view fullText);

}  // namespace vemtrix
