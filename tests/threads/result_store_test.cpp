/*
 * Checks the result store and its link index through the store's public calls. The fixture resets
 * the global settings and the NewThisRun and Dirty counters before each test and creates a store
 * of 100 rows, so counts start from zero. Afterwards the RecordingFrontend is read to see which
 * rows, counters, messages, spoken words and rebuilds the store reported. Rows are numbered from
 * 1. The last test compares LinkIndex with a plain substring scan over thousands of random links.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>

#include "core/link_index.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "support/recording_frontend.h"

using namespace vemtrix;
using vemtrix::testing::RecordingFrontend;

namespace {

class ResultStoreTest : public ::testing::Test {
 protected:
  // AppSettings and both counters are global, so every test starts from the defaults and zero; a
  // test that needs another capacity calls CreateWithCapacity again.
  void SetUp() override {
    AppSettings() = DefaultSettings();
    store.CreateWithCapacity(100);
    NewThisRun = 0;
    Dirty = 0;
  }
  // Without this, a setting a test changed, such as AudioPrompts, MaxResults or RSSdescription,
  // would reach the next test.
  void TearDown() override { AppSettings() = DefaultSettings(); }

  // The options are read from the settings at each call, so a setting changed between two adds
  // applies from the next add. The result is also true for a blank or duplicate ad; only a full
  // store gives false.
  bool Add(const std::string& title, const std::string& link, const std::string& description = "",
           const std::string& date = "2026-11-03") {
    AppendOptions options{AppSettings().RSSdescription != 0, AppSettings().AudioPrompts != 0};
    // At the price a list's scanner reads from such an ad.
    return store.AddFromSearch(options, date, title, link, description, PriceOfAd(title, description), "Toronto",
                               "apartments");
  }

  RecordingFrontend ui;
  ResultStore store;
};

// Distinct numbers never give one link inside another, because '/' comes before the number and
// '.html' after it: Link(1) ends in 'apa/1.html', which 'apa/12.html' does not contain.
std::string Link(int n) { return "http://toronto.craigslist.ca/apa/" + std::to_string(n) + ".html"; }

}  // namespace

// Title, link and date are trimmed, and the 26-character description is kept behind the
// '<!--RSS-->' mark. One new row raises NewThisRun, Dirty and SuperResults by one each, so 10
// becomes 11. A row past Count, or a field number past the last field, gives an empty string.
TEST_F(ResultStoreTest, AppendFillsTheRowAndCounts) {
  AppSettings().SuperResults = 10;
  ASSERT_TRUE(Add("  Bright loft  ", "  " + Link(1) + " ", "A description of 26 chars.", " 2026-11-03 "));
  ASSERT_EQ(store.Count(), 1);
  SearchResult row = store.Row(1);
  EXPECT_EQ(row.date, "2026-11-03");
  EXPECT_EQ(row.title, "Bright loft");
  EXPECT_EQ(row.city, "Toronto");
  EXPECT_EQ(row.section, "apartments");
  EXPECT_EQ(row.link, Link(1));
  EXPECT_EQ(row.fullText, "<!--RSS-->A description of 26 chars.");
  EXPECT_EQ(row.newFlag, "Yes");
  EXPECT_EQ(store.Field(1, kFieldTitle), "Bright loft");
  EXPECT_EQ(store.Field(2, kFieldTitle), "");
  EXPECT_EQ(store.Field(1, 9), "");

  EXPECT_EQ(NewThisRun.load(), 1);
  EXPECT_EQ(AppSettings().SuperResults.load(), 11);
  EXPECT_EQ(Dirty.load(), 1);
  EXPECT_EQ(ui.RowsAdded(), std::vector<std::int32_t>{1});
  ASSERT_EQ(ui.Counters().size(), 1u);
  EXPECT_EQ(ui.Counters()[0], std::make_pair(1, 1));
}

// An ad whose title or link is blank after trimming is skipped without counting as new or marking
// the store dirty, yet the call still returns true.
TEST_F(ResultStoreTest, BlankTitlesAndLinksAreSkipped) {
  EXPECT_TRUE(Add("   ", Link(1)));
  EXPECT_TRUE(Add("title", "   "));
  EXPECT_TRUE(Add("", ""));
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(NewThisRun.load(), 0);
  EXPECT_EQ(Dirty.load(), 0);
}

// The length test uses the untrimmed description: 25 characters are dropped and 26 are kept. Three
// spaces plus 23 letters count as 26 and pass, but only the 23 letters are stored. With
// RSSdescription off, even 80 characters are dropped.
TEST_F(ResultStoreTest, FeedDescriptionKeptOnlyWhenLongerThan25BeforeTrimming) {
  Add("a", Link(1), std::string(25, 'x'));
  Add("b", Link(2), std::string(26, 'x'));
  Add("c", Link(3), "   " + std::string(23, 'y'));  // 26 before trimming
  AppSettings().RSSdescription = 0;
  Add("d", Link(4), std::string(80, 'z'));
  EXPECT_EQ(store.Field(1, kFieldFullText), "");
  EXPECT_EQ(store.Field(2, kFieldFullText), "<!--RSS-->" + std::string(26, 'x'));
  EXPECT_EQ(store.Field(3, kFieldFullText), "<!--RSS-->" + std::string(23, 'y'));
  EXPECT_EQ(store.Field(4, kFieldFullText), "");
}

// A new link, once trimmed, is a duplicate when it occurs anywhere inside a stored link, so even
// the bare number 123456 is rejected. The four rejected adds leave one row.
TEST_F(ResultStoreTest, DuplicatesAreLinksFoundInsideStoredLinks) {
  ASSERT_TRUE(Add("first", "http://toronto.craigslist.ca/apa/123456.html?ref=rss"));
  Add("same", "http://toronto.craigslist.ca/apa/123456.html?ref=rss");
  Add("shorter, inside the stored one", "http://toronto.craigslist.ca/apa/123456.html");
  Add("padded", "  http://toronto.craigslist.ca/apa/123456.html?ref=rss  ");
  Add("short piece", "123456");
  EXPECT_EQ(store.Count(), 1);

  // Case matters, and a stored link inside the new one is no duplicate.
  Add("upper case", "HTTP://toronto.craigslist.ca/apa/123456.html");
  // Here the stored link lies inside the new one, the other direction, so this link and the
  // upper-case one become rows 2 and 3.
  Add("longer", "http://toronto.craigslist.ca/apa/123456.html?ref=rss&x=1");
  EXPECT_EQ(store.Count(), 3);
  EXPECT_EQ(NewThisRun.load(), 3);
}

// With capacity 3, the fourth add returns false, row 3 keeps t3, and one error box names the
// capacity. With the default settings nothing is spoken.
TEST_F(ResultStoreTest, OverflowIsReportedAndNothingIsOverwritten) {
  store.CreateWithCapacity(3);
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(Add("t" + std::to_string(i), Link(i)));
  EXPECT_FALSE(Add("t4", Link(4)));
  EXPECT_EQ(store.Count(), 3);
  EXPECT_EQ(store.Field(3, kFieldTitle), "t3");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Error");
  EXPECT_EQ(ui.Messages()[0].icon, MessageIcon::Error);
  EXPECT_EQ(ui.Messages()[0].text,
            "The results list has overflowed (3 elements). Please increase max results in the settings.");
  EXPECT_TRUE(ui.Spoken().empty());
  // A duplicate at the limit is still just a duplicate.
  EXPECT_TRUE(Add("again", Link(2)));

  // With AudioPrompts on, a refused loaded row also speaks the warning, and each overflow shows
  // its own box.
  AppSettings().AudioPrompts = 1;
  SearchResult loaded;
  loaded.date = "2026-01-01";
  loaded.link = Link(9);
  EXPECT_FALSE(store.AppendLoaded(loaded));
  EXPECT_EQ(ui.Spoken(), std::vector<std::string>{"Oh no! The results list has over-flowed!"});
  EXPECT_EQ(ui.Messages().size(), 2u);

  // AppendLoaded skips the duplicate check, so one loaded row fills all 5000 places. The overflow
  // text then writes the capacity with a thousands separator.
  store.CreateWithCapacity(5000);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(store.AppendLoaded(loaded));  // no duplicate check
  EXPECT_FALSE(Add("one too many", Link(1)));
  EXPECT_NE(ui.Messages().back().text.find("(5,000 elements)"), std::string::npos);
}

// Row 5 is added with an empty date. Deleting rows 2 and 4 (99 is past the end) also drops t5,
// which leaves t1, t3 and t6 in their old order after one rebuild of the view.
TEST_F(ResultStoreTest, DeletionCompactsInOrderAndDropsUndatedRows) {
  for (int i = 1; i <= 6; ++i) Add("t" + std::to_string(i), Link(i), "", i == 5 ? "" : "2026-11-0" + std::to_string(i));
  ASSERT_EQ(store.Count(), 6);
  store.SetSelected(6, 1);
  store.DeleteRows({2, 4, 99});
  ASSERT_EQ(store.Count(), 3);
  EXPECT_EQ(store.Field(1, kFieldTitle), "t1");
  EXPECT_EQ(store.Field(2, kFieldTitle), "t3");
  EXPECT_EQ(store.Field(3, kFieldTitle), "t6");  // t5 had no date
  EXPECT_EQ(store.selected(3), 1);               // the flag moved with its row
  EXPECT_EQ(ui.Rebuilds(), 1);

  // The duplicate check follows the compacted table, from the first add on.
  Add("t6 again", Link(6));
  // Link(6) is still stored, so its add was a duplicate; Link(2) left with its row and comes back
  // as row 4.
  Add("t2 again", Link(2));
  EXPECT_EQ(store.Count(), 4);
  EXPECT_EQ(store.Field(4, kFieldTitle), "t2 again");
}

TEST_F(ResultStoreTest, AnAdFoundAgainCheaperTakesTheNewPriceAndKeepsTheOldForDisplay) {
  // The helper finds an existing link again, so added must be false. It returns whether the store
  // counted the new price as a cut.
  auto again = [this](const std::string& title, const std::string& link, const std::string& description = "") {
    bool added = true;
    bool cheaper = false;
    AppendOptions options{true, false};
    store.AddFromSearch(options, "2026-11-04", title, link, description, PriceOfAd(title, description), "Toronto",
                        "apartments", &added, &cheaper);
    EXPECT_FALSE(added);
    return cheaper;
  };
  Add("Loft - $1,500", Link(1), "Bright loft near the lake, $1,500 a month.");
  Add("Studio", Link(2), "Studio downtown, asking $900 monthly, heat included.");
  Add("Room", Link(3));  // no price: never cheaper
  // Rows 1 and 2 already hold their descriptions as text, so the scan takes row 3, the only row
  // still without text.
  ResultStore::TakenRow taken = store.TakeRowForDeepScan(false);
  ASSERT_EQ(taken.row, 3);
  store.StoreDeepScanText(taken, Link(3), "A room.", "");
  NewThisRun = 0;
  Dirty = 0;

  // Neither the same price nor a first price on a row that had none counts as a cut, and neither
  // one marks the store dirty.
  EXPECT_FALSE(again("Loft - $1,500", Link(1)));  // the same
  EXPECT_FALSE(again("Room - $400", Link(3)));
  EXPECT_EQ(Dirty.load(), 0);
  // Dearer: the row takes the price, and it is no news.
  EXPECT_FALSE(again("Loft - $1,600", Link(1)));
  EXPECT_EQ(store.Field(1, kFieldTitle), "Loft - $1,600");
  EXPECT_EQ(store.PriceShown(1), "1,600");
  EXPECT_FALSE(store.IsUnseenDrop(1));
  EXPECT_EQ(Dirty.load(), 1);
  // Going from 1,600 to 1,500 is a cut, and the row shows the former price until a rise clears it.
  EXPECT_TRUE(again("Loft - $1,500", Link(1)));  // back down: cheaper than now
  EXPECT_EQ(store.PriceShown(1), "1,500 (was 1,600)");
  EXPECT_FALSE(again("Loft - $1,500", Link(1)));
  // This returns true because a cut was unseen. Marking it seen keeps the former price on show but
  // ends the unseen state.
  EXPECT_TRUE(store.MarkDropsSeen());
  EXPECT_FALSE(again("Loft - $1,600", Link(1)));  // up again: the former price goes
  EXPECT_EQ(store.PriceShown(1), "1,600");
  EXPECT_EQ(store.FormerPrice(1), kNoPrice);
  EXPECT_TRUE(again("Loft - $1,500", Link(1), "Bright loft near the lake, $1,500 a month."));  // the second cut counts
  EXPECT_EQ(store.PriceShown(1), "1,500 (was 1,600)");
  Dirty = 0;
  EXPECT_TRUE(store.MarkDropsSeen());
  EXPECT_EQ(store.Field(1, kFieldTitle), "Loft - $1,500");

  // The last cut was seen, so 1,500 becomes the former price: 1,400 (was 1,500). Dirty becomes 1
  // and no new row is added.
  EXPECT_TRUE(again("Loft - $1,400", Link(1), "Bright loft near the lake, now $1,400 a month."));
  EXPECT_EQ(store.Count(), 3);
  EXPECT_EQ(NewThisRun.load(), 0);  // no new row
  EXPECT_EQ(Dirty.load(), 1);
  EXPECT_EQ(store.Field(1, kFieldTitle), "Loft - $1,400");
  EXPECT_EQ(store.Price(1), 1400);
  EXPECT_EQ(store.PriceShown(1), "1,400 (was 1,500)");
  EXPECT_EQ(store.PriceShown(1, "$"), "$1,400 (was $1,500)");  // as alerts tell it
  EXPECT_TRUE(store.IsUnseenDrop(1));
  EXPECT_FALSE(store.IsUnseenDrop(2));
  // A text that named the old price gives way to what the list shows now.
  EXPECT_FALSE(again("Studio", Link(2)));  // the list shows no price
  EXPECT_TRUE(again("Studio", Link(2), "Studio downtown, now $850 monthly, heat included."));
  EXPECT_EQ(store.Field(2, kFieldFullText), "<!--RSS-->Studio downtown, now $850 monthly, heat included.");
  EXPECT_EQ(store.PriceShown(2), "850 (was 900)");
  EXPECT_EQ(store.UnseenDropRows(), (std::vector<std::int32_t>{1, 2}));

  // Not seen yet: a second drop is told from the price last seen.
  EXPECT_TRUE(again("Loft - $1,300", Link(1)));
  EXPECT_EQ(store.PriceShown(1), "1,300 (was 1,500)");
  EXPECT_TRUE(store.MarkDropsSeen());
  EXPECT_FALSE(store.MarkDropsSeen());
  EXPECT_TRUE(store.UnseenDropRows().empty());
  EXPECT_EQ(store.PriceShown(1), "1,300 (was 1,500)");  // still shown, no longer bold
  // After MarkDropsSeen the reference price is the seen 1,300, so 1,250 shows as (was 1,300).
  EXPECT_TRUE(again("Loft - $1,250", Link(1)));
  EXPECT_EQ(store.PriceShown(1), "1,250 (was 1,300)");
  // A page that names the former price again (or more) ends the drop; one
  // that names a price between keeps it.
  const auto studio = [](std::string_view link) { return link == Link(2); };
  // A page naming $875 lies between the former 900 and the current 850, so the drop stays and the
  // shown price becomes 875.
  taken = store.TakeRowForDeepScan(true, studio);
  ASSERT_EQ(taken.row, 2);
  store.StoreDeepScanText(taken, Link(2), "Studio downtown, asking $875 monthly, heat included.", "");
  EXPECT_EQ(store.PriceShown(2), "875 (was 900)");
  // With its text emptied, row 2 is taken again by the call with false, as row 3 was. A page
  // naming $900, the former price, then ends the drop.
  store.SetFullText(2, "");
  taken = store.TakeRowForDeepScan(false, studio);
  ASSERT_EQ(taken.row, 2);
  store.StoreDeepScanText(taken, Link(2), "Studio downtown, asking $900 monthly, heat included.", "");
  EXPECT_EQ(store.PriceShown(2), "900");
  EXPECT_FALSE(store.IsUnseenDrop(2));

  // A deleted ad found again is new, with no former price.
  store.DeleteRows({1});
  Add("Loft - $1,200", Link(1));
  EXPECT_EQ(store.PriceShown(store.Count()), "1,200");
  // RowOfLink finds the link again in the last row, so the deleted row's link no longer points to
  // its old row.
  EXPECT_EQ(store.RowOfLink(Link(1)), store.Count());
}

// Create takes its capacity from MaxResults at that moment. A later change waits for Clear, which
// also empties the rows, rebuilds the view once and forgets the stored links.
TEST_F(ResultStoreTest, CapacityFollowsMaxResultsOnlyWhenCreated) {
  AppSettings().MaxResults = 5000;
  store.Create();
  EXPECT_EQ(store.Capacity(), 5000);
  AppSettings().MaxResults = 20000;
  EXPECT_EQ(store.Capacity(), 5000);
  Add("x", Link(1));
  store.Clear();
  EXPECT_EQ(store.Capacity(), 20000);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_EQ(ui.Rebuilds(), 1);
  Add("x", Link(1));  // the cleared link is no longer known
  EXPECT_EQ(store.Count(), 1);
}

TEST_F(ResultStoreTest, FullTextAndSelection) {
  Add("a", Link(1));
  Add("b", Link(2));
  // SetFullText returns false for a row past Count and reports a change only for a row that
  // exists.
  EXPECT_TRUE(store.SetFullText(2, "Pending"));
  EXPECT_FALSE(store.SetFullText(3, "x"));
  EXPECT_EQ(store.Field(2, kFieldFullText), "Pending");
  EXPECT_EQ(store.Field(2, kFieldLink), Link(2));
  EXPECT_EQ(ui.RowsChanged(), std::vector<std::int32_t>{2});
  store.SetSelected(1, 1);
  EXPECT_EQ(store.selected(1), 1);
  EXPECT_EQ(store.selected(2), 0);
  store.ClearSelection();
  EXPECT_EQ(store.selected(1), 0);
}

// Twelve threads add the same 600 links at once. The test requires every add to succeed and each
// link to land in exactly one row. The periodic Field reads mix readers in with the writers.
TEST_F(ResultStoreTest, TwelveWorkersAppendingTheSameAdsAddEachOnce) {
  store.CreateWithCapacity(100000);
  const int kWorkers = 12;
  const int kAds = 600;
  std::vector<std::thread> workers;
  std::atomic<int> refused{0};
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < kAds; ++i) {
        // 7 shares no factor with 600, so i*7 mod 600 visits each of the 600 numbers once, and the
        // w*13 offset only moves the start. For worker 1, i=0 gives ad 13 and i=1 gives ad 20.
        int n = (i * 7 + w * 13) % kAds;  // every worker sees every ad, in its own order
        if (!store.AddFromSearch(AppendOptions(), "2026-11-03", "ad " + std::to_string(n), Link(100000 + n), "",
                                 kNoPrice, "c", "s")) {
          ++refused;
        }
        if (i % 50 == 0) (void)store.Field(1, kFieldLink);
      }
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(store.Count(), kAds);
  EXPECT_EQ(NewThisRun.load(), kAds);
  std::set<std::string> links;
  for (int row = 1; row <= store.Count(); ++row) links.insert(store.Field(row, kFieldLink));
  EXPECT_EQ(links.size(), static_cast<std::size_t>(kAds));
  EXPECT_EQ(ui.RowsAdded().size(), static_cast<std::size_t>(kAds));
}

// The fixed seed makes each run repeat the same 9000 queries. The index reads each link back
// through the callback by row number. Each query is asked with the current link count, before the
// round's link is added.
TEST(LinkIndex, AgreesWithAPlainScan) {
  std::mt19937 random(20261208);
  std::vector<std::string> links;
  LinkIndex index([&](std::uint32_t row) { return std::string_view(links[row]); });
  auto text = [&](int length) {
    // A small alphabet makes accidental matches and repeated grams common.
    std::string s;
    for (int i = 0; i < length; ++i) s += "ab/.1"[random() % 5];
    return s;
  };
  auto plainScan = [&](const std::string& q) {
    for (const std::string& link : links) {
      if (link.find(q) != std::string::npos) return true;
    }
    return false;
  };
  int found = 0;
  for (int round = 0; round < 3000; ++round) {
    // A third of the links start with the same prefix, which gives many shared grams.
    std::string link = random() % 3 == 0 ? "http://h.example/" + text(random() % 40) : text(random() % 60);
    // Some new links are pieces of earlier ones.
    if (!links.empty() && random() % 4 == 0) {
      const std::string& old = links[random() % links.size()];
      std::size_t start = random() % (old.size() + 1);
      // start may equal the size and the length may be 0, so empty pieces occur. plainScan answers
      // true for an empty query once any link exists, and the index must agree.
      link = old.substr(start, random() % (old.size() - start + 1));
    }
    for (int q = 0; q < 3; ++q) {
      // Query 0 asks for the round's own link before it is stored, the same question as the
      // store's duplicate check. Query 1 is random text. Query 2 replaces it with a piece of an
      // older link, which must be found.
      std::string query = q == 0 ? link : text(1 + random() % 30);
      if (q == 2 && !links.empty()) {
        const std::string& old = links[random() % links.size()];
        std::size_t start = random() % (old.size() + 1);
        query = old.substr(start, random() % (old.size() - start + 1));
      }
      bool expected = plainScan(query);
      ASSERT_EQ(index.ContainsSubstring(query, static_cast<std::uint32_t>(links.size())), expected)
          << "query '" << query << "' after " << links.size() << " links";
      found += expected;
    }
    links.push_back(link);
    index.Add(static_cast<std::uint32_t>(links.size() - 1), links.back());
  }
  // Of the 9000 answers, more than 1000 and fewer than 8000 must be true.
  EXPECT_GT(found, 1000);  // the test exercised both answers
  EXPECT_LT(found, 8000);
}
