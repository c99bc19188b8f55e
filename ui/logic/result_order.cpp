/*
 * Keeps the results list's display order as two vectors of store row numbers and turns
 * column-header clicks into store sorts, order checks and header arrows. A click goes through
 * ListSortAfterClick, then SortForListSort, then SortResults on the store. ChangedRowsKeepOrder
 * expects the list in store order, as ResetToStoreOrder leaves it, and reads a changed row's
 * neighbours as the rows numbered one above and one below. ResultCellText gives each cell's text.
 * ParseResultColumns and FormatResultColumns read and write the saved column arrangement.
 */
#include "ui/logic/result_order.h"

#include "core/character_references.h"
#include "core/frontend.h"
#include "core/result_store.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "ui/logic/window_text.h"

namespace vemtrix {

std::int32_t ResultOrder::Size() const { return static_cast<std::int32_t>(top_.size() + rest_.size()); }

// Indices below top_.size() read top_ from its end, and later ones continue into rest_. With top_
// {7, 8} and rest_ {1, 2}, display indices 0..3 give 8, 7, 1, 2, and index 4 gives 0.
std::int32_t ResultOrder::RowAt(std::int32_t displayIndex) const {
  if (displayIndex < 0) return 0;
  std::size_t index = static_cast<std::size_t>(displayIndex);
  if (index < top_.size()) return top_[top_.size() - 1 - index];
  index -= top_.size();
  return index < rest_.size() ? rest_[index] : 0;
}

// Appending makes the new row display index 0 without shifting the rows already pushed.
void ResultOrder::PushTop(std::int32_t row) { top_.push_back(row); }

// A count of 0 or below leaves the list empty. Example: count 3 gives rest_ {1, 2, 3}.
void ResultOrder::ResetToStoreOrder(std::int32_t count) {
  top_.clear();
  rest_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (std::size_t i = 0; i < rest_.size(); ++i) rest_[i] = static_cast<std::int32_t>(i + 1);
}

void ResultOrder::Clear() {
  top_.clear();
  rest_.clear();
}

// Counts capacity, so storage reserved but not yet used is included.
std::size_t ResultOrder::MemoryBytes() const { return (top_.capacity() + rest_.capacity()) * sizeof(std::int32_t); }

// The fields in order are sorts, field, descending, ignoreCase and byPrice. Price leaves field at
// 0, since a price sort never reads it.
ColumnSort SortForColumn(int column) {
  switch (column) {
    case kColumnDate: return ColumnSort{true, kFieldDate, true, false};
    case kColumnTitle: return ColumnSort{true, kFieldTitle, false, true};
    case kColumnCity: return ColumnSort{true, kFieldCity, false, true};
    case kColumnSection: return ColumnSort{true, kFieldSection, false, true};
    case kColumnPrice: return ColumnSort{true, 0, false, false, true};
    default: return ColumnSort{};
  }
}

// Only the direction flips. Rows without a price stay last because RowsInSortOrder puts them last
// whatever the direction.
ColumnSort Reversed(ColumnSort sort) {
  sort.descending = !sort.descending;
  return sort;
}

void SortResults(ResultStore& store, const ColumnSort& sort) {
  if (!sort.sorts) return;
  if (sort.byPrice) {
    store.SortByPrice(sort.descending);
  } else {
    store.SortByColumn(sort.field, sort.descending, sort.ignoreCase);
  }
}

// Example: with {1, false} shown, a click on 1 gives {1, true}, a click on 2 gives {2, false}, and
// a click on 4 (Full Text, which does not sort) leaves {1, false}.
ListSort ListSortAfterClick(const ListSort& shown, int column) {
  if (!SortForColumn(column).sorts) return shown;
  if (shown.column == column) return ListSort{column, !shown.reversed};
  return ListSort{column, false};
}

ColumnSort SortForListSort(const ListSort& order) {
  ColumnSort sort = SortForColumn(order.column);
  return order.reversed ? Reversed(sort) : sort;
}

namespace {

// A row's sort key as the store's sort compares it.
std::string SortKey(const ResultStore& store, const ColumnSort& sort, std::int32_t row) {
  std::string key = store.Field(row, sort.field);
  if (!sort.ignoreCase) return key;
  // Both rows are folded the same way, ASCII keys by ToLower and any others by FoldCase, so the
  // comparison matches the store's case-insensitive sort.
  return IsAscii(key) ? ToLower(key) : FoldCase(key);
}

}  // namespace

bool RowsInSortOrder(const ResultStore& store, const ColumnSort& sort, std::int32_t upper, std::int32_t lower) {
  if (!sort.sorts) return true;
  if (sort.byPrice) {
    const std::int32_t a = store.Price(upper);
    const std::int32_t b = store.Price(lower);
    // A row without a price may stand below any row, and one without a price above a priced row is
    // out of order, in either direction.
    if (b == kNoPrice) return true;
    if (a == kNoPrice) return false;
    // Equal prices pass either way, so ties never count as out of order.
    return sort.descending ? a >= b : a <= b;
  }
  // Byte order, as the store sorts (std::string compares bytes unsigned).
  const int compared = SortKey(store, sort, upper).compare(SortKey(store, sort, lower));
  return sort.descending ? compared >= 0 : compared <= 0;
}

bool ChangedRowsKeepOrder(const ResultStore& store, const ResultOrder& order, const ColumnSort& sort,
                          const std::vector<std::int32_t>& changed) {
  if (!sort.sorts) return true;
  const std::int32_t count = order.Size();
  for (const std::int32_t row : changed) {
    if (row < 1 || row > count) continue;  // gone since: the list is rebuilt
    // Display index row - 1 must show store row row, or the list is no longer in store order and
    // its neighbours are not rows row ± 1. Example: changed row 5 needs RowAt(4) == 5, then checks
    // row 4 above row 5 and row 5 above row 6.
    if (order.RowAt(row - 1) != row) return false;
    if (row > 1 && !RowsInSortOrder(store, sort, row - 1, row)) return false;
    if (row < count && !RowsInSortOrder(store, sort, row, row + 1)) return false;
  }
  return true;
}

HeaderArrow ArrowForColumn(const ListSort& shown, int column) {
  if (shown.column != column) return HeaderArrow::None;
  ColumnSort sort = SortForListSort(shown);
  if (!sort.sorts) return HeaderArrow::None;
  // Date's first click sorts descending, so its header shows Down until the order is reversed.
  return sort.descending ? HeaderArrow::Down : HeaderArrow::Up;
}

std::string ResultCellText(const ResultStore& store, std::int32_t row, int column) {
  switch (column) {
    // The date text gains " reposted" for a reposted row.
    case kColumnDate: return store.Field(row, kFieldDate) + (store.IsReposted(row) ? " reposted" : "");
    case kColumnTitle: return DecodeCharacterReferences(store.Field(row, kFieldTitle));
    case kColumnCity: return store.Field(row, kFieldCity);
    case kColumnSection: return store.Field(row, kFieldSection);
    case kColumnFullText:
      // A left-out row shows "left out" whatever its full text holds.
      return store.IsLeftOut(row) ? std::string("left out") : FullTextColumn(store.Field(row, kFieldFullText));
    case kColumnPrice: return store.PriceShown(row);
    default: return std::string();
  }
}

// Example: "0:66,1:200,2:80,3:90,4:40,5:70" gives six places in that order.
std::vector<ColumnPlace> ParseResultColumns(std::string_view text) {
  std::vector<ColumnPlace> places;
  std::vector<bool> seen(kResultColumnCount, false);
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const std::size_t colon = item.find(':');
    // Each item needs digits on both sides of a colon. An empty item, as from ",,", fails here and
    // rejects the whole text.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= item.size()) return {};
    int numbers[2] = {0, 0};
    const std::string_view parts[2] = {item.substr(0, colon), item.substr(colon + 1)};
    for (int i = 0; i < 2; ++i) {
      // With at most four digits the number cannot overflow. Widths up to 9999 then meet the 5000
      // limit below.
      if (parts[i].size() > 4) return {};
      for (char c : parts[i]) {
        if (c < '0' || c > '9') return {};
        numbers[i] = numbers[i] * 10 + (c - '0');
      }
    }
    // seen rejects a column given twice. With no repeats and exactly kResultColumnCount items,
    // every column appears once.
    if (numbers[0] >= kResultColumnCount || seen[static_cast<std::size_t>(numbers[0])] || numbers[1] > 5000) return {};
    seen[static_cast<std::size_t>(numbers[0])] = true;
    places.push_back({numbers[0], numbers[1]});
  }
  if (places.size() != static_cast<std::size_t>(kResultColumnCount)) return {};
  return places;
}

// Writes the form ParseResultColumns reads, so a valid list comes back unchanged after a save and
// a load.
std::string FormatResultColumns(const std::vector<ColumnPlace>& places) {
  std::string text;
  for (const ColumnPlace& place : places) {
    if (!text.empty()) text += ',';
    text += std::to_string(place.column) + ":" + std::to_string(place.widthPx);
  }
  return text;
}

}  // namespace vemtrix
