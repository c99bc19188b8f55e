#include <gtest/gtest.h>

#include "ui/logic/window_text.h"

using namespace vemtrix;

TEST(WindowTextTest, SearchNameIsTheBareNameOfTheChosenFile) {
  EXPECT_EQ(SearchNameFromPath("C:\\Program Files\\Vemtrix\\bikes.vem"), "bikes");
  // A file picked in another folder gives only its name.
  EXPECT_EQ(SearchNameFromPath("  D:\\elsewhere\\My search.vem  "), "My search");
  // Every ".vem" goes, wherever it is, before the folder is cut off.
  EXPECT_EQ(SearchNameFromPath("C:\\a.vem\\b.vem.vem"), "b");
  EXPECT_EQ(SearchNameFromPath("recent name"), "recent name");
  EXPECT_EQ(SearchNameFromPath("C:\\folder\\"), "");
  EXPECT_EQ(SearchNameFromPath("   "), "");
}

TEST(WindowTextTest, TitleAndSlotLabelsUseTwoDigits) {
  EXPECT_EQ(WindowTitle(210), "Vemtrix v2.10");
  EXPECT_EQ(WindowTitle(205), "Vemtrix v2.05");
  EXPECT_EQ(WindowTitle(666), "Vemtrix v6.66");
  EXPECT_EQ(WindowTitle(1000), "Vemtrix v10.00");
  EXPECT_EQ(SlotLabel(false, 0), "Search 01:");
  EXPECT_EQ(SlotLabel(false, 9), "Search 10:");
  EXPECT_EQ(SlotLabel(true, 11), "Scan 12:");
}

TEST(WindowTextTest, ApplyClampsItsNumberBoxes) {
  EXPECT_EQ(MaxResultsFromBox("3000", 25000), 5000);
  EXPECT_EQ(MaxResultsFromBox("2000000", 25000), 1000000);
  EXPECT_EQ(MaxResultsFromBox(" 250,000 ", 25000), 250000);
  EXPECT_EQ(MaxResultsFromBox("99999999999999999999999", 25000), 1000000);
  EXPECT_EQ(MaxResultsFromBox("-7", 25000), 5000);
  // A box without a whole number keeps the setting.
  EXPECT_EQ(MaxResultsFromBox("lots", 25000), 25000);
  EXPECT_EQ(MaxResultsFromBox("", 40000), 40000);
  EXPECT_EQ(MaxResultsFromBox("12.5", 40000), 40000);
  EXPECT_EQ(ThreadCountFromBox("0", 4), 1);
  EXPECT_EQ(ThreadCountFromBox("13", 4), 12);
  EXPECT_EQ(ThreadCountFromBox("+8", 4), 8);
  EXPECT_EQ(ThreadCountFromBox("8 threads", 4), 4);
  EXPECT_EQ(ThreadCountFromBox("-", 30), 12);  // the kept setting is clamped too
}

TEST(WindowTextTest, FullTextColumnTellsFeedTextFromDownloadedText) {
  const std::string longText(60, 'x');
  EXPECT_EQ(FullTextColumn("<!--RSS-->" + longText), "RSS");
  EXPECT_EQ(FullTextColumn(longText), "Yes");
  EXPECT_EQ(FullTextColumn(std::string(50, 'x')), "");  // a text must be longer than 50 to count
  EXPECT_EQ(FullTextColumn("Pending"), "");
  EXPECT_EQ(FullTextColumn(""), "");
}

TEST(WindowTextTest, RepeatMinutesBoxAndTheNewAdsBalloon) {
  EXPECT_EQ(RepeatMinutesFromBox("45", 30), 45);
  EXPECT_EQ(RepeatMinutesFromBox("0", 30), 1);
  EXPECT_EQ(RepeatMinutesFromBox("99999", 30), 1440);
  EXPECT_EQ(RepeatMinutesFromBox("soon", 30), 30);

  Balloon balloon = NewAdsBalloon(5, "weekly bikes", {"Red bike", "Blue bike", "Tandem", "Unicycle"});
  EXPECT_EQ(balloon.title, "5 new ads for weekly bikes");
  EXPECT_EQ(balloon.text, "Red bike\r\nBlue bike\r\nTandem");
  balloon = NewAdsBalloon(1, "lamps", {std::string(200, 'x')});
  EXPECT_EQ(balloon.title, "1 new ad for lamps");
  EXPECT_EQ(balloon.text, std::string(77, 'x') + "...");
  EXPECT_LE(NewAdsBalloon(3, std::string(100, 'n'), {}).title.size(), 63u);

  // Titles read as the list shows them; a watched run's failures stay whole.
  balloon = NewAdsBalloon(2, "sample", {"Tom &amp; Jerry DVD &#36;7", "Desk"}, 3);
  EXPECT_EQ(balloon.title, "2 new ads for sample; 3 searches failed");
  EXPECT_EQ(balloon.text, "Tom & Jerry DVD $7\r\nDesk");
  // One story: no new ads but failures names the failures, never an ad's
  // title (rows of earlier runs not yet seen); titles no more than were added.
  balloon = NewAdsBalloon(0, "sample", {"An older ad"}, 12, {"x in bicycles in Seattle: not asked"});
  EXPECT_EQ(balloon.title, "12 searches failed for sample");
  EXPECT_EQ(balloon.text, "x in bicycles in Seattle: not asked");
  // Searches never asked are counted apart, as the run's summary counts them.
  EXPECT_EQ(NewAdsBalloon(0, "sample", {}, 12, {}, 0, {}, 11).title, "1 search failed, 11 not asked for sample");
  EXPECT_EQ(NewAdsBalloon(0, "sample", {}, 3, {}, 0, {}, 3).title, "3 searches not asked for sample");
  EXPECT_EQ(NewAdsBalloon(2, "sample", {"A", "B"}, 1, {}, 0, {}, 1).title, "2 new ads for sample; 1 search not asked");
  EXPECT_EQ(NewAdsBalloon(1, "sample", {"New", "Older"}, 1).text, "New");
  EXPECT_EQ(NewAdsBalloon(0, "sample", {"Older"}).text, "");
  balloon = NewAdsBalloon(4, std::string(100, 'n'), {}, 12);
  EXPECT_LE(balloon.title.size(), 63u);
  const std::string tail = "...; 12 searches failed";
  EXPECT_EQ(balloon.title.substr(balloon.title.size() - tail.size()), tail);
}

