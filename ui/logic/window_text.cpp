/*
 * Builds the texts the main window shows and reads the numbers typed into its boxes: search names,
 * the title, slot labels, balloon notices, the Full Text mark and the run-state part. ShortenToFit
 * shortens text in UTF-16 units, and Utf16UnitsWithin keeps surrogate pairs whole at the cut. The
 * *FromBox functions parse with ParseWholeNumber and then clamp, falling back to the current value
 * when the box holds no number.
 */
#include "ui/logic/window_text.h"

#include <limits>

#include "core/character_references.h"
#include "core/text.h"
#include "platform/platform.h"

namespace vemtrix {

namespace {

// Pads 0..9 to two digits, so 5 gives "05".
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

// Compares in 64 bits before narrowing, so values outside the int32 range clamp instead of
// wrapping.
std::int32_t Clamp(std::int64_t value, std::int32_t low, std::int32_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<std::int32_t>(value);
}

}  // namespace

// Example: "C:\\ads\\cars.vem" gives "cars": ".vem" is removed, then only what follows the last
// backslash is kept.
std::string SearchNameFromPath(std::string_view path) {
  std::string name = ReplaceAll(Trim(path), ".vem", "");
  std::size_t slash = name.rfind('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Example: code 305 gives "Vemtrix v3.05".
std::string WindowTitle(int versionCode) {
  return "Vemtrix v" + std::to_string(versionCode / 100) + "." + TwoDigits(versionCode % 100);
}

// Example: SlotLabel(true, 0) gives "Scan 01:".
std::string SlotLabel(bool scan, int i) { return (scan ? "Scan " : "Search ") + TwoDigits(i + 1) + ":"; }

std::size_t Utf16UnitsWithin(std::u16string_view text, std::size_t room) {
  if (text.size() <= room) return text.size();
  // A high surrogate last would lose its partner.
  if (room > 0 && text[room - 1] >= 0xD800 && text[room - 1] <= 0xDBFF) return room - 1;
  return room;
}

std::string ShortenToFit(const std::string& text, std::size_t room) {
  if (text.size() <= room) return text;  // never more UTF-16 units than bytes
  // Counted in UTF-16 units. Example: a 12-unit text with room 10 keeps 7 units and appends "...",
  // 10 units in all.
  const std::u16string wide = platform::Utf8ToUtf16(text);
  if (wide.size() <= room) return text;
  // Less than 3 units of room gives "..." alone.
  const std::size_t keep = Utf16UnitsWithin(wide, room >= 3 ? room - 3 : 0);
  return platform::Utf16ToUtf8(std::u16string_view(wide).substr(0, keep)) + "...";
}

std::int32_t ClampMaxResults(std::int64_t value) { return Clamp(value, kMinMaxResults, kMaxMaxResults); }

std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
  bool negative = false;
  bool signSeen = false;
  bool digitSeen = false;
  std::int64_t value = 0;
  // Stopping growth below this bound keeps value * 10 + 9 inside int64.
  constexpr std::int64_t kCap = std::numeric_limits<std::int64_t>::max() / 10 - 10;
  for (char c : text) {
    // Blanks and thousands commas are skipped, so " 1,200 " reads as 1200.
    if (c == ' ' || c == '\t' || c == ',') continue;
    // Only one sign is taken, and only before the first digit, so "5-" and "--5" fail at the digit
    // check below.
    if ((c == '-' || c == '+') && !signSeen && !digitSeen) {
      signSeen = true;
      negative = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digitSeen = true;
    // Saturates: a huge number still clamps to the top of its range.
    if (value < kCap) value = value * 10 + (c - '0');
  }
  // Text holding only a sign or blanks gives no number.
  if (!digitSeen) return std::nullopt;
  return negative ? -value : value;
}

// Text that is not a number keeps current, which is then clamped to
// kMinMaxResults..kMaxMaxResults.
std::int32_t MaxResultsFromBox(std::string_view text, std::int32_t current) {
  return ClampMaxResults(ParseWholeNumber(text).value_or(current));
}

std::int32_t ThreadCountFromBox(std::string_view text, std::int32_t current) {
  return ClampThreadCount(ParseWholeNumber(text).value_or(current));
}

std::int32_t RepeatMinutesFromBox(std::string_view text, std::int32_t current) {
  return Clamp(ParseWholeNumber(text).value_or(current), kMinRepeatMinutes, kMaxRepeatMinutes);
}

Balloon NewAdsBalloon(std::int64_t added, const std::string& searchName, const std::vector<std::string>& titles,
                      std::int64_t failed, const std::vector<std::string>& failures, std::int64_t cheaper,
                      const std::vector<std::string>& cheaperLines, std::int64_t notAsked) {
  // The system's balloon holds 63 characters of title and 255 of text.
  constexpr std::size_t kTitleRoom = 63;
  constexpr std::size_t kLineRoom = 80;
  constexpr std::size_t kLines = 3;
  auto shorten = [](const std::string& text, std::size_t room) { return ShortenToFit(text, room); };
  // The searches given up, as the run's summary counts them: those asked
  // that failed, and apart those never asked.
  const std::int64_t asked = failed - notAsked;
  std::string failedCount;
  if (asked > 0) failedCount = std::to_string(asked) + (asked == 1 ? " search failed" : " searches failed");
  if (asked > 0 && notAsked > 0) failedCount += ", " + std::to_string(notAsked) + " not asked";
  if (asked <= 0) failedCount = std::to_string(failed) + (failed == 1 ? " search not asked" : " searches not asked");
  Balloon balloon;
  // The lines below the title tell what the title names: the new ads, or,
  // when there are none, the failures; never an ad under "no new ads".
  std::vector<std::string> lines;
  if (added > 0 || cheaper > 0) {
    std::string count;
    if (added > 0) count = added == 1 ? "1 new ad" : std::to_string(added) + " new ads";
    if (added > 0 && cheaper > 0) count += ", " + std::to_string(cheaper) + " cheaper";
    if (added == 0) count = cheaper == 1 ? "1 ad cheaper" : std::to_string(cheaper) + " ads cheaper";
    count += " for ";
    const std::string failures = failed > 0 ? "; " + failedCount : "";
    // The failure note is added after shortening, so it always shows whole, and the ads part gets
    // what is left of the 63.
    balloon.title = shorten(count + searchName, kTitleRoom - failures.size()) + failures;
    // New-ad titles come first, at most added of them, then cheaper lines, at most cheaper of
    // them, with three lines in all. Example: 5 new ads and 2 cheaper show three titles and no
    // cheaper line.
    for (std::size_t i = 0; i < titles.size() && lines.size() < kLines && static_cast<std::int64_t>(i) < added; ++i) {
      lines.push_back(DecodeCharacterReferences(titles[i]));
    }
    for (std::size_t i = 0; i < cheaperLines.size() && lines.size() < kLines && static_cast<std::int64_t>(i) < cheaper;
         ++i) {
      lines.push_back(DecodeCharacterReferences(cheaperLines[i]));
    }
  } else if (failed > 0) {
    balloon.title = shorten(failedCount + " for " + searchName, kTitleRoom);
    // Failure lines are used as given, without decoding character references.
    for (std::size_t i = 0; i < failures.size() && i < kLines; ++i) lines.push_back(failures[i]);
  } else {
    balloon.title = shorten("No new ads for " + searchName, kTitleRoom);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) balloon.text += "\r\n";
    // Each line is cut to 80 units, and the lines are joined by CRLF.
    balloon.text += shorten(lines[i], kLineRoom);
  }
  return balloon;
}

}  // namespace vemtrix

namespace vemtrix {

// Only a stay in front of kSeenAfterMs or longer marks all count rows seen; a shorter stay leaves
// seenRows as it was.
std::int32_t SeenRowsOnLeaving(std::int32_t seenRows, std::int32_t count, std::int64_t inFrontMs) {
  return inFrontMs >= kSeenAfterMs ? count : seenRows;
}

std::string FullTextColumn(std::string_view fullText) {
  constexpr std::string_view kMarker = "<!--RSS-->";
  // A text with the RSS marker needs more than 25 bytes to be marked, and any other text more than
  // 50. Shorter texts show nothing.
  if (fullText.find(kMarker) != std::string_view::npos) return fullText.size() > 25 ? "RSS" : "";
  return fullText.size() > 50 ? "Yes" : "";
}

std::string RunStatePartText(const RunStateView& view) {
  // A running search comes first, then a deep scan, then the next-run text, then Inactive.
  if (view.searchRunning) return RunStateText(RunState::Searching);
  if (view.deepScanRunning) return RunStateText(RunState::Scanning);
  if (!view.nextRun.empty()) return view.nextRun;
  return RunStateText(RunState::Inactive);
}

const char* RunStateText(RunState state) {
  switch (state) {
    case RunState::Searching: return "Searching";
    case RunState::Scanning: return "Scanning";
    case RunState::Inactive: break;
  }
  // The switch has no default, so any value not listed also gives "Inactive".
  return "Inactive";
}

}  // namespace vemtrix
