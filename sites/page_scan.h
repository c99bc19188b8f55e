// Tools every site's page scanners share: a forward-only marker search that
// keeps parsing linear, RSS item walking, and small field helpers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/text.h"
#include "core/text_encoding.h"

namespace vemtrix::scan {

inline constexpr std::size_t npos = std::string_view::npos;

// Page-level marker search that remembers, per marker, where its next
// occurrence lies. Parsers only move forward through a page, so a marker
// that is far away (or missing) is searched for once, not once per item:
// the cost of a parse stays linear in the page's size whatever its shape.
class MarkerFinder {
 public:
  explicit MarkerFinder(std::string_view page) : page_(page) {}

  std::string_view Page() const { return page_; }
  std::size_t Size() const { return page_.size(); }

  // First occurrence of marker at or after from; npos when none.
  std::size_t Find(std::string_view marker, std::size_t from) {
    if (from > page_.size()) return npos;
    Memo* memo = nullptr;
    for (int i = 0; i < used_; ++i) {
      if (memos_[i].marker == marker) {
        memo = &memos_[i];
        break;
      }
    }
    // The remembered answer holds for every start between where that search
    // began and what it found (npos: nothing anywhere after its start).
    if (memo != nullptr && from >= memo->from && from <= memo->found) return memo->found;
    const std::size_t found = page_.find(marker, from);
    if (memo == nullptr && used_ < kMemos) memo = &memos_[used_++];
    if (memo != nullptr) *memo = {marker, from, found};
    return found;
  }

  // TextBetween on the page from position from on, with the same rules:
  // empty when start is absent, the whole rest when end is absent.
  std::string_view Between(std::size_t from, std::string_view start, std::string_view end) {
    std::size_t begin = Find(start, from);
    if (begin == npos) return {};
    begin += start.size();
    std::size_t stop = Find(end, begin);
    if (stop == npos) stop = page_.size();
    return page_.substr(begin, stop - begin);
  }

  // The page from position from up to the next occurrence of end (the whole
  // rest when end is absent).
  std::string_view UpTo(std::size_t from, std::string_view end) {
    if (from >= page_.size()) return {};
    std::size_t stop = Find(end, from);
    if (stop == npos) stop = page_.size();
    return page_.substr(from, stop - from);
  }

 private:
  struct Memo {
    std::string_view marker;
    std::size_t from = 0;
    std::size_t found = npos;
  };
  static constexpr int kMemos = 16;
  std::string_view page_;
  Memo memos_[kMemos];
  int used_ = 0;
};

inline int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// A field that begins with "<![CDATA[" is replaced by the text inside it.
inline std::string_view UnwrapCdata(std::string_view field) {
  constexpr std::string_view kOpen = "<![CDATA[";
  if (field.substr(0, kOpen.size()) != kOpen) return field;
  return TextBetween(field, kOpen, "]]>");
}

// The title match key: the term case folded (FoldCase) without double quotes.
inline std::string MatchKey(std::string_view term) {
  std::string key = FoldCase(term);
  std::erase(key, '"');
  return key;
}

inline bool TitleMatches(std::string_view title, const std::string& key) {
  return Contains(FoldCase(title), key);
}

// Calls item(finder, start) for each RSS item of the page (as many as there
// are "<title>"s from startMarker on; none when the marker is absent), start
// being where the item's text begins, then moves to just after the item's
// "</item>" (the page's end when there is none). Stops early when item
// returns false or the page ends.
template <typename Item>
void ForEachRssItem(std::string_view page, std::string_view startMarker, Item item) {
  constexpr std::string_view kItemEnd = "</item>";
  std::size_t rest = page.find(startMarker);
  if (rest == npos) return;
  const std::size_t count = CountOccurrences(page.substr(rest), "<title>");
  MarkerFinder finder(page);
  for (std::size_t i = 0; i < count && rest < page.size(); ++i) {
    if (!item(finder, rest)) return;
    const std::size_t end = finder.Find(kItemEnd, rest);
    rest = end == npos ? finder.Size() : end + kItemEnd.size();
  }
}

// From the first start marker through the next end marker (to the end of the
// text when it does not follow); empty when the start marker is missing.
inline std::string_view FromThrough(std::string_view text, std::string_view start,
                                    std::string_view end) {
  std::size_t from = text.find(start);
  if (from == npos) return {};
  std::size_t to = text.find(end, from + start.size());
  return to == npos ? text.substr(from) : text.substr(from, to + end.size() - from);
}

// From `from` on, up to the next end marker (to the end when it is missing).
inline std::string_view UpTo(std::string_view text, std::size_t from, std::string_view end) {
  if (from >= text.size()) return {};
  std::size_t to = text.find(end, from);
  return text.substr(from, to == npos ? npos : to - from);
}

// The first ten characters of a date-time as a day ("2026-06-09T19:47:55Z"
// gives "2026-06-09"); empty when they are not of that form.
inline std::string_view IsoDay(std::string_view stamp) {
  if (stamp.size() < 10) return {};
  for (std::size_t i = 0; i < 10; ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? stamp[i] != '-' : (stamp[i] < '0' || stamp[i] > '9')) return {};
  }
  return stamp.substr(0, 10);
}

// The text of an element with its inline markup removed (tags dropped,
// entities and blanks kept as written), trimmed.
inline std::string ElementText(std::string_view inside) {
  std::string text;
  text.reserve(inside.size());
  for (std::size_t at = 0; at < inside.size();) {
    const std::size_t open = inside.find('<', at);
    text.append(inside.substr(at, open == npos ? npos : open - at));
    if (open == npos) break;
    const std::size_t close = inside.find('>', open);
    if (close == npos) break;
    at = close + 1;
  }
  return std::string(Trim(text, kBlanks));
}

}  // namespace vemtrix::scan