// The balloon counts characters as the system does (UTF-16 units), not
// bytes: a title in any language reads whole when it fits, and one cut is
// cut at a whole character.
TEST(WindowTextTest, TheBalloonShortensTextInAnyLanguageAtWholeCharacters) {
  const std::string chinese = "\xE4\xBA\x8C\xE6\x89\x8B";  // two characters, six bytes
  const std::string bike = "\xF0\x9F\x9A\xB2";              // one character, two UTF-16 units
  const std::string montreal = "V\xC3\xA9lo \xC3\xA0 Montr\xC3\xA9" "al";
  Balloon balloon = NewAdsBalloon(3, "caf\xC3\xA9", {montreal, std::string(30, 'x') + chinese + chinese + chinese, "Desk"});
  EXPECT_EQ(balloon.title, "3 new ads for caf\xC3\xA9");
  EXPECT_EQ(balloon.text, montreal + "\r\n" + std::string(30, 'x') + chinese + chinese + chinese + "\r\nDesk");

  // 40 Chinese characters (120 bytes) fit in 80; 90 of them are cut to 77 and "...".
  std::string forty, ninety;
  for (int i = 0; i < 20; ++i) forty += chinese;
  for (int i = 0; i < 45; ++i) ninety += chinese;
  EXPECT_EQ(NewAdsBalloon(1, "s", {forty}).text, forty);
  EXPECT_EQ(NewAdsBalloon(1, "s", {ninety}).text, ninety.substr(0, 77 * 3) + "...");
  // A pair that would straddle the cut goes whole: 76 units kept, not half of it.
  const std::string straddling = std::string(76, 'x') + bike + std::string(10, 'y');
  EXPECT_EQ(NewAdsBalloon(1, "s", {straddling}).text, std::string(76, 'x') + "...");
  EXPECT_EQ(ShortenToFit(std::string(75, 'x') + bike + "yy", 80), std::string(75, 'x') + bike + "yy");
}

// New rows stay bold until the user had the results in front of them for
// more than the moment a window passes through on its way back.
TEST(WindowTextTest, RowsCountAsSeenOnlyAfterARealLook) {
  EXPECT_EQ(SeenRowsOnLeaving(6, 7, 40), 6);
  EXPECT_EQ(SeenRowsOnLeaving(6, 7, kSeenAfterMs - 1), 6);
  EXPECT_EQ(SeenRowsOnLeaving(6, 7, kSeenAfterMs), 7);
  EXPECT_EQ(SeenRowsOnLeaving(6, 7, 600000), 7);
}

// The status bar's run-state part: a run's own deep scan reads as the
// search, a Deep Scan on its own as scanning, and the next watched run's
// time shows only while nothing runs.
TEST(WindowTextTest, RunStatePartFollowsWhatRuns) {
  const std::string next = "Next search at 14:05";
  const struct {
    bool search, scan;
    std::string nextRun, shown;
  } cases[] = {{false, false, "", "Inactive"},   {true, false, "", "Searching"},
               {false, true, "", "Scanning"},    {true, true, "", "Searching"},
               {false, true, next, "Scanning"},  {false, false, next, next}};
  for (const auto& c : cases) {
    RunStateView view;
    view.searchRunning = c.search;
    view.deepScanRunning = c.scan;
    view.nextRun = c.nextRun;
    EXPECT_EQ(RunStatePartText(view), c.shown)
        << "search " << c.search << ", deep scan " << c.scan << ", next run \"" << c.nextRun << "\"";
  }
}
