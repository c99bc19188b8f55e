// Words that leave ads out, and ads put up again under a new link, through
// the store as a search run and a deep scan use it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/result_store.h"
#include "support/recording_frontend.h"

namespace vemtrix {
namespace {

// Every list was read.
bool AllAsked(std::string_view, std::string_view) { return true; }

AddOutcome Add(ResultStore& store, const AppendOptions& options, const std::string& title, const std::string& link,
               const std::string& description = "", const std::string& city = "Calgary") {
  AddOutcome outcome = AddOutcome::None;
  // At the price a list's scanner reads from such an ad.
  store.AddFromSearch(options, "2026-11-30", title, link, description, PriceOfAd(title, description), city, "Bikes",
                      nullptr, nullptr, &outcome);
  return outcome;
}

TEST(LeaveOut, WordsInTheTitleOrListTextKeepAnAdOutAndATextWithOneTakesARowOutOfTheNews) {
  vemtrix::testing::RecordingFrontend ui;
  ResultStore store;
  store.CreateWithCapacity(20);
  AppendOptions options;
  EXPECT_EQ(Add(store, options, "Broken drill", "http://a/0"), AddOutcome::Added);  // no words yet
  store.SetLeaveOutWords(" BROKEN,, \xC3\xA9" "cran ,");
  NewThisRun = 0;
  // Letter case and accents folded, character references read.
  EXPECT_EQ(Add(store, options, "Drill (broken chuck)", "http://a/1"), AddOutcome::LeftOut);
  EXPECT_EQ(Add(store, options, "Laptop", "http://a/2", "Grand &#201;CRAN, comme neuf, $300"), AddOutcome::LeftOut);
  EXPECT_EQ(Add(store, options, "Drill", "http://a/3", "Works fine, $40"), AddOutcome::Added);
  // A held row holding a word stays, takes no new price, and is no news.
  EXPECT_EQ(Add(store, options, "Broken drill $20", "http://a/0"), AddOutcome::None);
  EXPECT_EQ(store.Count(), 2);
  EXPECT_TRUE(store.IsLeftOut(1));
  EXPECT_FALSE(store.IsLeftOut(2));
  EXPECT_EQ(NewThisRun.load(), 1);

  // The deep scan finds a word in the new ad's text: no longer news.
  const ResultStore::TakenRow taken{2, "http://a/3", ""};
  store.StoreDeepScanText(taken, "http://a/3", "Cordless drill, the battery is broken. Two bits included.", "");
  EXPECT_TRUE(store.IsLeftOut(2));
  EXPECT_FALSE(store.IsNews(2));
  EXPECT_EQ(NewThisRun.load(), 0);
  EXPECT_EQ(store.Count(), 2);  // the row stays until the user deletes it

  // Without words nothing is left out.
  store.SetLeaveOutWords(" , ");
  EXPECT_FALSE(store.HasLeaveOutWords());
  EXPECT_FALSE(store.IsLeftOut(2));
  EXPECT_EQ(Add(store, options, "Drill (broken chuck)", "http://a/1"), AddOutcome::Added);
}

TEST(Reposts, AnAdPutUpAgainTakesTheGoneOnesPlaceAndLookAlikesOnOneListAreTwoAds) {
  vemtrix::testing::RecordingFrontend ui;
  ResultStore store;
  store.CreateWithCapacity(20);
  AppendOptions options;
  options.findReposts = true;
  // Held (loaded): a drill whose text a deep scan read, a landlord's two
  // units alike, a sofa and two lamps, each text naming its price.
  const auto held = [&store](const char* title, const char* link, const char* text) {
    store.AppendLoaded(SearchResult{"2026-11-20", title, "Calgary", "Bikes", link, text, ""});
  };
  held("Drill, like NEW!", "http://k/1", "A cordless drill with two batteries, barely used. $80 firm.");
  held("2 bed apartment", "http://k/2", "<!--RSS-->$1,500 (Calgary) Bright, near the river, heat included");
  held("2 bed apartment", "http://k/3", "<!--RSS-->$1,500 (Calgary) Bright, near the river, heat included");
  held("Sofa", "http://k/4", "<!--RSS-->$300 (Calgary) Three seats, grey, no pets, pick up only");
  held("Lamp", "http://k/5", "<!--RSS-->$40 (Calgary) Brass floor lamp, works, shade included");
  held("Lamp", "http://k/6", "<!--RSS-->$45 (Calgary) Brass floor lamp, works, shade included");
  NewThisRun = 0;

  store.BeginRepostRun();
  // The drill is gone and comes back under a new link (case, blanks and
  // punctuation aside); unit 2 is listed again beside a third unit alike;
  // the sofa comes back cheaper; a lamp comes back cheaper than both lamps
  // gone (which one it was cannot be told); an ad alike in another city is
  // another ad.
  EXPECT_EQ(Add(store, options, "drill like new", "http://k/11", "$80 (Calgary) Cordless drill"), AddOutcome::HeldBack);
  EXPECT_EQ(Add(store, options, "2 bed apartment", "http://k/2", "$1,500 (Calgary)"), AddOutcome::None);
  EXPECT_EQ(Add(store, options, "2 bed apartment", "http://k/3", "$1,500 (Calgary)"), AddOutcome::None);
  EXPECT_EQ(Add(store, options, "2 Bed Apartment", "http://k/12", "$1,500 (Calgary)"), AddOutcome::HeldBack);
  EXPECT_EQ(Add(store, options, "Sofa", "http://k/14", "$250 (Calgary)"), AddOutcome::HeldBack);
  EXPECT_EQ(Add(store, options, "Lamp", "http://k/15", "$30 (Calgary)"), AddOutcome::HeldBack);
  EXPECT_EQ(Add(store, options, "Sofa", "http://k/16", "$300 (Edmonton)", "Edmonton"), AddOutcome::Added);
  const std::vector<ResultStore::RepostOutcome> outcomes = store.ResolveReposts(options, AllAsked, false);
  ASSERT_EQ(outcomes.size(), 4u);

  EXPECT_TRUE(outcomes[0].repost);
  EXPECT_EQ(outcomes[0].outcome, AddOutcome::Changed);
  EXPECT_EQ(outcomes[0].row, 1);
  const SearchResult drill = store.Row(1);
  EXPECT_EQ(drill.link, "http://k/11");
  EXPECT_EQ(drill.title, "drill like new");
  EXPECT_EQ(drill.fullText, "A cordless drill with two batteries, barely used. $80 firm.");  // until the next deep scan
  EXPECT_TRUE(store.IsReposted(1));
  EXPECT_FALSE(store.IsNews(1));
  // The drill, the sofa (its old text only the list's) and the three new rows.
  EXPECT_EQ(store.CountRowsNeedingText(false), 5);
  EXPECT_EQ(store.TakeRowForDeepScan(false).row, 1);

  EXPECT_FALSE(outcomes[1].repost);  // its look-alikes are still listed
  EXPECT_EQ(outcomes[1].outcome, AddOutcome::Added);
  EXPECT_TRUE(store.IsNews(outcomes[1].row));

  EXPECT_TRUE(outcomes[2].repost);  // cheaper: a price drop
  EXPECT_EQ(outcomes[2].outcome, AddOutcome::Cheaper);
  EXPECT_EQ(store.PriceShown(outcomes[2].row), "250 (was 300)");
  EXPECT_TRUE(store.IsUnseenDrop(outcomes[2].row));

  EXPECT_FALSE(outcomes[3].repost);
  EXPECT_EQ(outcomes[3].outcome, AddOutcome::Added);
  EXPECT_EQ(NewThisRun.load(), 3);  // the Edmonton sofa, the third unit, the lamp
  EXPECT_EQ(store.RepostedLinks(), (std::vector<std::string>{"http://k/11", "http://k/14"}));

  // A list the run could not read says nothing of its ads: the next run's
  // look-alike of an ad on it is a new ad; read, it is a repost.
  store.BeginRepostRun();
  Add(store, options, "Lamp", "http://k/25", "$45 (Calgary)");
  EXPECT_FALSE(store.ResolveReposts(options, [](std::string_view, std::string_view) { return false; }, false)[0].repost);
  store.BeginRepostRun();
  Add(store, options, "Lamp", "http://k/26", "$40 (Calgary)");
  EXPECT_TRUE(store.ResolveReposts(options, AllAsked, false)[0].repost);
  // Counted as new, as before reposts were known.
  AppendOptions asNew;
  store.BeginRepostRun();
  EXPECT_EQ(Add(store, asNew, "Sofa", "http://k/34", "$250 (Calgary)"), AddOutcome::Added);
  EXPECT_TRUE(store.ResolveReposts(asNew, AllAsked, false).empty());
}

}  // namespace
}  // namespace vemtrix
