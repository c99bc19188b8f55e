#include <gtest/gtest.h>

#include "core/result_store.h"
#include "support/recording_frontend.h"
#include "ui/logic/result_order.h"

using namespace vemtrix;

namespace {

std::vector<std::int32_t> Shown(const ResultOrder& order) {
  std::vector<std::int32_t> rows;
  for (std::int32_t i = 0; i < order.Size(); ++i) rows.push_back(order.RowAt(i));
  return rows;
}

}  // namespace

TEST(ResultOrderTest, SearchRowsGoOnTopOfALoadAndRebuildsReturnToStoreOrder) {
  ResultOrder order;
  // A load of five rows, then a search adds rows 6 and 7.
  order.ResetToStoreOrder(5);
  order.PushTop(6);
  order.PushTop(7);
  EXPECT_EQ(Shown(order), (std::vector<std::int32_t>{7, 6, 1, 2, 3, 4, 5}));
  EXPECT_EQ(order.RowAt(-1), 0);
  EXPECT_EQ(order.RowAt(7), 0);

  // A deletion leaves six rows; a sort leaves them all: store order again.
  order.ResetToStoreOrder(6);
  EXPECT_EQ(Shown(order), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
  order.PushTop(7);
  EXPECT_EQ(order.RowAt(0), 7);
  EXPECT_EQ(order.RowAt(1), 1);
  order.ResetToStoreOrder(0);
  EXPECT_EQ(order.Size(), 0);
  order.PushTop(1);
  order.Clear();
  EXPECT_EQ(order.Size(), 0);
  EXPECT_EQ(order.RowAt(0), 0);
}

TEST(ResultOrderTest, AMillionTopInsertsStayCheapAndSmall) {
  ResultOrder order;
  order.ResetToStoreOrder(1000);
  const std::int32_t n = 1000000;
  for (std::int32_t row = 1001; row <= 1000 + n; ++row) order.PushTop(row);
  ASSERT_EQ(order.Size(), 1000 + n);
  EXPECT_EQ(order.RowAt(0), 1000 + n);
  EXPECT_EQ(order.RowAt(n - 1), 1001);
  EXPECT_EQ(order.RowAt(n), 1);
  EXPECT_EQ(order.RowAt(n + 999), 1000);
  EXPECT_LE(order.MemoryBytes(), static_cast<std::size_t>(16) * static_cast<std::size_t>(order.Size()));
}

TEST(ResultOrderTest, ColumnArrangementsReadBackAndDamagedOnesAreIgnored) {
  const std::vector<ColumnPlace> places = {{5, 60}, {0, 70}, {1, 300}, {2, 80}, {3, 80}, {4, 66}};
  EXPECT_EQ(FormatResultColumns(places), "5:60,0:70,1:300,2:80,3:80,4:66");
  EXPECT_EQ(ParseResultColumns(FormatResultColumns(places)), places);
  for (const char* damaged : {"", "0:1", "0:1,1:1,2:1,3:1,4:1,4:1", "0:1,1:1,2:1,3:1,4:1,6:1",
                              "0:1,1:1,2:1,3:1,4:1,5:x", "0:1,1:1,2:1,3:1,4:1,5:99999", "0:1,1:1,2:1,3:1,4:1,5:"})
    EXPECT_TRUE(ParseResultColumns(damaged).empty()) << damaged;
}

// The Date column's arrow stays only while the rows are in its order: a deep
// scan that gives a row an older date (its ad's own) breaks the order, one
// that only fills in texts does not; so with prices, ascending and
// descending, rows without a price last.
TEST(ResultOrderTest, ChangedRowsBreakASortOnlyWhenTheyLeaveItsOrder) {
  vemtrix::testing::RecordingFrontend ui;
  ResultStore store;
  store.CreateWithCapacity(10);
  AppendOptions options;
  store.AddFromSearch(options, "2026-11-01", "b", "http://a/1", "", kNoPrice, "Toronto", "bikes");
  store.AddFromSearch(options, "2026-11-03", "A", "http://a/2", "asking $300", 300, "Toronto", "bikes");
  store.AddFromSearch(options, "2026-11-02", "\u00C9", "http://a/3", "asking $90", 90, "Toronto", "bikes");
  store.AddFromSearch(options, "2026-11-03", "c", "http://a/4", "", kNoPrice, "Toronto", "bikes");
  ResultOrder order;
  const ColumnSort newestFirst = SortForListSort(ListSort{kColumnDate, false});
  SortResults(store, newestFirst);
  order.ResetToStoreOrder(store.Count());
  ASSERT_EQ(store.Field(3, kFieldLink), "http://a/3");
  const std::vector<std::int32_t> all = {1, 2, 3, 4};
  EXPECT_TRUE(ChangedRowsKeepOrder(store, order, newestFirst, all));

  // Texts only: still in order.
  ResultStore::TakenRow taken = store.TakeRowForDeepScan(false);
  ASSERT_EQ(taken.row, 1);
  store.StoreDeepScanText(taken, taken.link, "A bike, barely ridden.", "");
  EXPECT_TRUE(ChangedRowsKeepOrder(store, order, newestFirst, {1}));
  // The ad's own date puts the second row out of place.
  taken = store.TakeRowForDeepScan(false);
  ASSERT_EQ(taken.row, 2);
  store.StoreDeepScanText(taken, taken.link, "Another bike.", "2026-10-01");
  EXPECT_FALSE(ChangedRowsKeepOrder(store, order, newestFirst, {2}));
  // A list no longer in store order (rows pushed on top) is not sorted.
  SortResults(store, newestFirst);
  order.ResetToStoreOrder(store.Count());
  EXPECT_TRUE(ChangedRowsKeepOrder(store, order, newestFirst, all));
  order.PushTop(4);
  EXPECT_FALSE(ChangedRowsKeepOrder(store, order, newestFirst, {1}));

  // Titles without regard to case, "\u00C9" after the ASCII letters.
  const ColumnSort byTitle = SortForListSort(ListSort{kColumnTitle, false});
  SortResults(store, byTitle);
  order.ResetToStoreOrder(store.Count());
  EXPECT_EQ(store.Field(1, kFieldTitle), "A");
  EXPECT_TRUE(ChangedRowsKeepOrder(store, order, byTitle, all));
  EXPECT_FALSE(ChangedRowsKeepOrder(store, order, SortForListSort(ListSort{kColumnTitle, true}), all));

  // Prices: 90, 300, then the rows without one, either way round.
  for (const bool reversed : {false, true}) {
    const ColumnSort byPrice = SortForListSort(ListSort{kColumnPrice, reversed});
    SortResults(store, byPrice);
    order.ResetToStoreOrder(store.Count());
    EXPECT_TRUE(ChangedRowsKeepOrder(store, order, byPrice, all)) << reversed;
    EXPECT_EQ(store.Price(4), kNoPrice);
    EXPECT_FALSE(RowsInSortOrder(store, byPrice, 4, 1)) << reversed;
    EXPECT_EQ(RowsInSortOrder(store, byPrice, 1, 2), true);
    EXPECT_EQ(RowsInSortOrder(store, byPrice, 2, 1), false);
  }
}
