#include <gtest/gtest.h>

#include <array>
#include <random>
#include <utility>

#include "catalogs/catalog_files.h"
#include "commands/run_summary.h"
#include "commands/search_commands.h"
#include "core/csv_fields.h"
#include "core/current_search.h"
#include "core/price.h"
#include "core/recent_searches.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "output/saved_search.h"
#include "platform/platform.h"
#include "support/recording_frontend.h"
#include "support/test_folder.h"

using namespace vemtrix;
using vemtrix::testing::RecordingFrontend;

namespace {

// The six fields of a saved result line, as the reader takes them.
std::array<std::string, 6> SixFields(std::string_view line) {
  std::array<std::string, 6> fields;
  ReadEscapedFieldsInto(line, fields.data(), fields.size());
  return fields;
}

struct FixedDate {
  FixedDate(int y, int m, int d) {
    platform::SetClockForTesting([=] { return platform::LocalDateTime{y, m, d, 12, 0, 0, 0}; });
  }
  ~FixedDate() { platform::SetClockForTesting(nullptr); }
};

class SavedSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppSettings() = DefaultSettings();
    dir = TestFolder("searches");
    dir.pop_back();  // without its separator
    platform::SetProgramDirectory(dir);
    ClearAllCatalogs();
    AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"NA", "US", "United States", "Seattle", "http://seattle.craigslist.org/"});
    AppendCatalogRow(CityCatalog(SiteId::Craigslist), {"NA", "US", "United States", "Boston", "http://boston.craigslist.org/"});
    AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
    AppendCatalogRow(CityCatalog(SiteId::Kijiji), {"Canada", "Ontario", "Toronto", "http://toronto.kijiji.ca/"});
    AppendCatalogRow(SectionCatalog(SiteId::Kijiji), {"Buy", "27", "b-furniture", "Furniture"});
    AppendCatalogRow(SectionCatalog(SiteId::Backpage), {"4374", "For Sale", "5172", "Electronics", "electronics"});
    AppendCatalogRow(SectionCatalog(SiteId::Daype), {"For sale", "furniture", "Furniture", "fs"});
    Results().CreateWithCapacity(AppSettings().MaxResults);
    Dirty = 0;
  }
  void TearDown() override {
    platform::SetProgramDirectory("");
    AppSettings() = DefaultSettings();
  }

  void Add(const std::string& date, const std::string& title, const std::string& link, const std::string& full) {
    SearchResult row{date, title, "Seattle", "bicycles", link, full, "Yes"};
    Results().AppendLoaded(row);
  }
  std::string Written(const std::string& name) {
    std::string text;
    platform::ReadWholeFile(dir + platform::PathSeparator() + name + ".vem", text);
    return text;
  }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(platform::WriteWholeFile(dir + platform::PathSeparator() + name + ".vem", text));
  }

  RecordingFrontend ui;
  std::string dir;
};

}  // namespace

TEST(EscapedFields, RoundTripsEveryAwkwardText) {
  const std::string texts[] = {
      "quote \" backslash \\ line\r\nbreak",
      "ends in a backslash\\",
      "a backslash then n: \\n stays",
      "lone\rCR, lone\nLF, form\ffeed",
      "",
      "\\\"",
  };
  const auto escaped = [](const std::string& text) {
    std::string out;
    EscapeCsvTextTo(out, text);
    return out;
  };
  for (const std::string& text : texts) {
    std::string line = "\"2026-11-01\",\"" + escaped(text) + "\",\"c\",\"s\",\"l\",\"" + escaped(text) + "\"";
    const std::array<std::string, 6> fields = SixFields(line);
    std::string back = fields[1];
    std::string expected = text;
    // Lone CRs, LFs and form feeds come back as line breaks.
    if (text.rfind("lone", 0) == 0) expected = "lone\r\nCR, lone\r\nLF, form\r\nfeed";
    EXPECT_EQ(back, expected) << text;
    EXPECT_EQ(fields[5], expected);
    EXPECT_EQ(fields[4], "l");
  }
  EXPECT_EQ(escaped("a\\b\"c\r\nd"), "a\\\\b\\\"c\\nd");
  EXPECT_EQ(SixFields("\"only one\"")[1], "");
  EXPECT_EQ(SixFields("\"x\\q\"")[0], "x\\q");  // an unknown escape keeps both characters
}

TEST(SearchNames, CleaningReplacesForbiddenCharactersAndDropsPairsOfSpaces) {
  EXPECT_EQ(CleanSearchName("cars.toronto"), "cars toronto");
  EXPECT_EQ(CleanSearchName("a/b\\c*d?e\"f"), "a b c d e f");
  EXPECT_EQ(CleanSearchName("a..b"), "ab");     // two spaces disappear
  EXPECT_EQ(CleanSearchName("a...b"), "a b");   // three leave one
  EXPECT_EQ(CleanSearchName("cars:toronto<1>|x"), "cars toronto 1x");  // ">|" made a pair
  EXPECT_EQ(CleanSearchName(std::string("tab\there")), "tab here");
}

TEST_F(SavedSearchTest, SavesByteForByteAndSkipsBlankAndExpiredRows) {
  CityCatalog(SiteId::Craigslist).SetMark(2, true);
  SectionCatalog(SiteId::Craigslist).SetMark(1, true);
  CityCatalog(SiteId::Kijiji).SetMark(1, true);
  SectionCatalog(SiteId::Kijiji).SetMark(1, true);
  SectionCatalog(SiteId::Backpage).SetMark(1, true);
  SectionCatalog(SiteId::Daype).SetMark(1, true);
  Add("2026-11-01", "Road \"bike\"\\", "http://seattle.craigslist.org/bik/1.html", "<!--RSS-->Line one\r\nline two");
  Add("2026-11-02", "   ", "http://seattle.craigslist.org/bik/2.html", "");
  Add("0000-00-00", "Expired", "http://seattle.craigslist.org/bik/3.html", "gone");
  CurrentSearch().name = "bikes.in/town";
  CurrentSearch().terms = "road bike, \"fixie\"";
  Dirty = 1;

  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(Dirty.load(), 0);
  EXPECT_EQ(CurrentSearch().name, "bikes in town");
  EXPECT_EQ(AppSettings().CurrentSearchName, "bikes in town");
  EXPECT_EQ(Written("bikes in town"),
            "Vemtrix Saved Search\r\n"
            "CurrentSearchname: bikes in town\r\n"
            "SearchTerms: road bike, \"fixie\"\r\n"
            "CLcityList: http://boston.craigslist.org/\r\n"
            "KJcityList: http://toronto.kijiji.ca/\r\n"
            "BPcityList: \r\n"
            "DAcityList: \r\n"
            "CLsectionList: bik\r\n"
            "KJsectionList: 27\\b-furniture\r\n"
            "BPsectionList: 4374\\5172\r\n"
            "DAsectionList: furniture\r\n"
            "Result: \"2026-11-01\",\"Road \\\"bike\\\"\\\\\",\"Seattle\",\"bicycles\","
            "\"http://seattle.craigslist.org/bik/1.html\",\"<!--RSS-->Line one\\nline two\"\r\n");
}

TEST_F(SavedSearchTest, LoadsBackWhatWasSavedWithMarksAndNothingNew) {
  FixedDate today(2026, 11, 20);
  // Two ticks in one list, with an unticked row between them.
  AppendCatalogRow(CityCatalog(SiteId::Craigslist),
                   {"NA", "US", "United States", "Portland", "http://portland.craigslist.org/"});
  AppendCatalogRow(SectionCatalog(SiteId::Kijiji), {"Buy", "644", "b-bikes", "Bikes"});
  CityCatalog(SiteId::Craigslist).SetMark(1, true);
  CityCatalog(SiteId::Craigslist).SetMark(3, true);
  SectionCatalog(SiteId::Kijiji).SetMark(1, true);
  SectionCatalog(SiteId::Kijiji).SetMark(2, true);
  Add("2026-11-01", "Title with \\n and \"quotes\"", "http://a/1", "Full text\r\nof two lines\\");
  Add("2026-10-30", "Second", "http://a/2", "");
  CurrentSearch().name = "round trip";
  CurrentSearch().terms = "x,y";
  ASSERT_TRUE(SaveSearch(AppSettings()));

  for (CatalogId id : AllCatalogLayouts()) {
    for (CatalogRow& row : Catalog(id).rows) row.mark = false;
  }
  Results().CreateWithCapacity(100);
  CurrentSearch().terms = "";
  NewThisRun = 7;
  Dirty = 1;
  ASSERT_TRUE(LoadSearch("round trip", false, AppSettings()));
  EXPECT_EQ(Results().Count(), 2);
  SearchResult first = Results().Row(1);
  EXPECT_EQ(first.title, "Title with \\n and \"quotes\"");
  EXPECT_EQ(first.fullText, "Full text\r\nof two lines\\");
  EXPECT_EQ(first.newFlag, "");
  EXPECT_EQ(NewThisRun.load(), 0);
  EXPECT_EQ(Dirty.load(), 1);  // loading leaves it as it was
  EXPECT_EQ(CurrentSearch().terms, "x,y");
  EXPECT_EQ(ui.CurrentSearchChanges(), 2);  // the save's cleaned name, then the load
  EXPECT_EQ(ui.CatalogMarkChanges(), 1);
  EXPECT_TRUE(CityCatalog(SiteId::Craigslist).Mark(1));
  EXPECT_FALSE(CityCatalog(SiteId::Craigslist).Mark(2));
  EXPECT_TRUE(CityCatalog(SiteId::Craigslist).Mark(3));
  EXPECT_TRUE(SectionCatalog(SiteId::Kijiji).Mark(1));
  EXPECT_TRUE(SectionCatalog(SiteId::Kijiji).Mark(2));
  EXPECT_FALSE(SectionCatalog(SiteId::Craigslist).Mark(1));
  EXPECT_EQ(ui.Counters().back(), std::make_pair(0, 2));
}

// Only a file's first line is held to a name's length: a result's line is as
// long as the texts the deep scan downloaded.
TEST_F(SavedSearchTest, ASearchWithLongFullTextsLoadsBack) {
  AppSettings().DiscardSearches = 0;
  std::string page;
  for (int i = 0; i < 60; ++i) {
    page += "Line " + std::to_string(i) + " of a long ad page, as the deep scan keeps it.\r\n";
  }
  ASSERT_GT(page.size(), 3000u);
  Add("2026-11-01", "Oak desk", "http://a/1", page);
  Add("2026-11-02", std::string(300, 't'), "http://a/2", "<!--RSS-->A feed description");
  CurrentSearch().name = "long texts";
  ASSERT_TRUE(SaveSearch(AppSettings()));

  Results().Clear();
  ASSERT_TRUE(LoadSearch("long texts", false, AppSettings()));
  EXPECT_TRUE(ui.Messages().empty());
  ASSERT_EQ(Results().Count(), 2);
  EXPECT_EQ(Results().Field(1, kFieldFullText), page);
  EXPECT_EQ(Results().Field(2, kFieldTitle), std::string(300, 't'));
}

TEST_F(SavedSearchTest, AListChoosesRowsByTheirWholeIdentity) {
  // Daype's categories are numbers: "2" must not be chosen by a listed "12".
  AppendCatalogRow(SectionCatalog(SiteId::Daype), {"For sale", "2", "Bikes", "bikes"});
  AppendCatalogRow(SectionCatalog(SiteId::Daype), {"For sale", "12", "Furniture & decor", "furniture"});
  Write("numbered", "Vemtrix Saved Search\r\nDAsectionList: 12\r\n");
  ASSERT_TRUE(LoadSearch("numbered", true, AppSettings()));
  EXPECT_FALSE(SectionCatalog(SiteId::Daype).Mark(1));
  EXPECT_FALSE(SectionCatalog(SiteId::Daype).Mark(2));
  EXPECT_TRUE(SectionCatalog(SiteId::Daype).Mark(3));
}

TEST_F(SavedSearchTest, RerunningALoadedSearchAddsOnlyAdsNotAlreadyThere) {
  const std::string seen = "http://seattle.craigslist.org/bik/5550001.html";
  Write("rerun", "Vemtrix Saved Search\r\n"
                 "Result: \"2026-11-01\",\"seen\",\"c\",\"s\",\"" + seen + "\",\"\"\r\n");
  AppSettings().DiscardSearches = 0;
  ASSERT_TRUE(LoadSearch("rerun", true, AppSettings()));
  ASSERT_EQ(Results().Count(), 1);

  // The next run finds the loaded ad again, and one it has not seen.
  Results().AddFromSearch(AppendOptions(), "2026-11-01", "seen again", seen, "", kNoPrice, "Seattle", "bicycles");
  Results().AddFromSearch(AppendOptions(), "2026-11-02", "fresh", "http://seattle.craigslist.org/bik/5550002.html", "",
                          kNoPrice, "Seattle", "bicycles");
  ASSERT_EQ(Results().Count(), 2);
  EXPECT_EQ(Results().Field(2, kFieldTitle), "fresh");
  EXPECT_EQ(NewThisRun.load(), 1);
}

// Watching saves after each run, asking nothing, but only over the file the
// search came from or was last saved to: never over another search's file.
TEST_F(SavedSearchTest, AWatchedSearchIsSavedOnlyOverItsOwnFile) {
  AppSettings().DiscardSearches = 0;
  const std::string row = "Result: \"2026-11-01\",\"lamp\",\"c\",\"s\",\"http://a/1\",\"\"\r\n";
  Write("flat hunt", "Vemtrix Saved Search\r\nCurrentSearchname: flat hunt\r\n" + row);
  Write("other", "Vemtrix Saved Search\r\nCurrentSearchname: other\r\n");
  ASSERT_TRUE(LoadSearch("flat hunt", true, AppSettings()));
  Add("2026-11-02", "desk", "http://a/2", "");
  Dirty = 1;
  EXPECT_TRUE(SaveWatchedSearch(AppSettings()));
  WaitForWatchedSave();
  EXPECT_NE(Written("flat hunt").find("\"desk\""), std::string::npos);
  EXPECT_EQ(Dirty.load(), 0);
  ASSERT_TRUE(TakeWatchedSaveOutcome().has_value());

  // Renamed before the run: Save would write another file, so nothing is.
  CurrentSearch().name = "other";
  EXPECT_FALSE(SaveWatchedSearch(AppSettings()));
  EXPECT_EQ(Written("other"), "Vemtrix Saved Search\r\nCurrentSearchname: other\r\n");
  // A file that names its search otherwise is saved to by that name only
  // once Save has written it.
  Write("named", "Vemtrix Saved Search\r\nCurrentSearchname: other\r\n" + row);
  ASSERT_TRUE(LoadSearch("named", true, AppSettings()));
  EXPECT_FALSE(SaveWatchedSearch(AppSettings()));
  ASSERT_TRUE(SaveSearch(AppSettings()));  // writes other.vem
  EXPECT_TRUE(SaveWatchedSearch(AppSettings()));
  WaitForWatchedSave();
  EXPECT_TRUE(TakeWatchedSaveOutcome()->saved);
  // A new search has no file yet.
  StartNewSearch("flat hunt");
  EXPECT_FALSE(SaveWatchedSearch(AppSettings()));
  EXPECT_NE(Written("flat hunt").find("\"desk\""), std::string::npos);

  RunSummary summary;
  summary.results = 2;
  summary.added = 1;
  EXPECT_EQ(WatchedRunSummaryText(summary, false), "Search complete: 2 results, 1 new; not saved");
  EXPECT_EQ(WatchedRunSummaryText(summary, true), "Search complete: 2 results, 1 new");
}

TEST_F(SavedSearchTest, OldResultsAreDiscardedTwoMonthsBack) {
  Write("dated", "Vemtrix Saved Search\r\nResult: \"2009-01-14\",\"old\",\"c\",\"s\",\"http://a/1\",\"\"\r\n"
                 "Result: \"2009-01-15\",\"kept\",\"c\",\"s\",\"http://a/2\",\"\"\r\n"
                 "Result: \"\",\"undated\",\"c\",\"s\",\"http://a/3\",\"\"\r\n");
  {
    FixedDate today(2009, 3, 15);
    ASSERT_TRUE(LoadSearch("dated", true, AppSettings()));
  }
  ASSERT_EQ(Results().Count(), 1);
  EXPECT_EQ(Results().Field(1, kFieldTitle), "kept");
  // The load says what the rule left out (an empty date counts as old).
  EXPECT_EQ(ui.RequestLines(), std::vector<std::string>{"Loaded 1 results; 2 older than two months were left out."});

  AppSettings().DiscardSearches = 0;
  ASSERT_TRUE(LoadSearch("dated", true, AppSettings()));
  EXPECT_EQ(Results().Count(), 3);
  // Nothing left out: the line is cleared, so no earlier summary stays.
  EXPECT_EQ(ui.RequestLines().back(), "");
  EXPECT_EQ(ui.RequestLines().size(), 2u);

  FixedDate january(2009, 1, 10);
  EXPECT_EQ(DiscardCutoffDate(), "2008-11-10");
}

TEST_F(SavedSearchTest, AFebruaryLoadKeepsDecembersResults) {
  Write("winter", "Vemtrix Saved Search\r\nResult: \"2008-12-19\",\"old\",\"c\",\"s\",\"http://a/1\",\"\"\r\n"
                  "Result: \"2008-12-20\",\"december\",\"c\",\"s\",\"http://a/2\",\"\"\r\n"
                  "Result: \"2009-01-05\",\"january\",\"c\",\"s\",\"http://a/3\",\"\"\r\n");
  FixedDate today(2009, 2, 20);
  ASSERT_TRUE(LoadSearch("winter", true, AppSettings()));
  ASSERT_EQ(Results().Count(), 2);
  EXPECT_EQ(Results().Field(1, kFieldTitle), "december");
  EXPECT_EQ(Results().Field(2, kFieldTitle), "january");
}

TEST_F(SavedSearchTest, ReadsBothOlderLayouts) {
  AppSettings().DiscardSearches = 0;
  Write("old1", "old one\r\n\"no lists\"\r\nbik\r\nterms here\r\n\"2009-01-01\",\"A\",\"c\",\"s\",\"http://a/1\",\"\"\r\n");
  CityCatalog(SiteId::Craigslist).SetMark(1, true);
  ASSERT_TRUE(LoadSearch("old1", true, AppSettings()));
  EXPECT_EQ(CurrentSearch().name, "old one");
  EXPECT_EQ(CurrentSearch().terms, "terms here");
  EXPECT_FALSE(CityCatalog(SiteId::Craigslist).Mark(1));
  ASSERT_EQ(Results().Count(), 1);
  EXPECT_EQ(Results().Field(1, kFieldTitle), "A");

  Write("old2", "old two\r\nhttp://seattle.craigslist.org/,http://gone.craigslist.org/\r\nbik\r\nt\r\n"
                "http://toronto.kijiji.ca/\r\n27\\b-furniture\r\n\"2009-01-01\",\"B\",\"c\",\"s\",\"http://a/2\",\"\"\r\n");
  ASSERT_TRUE(LoadSearch("old2", true, AppSettings()));
  EXPECT_TRUE(CityCatalog(SiteId::Craigslist).Mark(1));
  EXPECT_TRUE(SectionCatalog(SiteId::Craigslist).Mark(1));
  EXPECT_TRUE(CityCatalog(SiteId::Kijiji).Mark(1));
  EXPECT_TRUE(SectionCatalog(SiteId::Kijiji).Mark(1));
  ASSERT_EQ(Results().Count(), 1);
  EXPECT_EQ(Results().Field(1, kFieldTitle), "B");

  // A keyed file without list lines chooses nothing anywhere.
  Write("bare", "  VEMTRIX saved SEARCH \r\nSearchTerms: q\r\n");
  ASSERT_TRUE(LoadSearch("bare", true, AppSettings()));
  EXPECT_FALSE(CityCatalog(SiteId::Craigslist).Mark(1));
  EXPECT_EQ(Results().Count(), 0);
}

// A file without a byte-order mark reads as UTF-8 when its bytes are (as
// today's editors save it), as Windows-1252 otherwise (as in 2009).
TEST_F(SavedSearchTest, AFileWithoutAMarkReadsWholeInEitherEncoding) {
  AppSettings().DiscardSearches = 0;
  Write("utf8", "Qu\xC3\xA9" "bec \xE4\xBA\x8C\r\n\"no lists\"\r\nbik\r\ncaf\xC3\xA9\r\n"
                "\"2009-01-01\",\"\xE2\x80\xBC\xEF\xB8\x8FNO FEE Hell\xE2\x80\x99s Kitchen\",\"c\",\"s\",\"http://a/1\",\"\"\r\n");
  ASSERT_TRUE(LoadSearch("utf8", true, AppSettings()));
  EXPECT_EQ(CurrentSearch().name, "Qu\xC3\xA9" "bec \xE4\xBA\x8C");
  EXPECT_EQ(CurrentSearch().terms, "caf\xC3\xA9");
  ASSERT_EQ(Results().Count(), 1);
  EXPECT_EQ(Results().Field(1, kFieldTitle), "\xE2\x80\xBC\xEF\xB8\x8FNO FEE Hell\xE2\x80\x99s Kitchen");

  Write("cp1252", "Qu\xE9" "bec\r\n\"no lists\"\r\nbik\r\ncaf\xE9\r\n"
                  "\"2009-01-01\",\"\x93" "Caf\xE9\x94 \x80" "5\",\"c\",\"s\",\"http://a/2\",\"\"\r\n");
  ASSERT_TRUE(LoadSearch("cp1252", true, AppSettings()));
  EXPECT_EQ(CurrentSearch().name, "Qu\xC3\xA9" "bec");
  EXPECT_EQ(CurrentSearch().terms, "caf\xC3\xA9");
  ASSERT_EQ(Results().Count(), 1);
  EXPECT_EQ(Results().Field(1, kFieldTitle), "\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \xE2\x82\xAC" "5");
}

// A file that cannot be a saved search is refused as it is, and the search
// on screen stays: its name, terms, ticks and results.
TEST_F(SavedSearchTest, AFileThatIsNoSavedSearchIsRefusedAndChangesNothing) {
  AppSettings().DiscardSearches = 0;
  Write("good", "Vemtrix Saved Search\r\nCurrentSearchname: good\r\nSearchTerms: lamp\r\n"
                "CLcityList: http://seattle.craigslist.org/\r\n"
                "Result: \"2026-11-01\",\"A lamp\",\"c\",\"s\",\"http://a/1\",\"\"\r\n");
  ASSERT_TRUE(LoadSearch("good", false, AppSettings()));

  std::mt19937 random(21);
  std::string noise(4096, ' ');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  std::string printable(300, 'x');  // no NUL, but a first line no name is as long as
  for (char& c : printable) c = static_cast<char>('!' + random() % 90);
  const std::string withNul = "Vemtrix Saved Search\r\nSearchTerms: q\r\n"
                              "Result: \"2026-11-01\",\"t\",\"c\",\"s\",\"http://a/2\",\"x" +
                              std::string(1, '\0') + "y\"\r\n";
  const std::pair<std::string, std::string> files[] = {{"noise", noise}, {"printable", printable}, {"nul", withNul}};
  for (const auto& [name, text] : files) {
    Write(name, text);
    for (bool quiet : {false, true}) {
      const std::size_t before = ui.Messages().size();
      EXPECT_FALSE(LoadSearch(name, quiet, AppSettings())) << name;
      ASSERT_EQ(ui.Messages().size(), before + 1) << name;
      EXPECT_EQ(ui.Messages().back().caption, "Error");
      EXPECT_EQ(ui.Messages().back().text, "\"" + name + "\" is not a saved search.");
      EXPECT_EQ(ui.Messages().back().icon, MessageIcon::Error);
      EXPECT_EQ(CurrentSearch().name, "good") << name;
      EXPECT_EQ(AppSettings().CurrentSearchName, "good");
      EXPECT_EQ(CurrentSearch().terms, "lamp");
      EXPECT_TRUE(CityCatalog(SiteId::Craigslist).Mark(1));
      ASSERT_EQ(Results().Count(), 1);
      EXPECT_EQ(Results().Field(1, kFieldTitle), "A lamp");
    }
  }

  // After New Search the name shown is the new one, not yet in the settings:
  // a refused load keeps it, with nothing to show anew.
  StartNewSearch("fresh");
  const int shown = ui.CurrentSearchChanges();
  EXPECT_FALSE(LoadSearch("noise", false, AppSettings()));
  EXPECT_EQ(CurrentSearch().name, "fresh");
  EXPECT_EQ(AppSettings().CurrentSearchName, "good");
  EXPECT_EQ(ui.CurrentSearchChanges(), shown);

  // An older layout begins with the name, which may be as long as any.
  const std::string longest(kMaxSearchNameLength, 'n');
  Write("long", longest + "\r\n\"no lists\"\r\nbik\r\nterms\r\n"
                          "\"2009-01-01\",\"B\",\"c\",\"s\",\"http://a/3\",\"\"\r\n");
  ASSERT_TRUE(LoadSearch("long", false, AppSettings()));
  EXPECT_EQ(CurrentSearch().name, longest);
  EXPECT_EQ(Results().Count(), 1);

  // A NUL in a page the deep scan read is saved as a space, so the program
  // never writes a file it would refuse.
  Add("2026-11-02", "nul", "http://a/4", std::string("before") + '\0' + "after");
  CurrentSearch().name = "saved";
  ASSERT_TRUE(SaveSearch(AppSettings()));
  ASSERT_TRUE(LoadSearch("saved", false, AppSettings()));
  ASSERT_EQ(Results().Count(), 2);
  EXPECT_EQ(Results().Field(2, kFieldFullText), "before after");
}

// A result whose link or date holds a line break is never written: the save
// is refused with a box naming the ad, the old file and the list stay as they
// were, and once that ad is deleted the save goes through. Quotes and
// backslashes in a link keep their line whole and come back as they were.
TEST_F(SavedSearchTest, ASaveRefusesALineBreakOutsideTheTexts) {
  AppSettings().DiscardSearches = 0;
  Write("hostile", "Vemtrix Saved Search\r\nCurrentSearchname: hostile\r\n");
  const std::string before = Written("hostile");
  Add("2026-11-01", "kept", "http://a/1?q=\"x\"\\", "Full text\r\nwith a line break");
  Add("2026-11-02", "smuggled", "http://a/2\r\nHost: evil.example", "");
  Add("2026-11-03\n", "dated", "http://a/3", "");
  Add("0000-00-00", "expired, never written", "http://a/4\r\n", "");
  CurrentSearch().name = "hostile";
  Dirty = 1;

  std::int32_t held = 4;
  for (const char* refused : {"smuggled", "dated"}) {
    const std::size_t shown = ui.Messages().size();
    EXPECT_FALSE(SaveSearch(AppSettings()));
    ASSERT_EQ(ui.Messages().size(), shown + 1);
    EXPECT_EQ(ui.Messages().back().caption, "Error");
    EXPECT_EQ(ui.Messages().back().icon, MessageIcon::Error);
    EXPECT_NE(ui.Messages().back().text.find(std::string("the ad \"") + refused + "\" has a line break"),
              std::string::npos)
        << ui.Messages().back().text;
    EXPECT_EQ(Written("hostile"), before);
    EXPECT_EQ(Dirty.load(), 1);
    EXPECT_EQ(Results().Count(), held--);
    Results().DeleteRows({2});
  }

  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(Dirty.load(), 0);
  const std::string written = Written("hostile");
  EXPECT_NE(written.find("Result: \"2026-11-01\",\"kept\",\"Seattle\",\"bicycles\",\"http://a/1?q=\\\"x\\\"\\\\\","
                         "\"Full text\\nwith a line break\"\r\n"),
            std::string::npos)
      << written;
  ASSERT_TRUE(LoadSearch("hostile", false, AppSettings()));
  ASSERT_EQ(Results().Count(), 1);
  EXPECT_EQ(Results().Row(1).link, "http://a/1?q=\"x\"\\");
  EXPECT_EQ(Results().Row(1).fullText, "Full text\r\nwith a line break");
}

// A shared file can escape a line break into a link, date, city or section;
// such a result is not loaded (nor counted), the others are.
TEST_F(SavedSearchTest, ALoadLeavesOutALineBreakEscapedIntoALink) {
  AppSettings().DiscardSearches = 0;
  Write("shared", "Vemtrix Saved Search\r\n"
                  "Result: \"2026-11-01\",\"crlf link\",\"c\",\"s\",\"http://a/1\\nHost: evil.example\",\"\"\r\n"
                  "Result: \"2026-11-01\\n\",\"broken date\",\"c\",\"s\",\"http://a/2\",\"\"\r\n"
                  "Result: \"2026-11-01\",\"broken city\",\"c\\n\",\"s\",\"http://a/3\",\"\"\r\n"
                  "Result: \"2026-11-01\",\"fine\",\"c\",\"s\",\"http://a/4\",\"two\\nlines\"\r\n");
  EXPECT_EQ(CountSavedResults(dir + platform::PathSeparator() + "shared.vem", false), 1);
  ASSERT_TRUE(LoadSearch("shared", false, AppSettings()));
  ASSERT_EQ(Results().Count(), 1);
  EXPECT_EQ(Results().Row(1).title, "fine");
  EXPECT_EQ(Results().Row(1).fullText, "two\r\nlines");
  ASSERT_TRUE(SaveSearch(AppSettings()));
}

TEST_F(SavedSearchTest, AMissingFileIsReportedUnlessQuiet) {
  CurrentSearch().terms = "lamp";
  EXPECT_FALSE(LoadSearch("no such search", true, AppSettings()));
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_FALSE(LoadSearch("no such search", false, AppSettings()));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Warning");
  EXPECT_EQ(ui.Messages()[0].text, "\"no such search\" can't be found. Perhaps it is a new search?");
  EXPECT_EQ(ui.Messages()[0].icon, MessageIcon::Warning);
  // A new search of that name, with the terms it had.
  EXPECT_EQ(CurrentSearch().name, "no such search");
  EXPECT_EQ(AppSettings().CurrentSearchName, "no such search");
  EXPECT_EQ(CurrentSearch().terms, "lamp");
}

namespace {

std::string ResultsFile(int count) {
  std::string text = "Vemtrix Saved Search\r\nCurrentSearchname: big\r\n";
  text.reserve(static_cast<std::size_t>(count) * 60 + 64);
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += "Result: \"2026-01-01\",\"t" + n + "\",\"c\",\"s\",\"http://a/" + n + "\",\"\"\r\n";
  }
  return text;
}

}  // namespace

// The window's Save after a load that did not fit: the 200,000 results of the
// file stay in it unless the user says Yes.
TEST_F(SavedSearchTest, APartialLoadIsNotSavedOverItsFileUnasked) {
  AppSettings().DiscardSearches = 0;
  const std::string file = ResultsFile(200000);
  Write("big", file);
  Results().CreateWithCapacity(AppSettings().MaxResults);
  ASSERT_TRUE(LoadSearch("big", true, AppSettings()));
  EXPECT_EQ(Results().Count(), 25000);
  EXPECT_TRUE(CurrentSearchPartlyLoaded());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text,
            "The results list has overflowed (25,000 elements). Please increase max results in the settings. "
            "Only 25,000 of this search's 200,000 results could be loaded. Saving the search now would remove "
            "the others from its file.");

  Dirty = 1;
  EXPECT_FALSE(SaveSearch(AppSettings()));  // the recording front end answers No
  ASSERT_EQ(ui.Messages().size(), 2u);
  const vemtrix::testing::RecordedMessage question = ui.Messages()[1];
  EXPECT_EQ(question.caption, "Warning");
  EXPECT_EQ(question.text,
            "Only 25,000 of this search's 200,000 results could be loaded, because the results list is full. "
            "Saving now would remove the others from the file. Save anyway?");
  EXPECT_EQ(question.buttons, MessageButtons::YesNoDefaultNo);
  EXPECT_EQ(Written("big"), file);
  EXPECT_EQ(Dirty.load(), 1);
}

// "CAFÉ" is the file of "café" on Windows: saving a partial load under it asks too.
TEST_F(SavedSearchTest, AnAccentedNameInOtherCapitalsIsThePartialLoadsOwnFile) {
  AppSettings().DiscardSearches = 0;
  AppSettings().MaxResults = 5000;
  const std::string file = ResultsFile(5002);
  Write("caf\xC3\xA9", file);
  ASSERT_TRUE(LoadSearch("caf\xC3\xA9", true, AppSettings()));
  ASSERT_TRUE(CurrentSearchPartlyLoaded());
  CurrentSearch().name = "CAF\xC3\x89";
  EXPECT_FALSE(SaveSearch(AppSettings()));  // the recording front end answers No
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].caption, "Warning");
  EXPECT_EQ(Written("caf\xC3\xA9"), file);
}

TEST_F(SavedSearchTest, APartialLoadAsksOnlyForItsOwnFileUntilClearedOrSaved) {
  AppSettings().DiscardSearches = 0;
  AppSettings().AudioPrompts = 1;
  AppSettings().MaxResults = 5000;
  Write("big", ResultsFile(5002));
  ASSERT_TRUE(LoadSearch("big", true, AppSettings()));
  EXPECT_EQ(Results().Count(), 5000);
  EXPECT_EQ(Results().Field(5000, kFieldTitle), "t4999");
  EXPECT_EQ(ui.Spoken().size(), 1u);
  ASSERT_EQ(ui.Messages().size(), 1u);

  // Another name: written at once. Letter case does not make another file.
  CurrentSearch().name = "big copy";
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(ui.Messages().size(), 1u);
  CurrentSearch().name = "BIG";
  EXPECT_FALSE(SaveSearch(AppSettings()));
  EXPECT_EQ(ui.Messages().size(), 2u);

  // Yes: saved as it stands, and from then on the file is what the list holds.
  ui.AnswerQuestionsWith(MessageAnswer::Yes);
  CurrentSearch().name = "big";
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(ui.Messages().size(), 3u);
  EXPECT_EQ(CountSavedResults(dir + platform::PathSeparator() + "big.vem", false), 5000);
  EXPECT_FALSE(CurrentSearchPartlyLoaded());
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(ui.Messages().size(), 3u);

  // A cleared list (New Search, Clear) holds nothing of the file any more.
  Write("big", ResultsFile(5002));
  ASSERT_TRUE(LoadSearch("big", true, AppSettings()));
  EXPECT_TRUE(CurrentSearchPartlyLoaded());
  Results().Clear();
  EXPECT_FALSE(CurrentSearchPartlyLoaded());

  // Exactly full is whole: nothing is reported, nothing asked.
  Write("full", ResultsFile(5000));
  const std::size_t before = ui.Messages().size();
  ASSERT_TRUE(LoadSearch("full", true, AppSettings()));
  EXPECT_FALSE(CurrentSearchPartlyLoaded());
  EXPECT_EQ(ui.Messages().size(), before);
}

// A file whose saved name is not its file name: the part of it that was
// loaded belongs to that file, so saving back over the file asks, and saving
// under the search's own name (another file) does not.
TEST_F(SavedSearchTest, APartialLoadOfAFileSavedUnderAnotherNameAsksOnlyForThatFile) {
  AppSettings().DiscardSearches = 0;
  AppSettings().MaxResults = 5000;
  std::string file = ResultsFile(5002);
  file.replace(file.find("CurrentSearchname: big"), 22, "CurrentSearchname: weekly bikes");
  Write("big", file);
  ASSERT_TRUE(LoadSearch("big", true, AppSettings()));
  EXPECT_EQ(CurrentSearch().name, "weekly bikes");
  ASSERT_EQ(ui.Messages().size(), 1u);

  ASSERT_TRUE(SaveSearch(AppSettings()));  // "weekly bikes.vem": no question
  EXPECT_EQ(ui.Messages().size(), 1u);
  CurrentSearch().name = "big";
  EXPECT_FALSE(SaveSearch(AppSettings()));  // over big.vem: asked, and No keeps it
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].caption, "Warning");
  EXPECT_EQ(Written("big"), file);
}

TEST_F(SavedSearchTest, AFailedSaveKeepsDirtyAndTheOldFile) {
  CurrentSearch().name = "keep";
  Add("2026-11-01", "first", "http://a/1", "");
  ASSERT_TRUE(SaveSearch(AppSettings()));
  std::string before = Written("keep");
  Add("2026-11-02", "second", "http://a/2", "");
  Dirty = 1;
  platform::SetProgramDirectory(dir + platform::PathSeparator() + "missing-folder");
  EXPECT_FALSE(SaveSearch(AppSettings()));
  platform::SetProgramDirectory(dir);
  EXPECT_EQ(Dirty.load(), 1);
  EXPECT_EQ(Written("keep"), before);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Error");
  EXPECT_NE(ui.Messages()[0].text.find("missing-folder"), std::string::npos);
}

TEST(RecentSearches, NineNewNamesKeepTheNewestEight) {
  AppSettings() = DefaultSettings();
  for (int i = 1; i <= 7; ++i) AddRecentSearch(AppSettings().RecentSearches, "Search" + std::to_string(i));
  EXPECT_EQ(AppSettings().RecentSearches, "search7,search6,search5,search4,search3,search2,search1,default");
  AddRecentSearch(AppSettings().RecentSearches, "search8");
  EXPECT_EQ(AppSettings().RecentSearches, "search8,search7,search6,search5,search4,search3,search2,search1");
  AddRecentSearch(AppSettings().RecentSearches, "SEARCH9");
  EXPECT_EQ(AppSettings().RecentSearches, "search9,search8,search7,search6,search5,search4,search3,search2");
  AddRecentSearch(AppSettings().RecentSearches, "Search5");  // already there: no move to the front
  EXPECT_EQ(AppSettings().RecentSearches.substr(0, 8), "search9,");

  AppSettings().RecentSearches = "";
  AddRecentSearch(AppSettings().RecentSearches, "first");
  EXPECT_EQ(AppSettings().RecentSearches, "first");
  AppSettings() = DefaultSettings();
}

TEST(RecentSearches, MenuShowsNamesInProperCase) {
  AppSettings() = DefaultSettings();
  AppSettings().RecentSearches = "cars,old bikes-for SALE";
  std::vector<MenuItem> menu = BuildRecentMenu(AppSettings().RecentSearches);
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].text, "Recent Searches");
  EXPECT_EQ(menu[0].command, 6000);
  EXPECT_FALSE(menu[0].enabled);
  EXPECT_EQ(menu[1].text, "-");
  EXPECT_EQ(menu[2].text, "Cars");
  EXPECT_EQ(menu[2].command, 6001);
  EXPECT_EQ(menu[3].text, "Old Bikes-For Sale");
  EXPECT_EQ(RecentSearchName(AppSettings().RecentSearches, 6002), "old bikes-for SALE");
  EXPECT_EQ(RecentSearchName(AppSettings().RecentSearches, 6003), "");
  AppSettings() = DefaultSettings();
}

TEST(Statistics, AboutBoxLines) {
  AppSettings() = DefaultSettings();
  AppSettings().SuperBytes = 1234567890123LL;
  AppSettings().SuperResults = 4321;
  AppSettings().SuperSearches = 12;
  AppSettings().SuperSearchTime = 90061;
  AppSettings().SuperProgramTime = 3599;
  EXPECT_EQ(AboutStatisticsLines(AppSettings()), (std::vector<std::string>{
                                        "Total bytes downloaded: 1,234,567,890,123",
                                        "Total search results found: 4,321",
                                        "Total searches performed: 12",
                                        "Time spent searching: 25:01:01",
                                        "Time spent running: 0:59:59",
                                    }));
  AppSettings() = DefaultSettings();
}

// Watching Craigslist as it is today: the list's price ("$45 (North
// Seattle)", too short to keep as text; or a longer one that an ad's text
// naming no price replaced) and the ads a deep scan found removed
// live through a save and a load, in a file that older versions read as
// before; a search of the 2009 layouts, or one not watched, is written as it
// always was.
TEST_F(SavedSearchTest, ListPricesAndRemovedAdsSurviveASaveAndALoad) {
  FixedDate today(2026, 11, 20);
  AppSettings().CLLayout = kLayout2026;
  AppSettings().RepeatSearch = 1;
  const std::string priced = "https://seattle.craigslist.org/bik/d/priced/7001.html";
  const std::string removed = "https://seattle.craigslist.org/bik/d/gone/7002.html";
  const std::string titled = "https://seattle.craigslist.org/bik/d/titled/7003.html";
  AppendOptions options;
  Results().AddFromSearch(options, "2026-11-19", "Road bike", priced, "$45 (North Seattle)", 45, "Seattle", "bicycles");
  Results().AddFromSearch(options, "2026-11-19", "Tandem", removed, "$300", 300, "Seattle", "bicycles");
  Results().AddFromSearch(options, "2026-11-19", "BMX $80", titled, "$90", 80, "Seattle", "bicycles");
  ASSERT_EQ(Results().Price(1), 45);
  // The deep scan finds the tandem removed.
  ResultStore::TakenRow taken{2, removed, ""};
  ASSERT_EQ(Results().StoreDeepScanText(taken, removed, "This posting has been deleted by its author.", ""), 2);
  // A list text long enough to keep, which the ad's own text (naming no
  // price) replaces: the list's price is kept all the same.
  const std::string loft = "https://seattle.craigslist.org/bik/d/loft/7004.html";
  Results().AddFromSearch(options, "2026-11-19", "Cargo bike", loft, "$1,470 (Seattle, Capitol Hill near the park)",
                          1470, "Seattle", "bicycles");
  ResultStore::TakenRow loftTaken{4, loft, ""};
  ASSERT_EQ(Results().StoreDeepScanText(loftTaken, loft, "Long tail, two child seats, ask about the rain cover.", ""),
            4);
  ASSERT_EQ(Results().Price(4), 1470);
  CurrentSearch().name = "bikes";
  ASSERT_TRUE(SaveSearch(AppSettings()));
  const std::string text = Written("bikes");
  EXPECT_NE(text.find("RemovedAds: \"" + removed + "\",\"2026-11-20\"\r\n"), std::string::npos);
  EXPECT_LT(text.find("RemovedAds: "), text.find("Result: "));
  EXPECT_NE(text.find("\"" + priced + "\",\"\",\"45\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"" + titled + "\",\"\"\r\n"), std::string::npos);  // its title has the price
  EXPECT_EQ(text.find("\"Tandem\",\"Seattle\",\"bicycles\""), std::string::npos);  // a removed ad is still no result
  // How it looked stays, so a repost of it is known after a load.
  EXPECT_NE(text.find("RemovedAdLooks: \"" + removed + "\",\"Seattle\",\"300\",\"Tandem\"\r\n"), std::string::npos);

  // An older version reads six fields of a result and skips unknown keys.
  const std::size_t line = text.find("Result: \"2026-11-19\",\"Road bike\"");
  ASSERT_NE(line, std::string::npos);
  const auto six = SixFields(text.substr(line + 8, text.find("\r\n", line) - line - 8));
  EXPECT_EQ(six[4], priced);
  EXPECT_EQ(six[5], "");

  ASSERT_TRUE(LoadSearch("bikes", true, AppSettings()));
  ASSERT_EQ(Results().Count(), 3);
  EXPECT_EQ(Results().Price(1), 45);
  EXPECT_EQ(Results().Price(2), 80);
  EXPECT_EQ(Results().Price(3), 1470);
  // The list still shows the removed ad: it is not added, so not news.
  NewThisRun = 0;
  bool added = true;
  Results().AddFromSearch(options, "2026-11-19", "Tandem", removed, "$300", 300, "Seattle", "bicycles", &added);
  EXPECT_FALSE(added);
  EXPECT_EQ(NewThisRun.load(), 0);
  EXPECT_TRUE(Results().WasRemoved(removed));
  // Put up again under a new link: a repost of the removed ad, no news.
  AppendOptions watching;
  watching.findReposts = true;
  Results().BeginRepostRun();
  const std::string again_ = "https://seattle.craigslist.org/bik/d/tandem/7009.html";
  AddOutcome outcome = AddOutcome::None;
  Results().AddFromSearch(watching, "2026-11-20", "TANDEM!", again_, "$300", 300, "Seattle", "bicycles", nullptr, nullptr,
                          &outcome);
  EXPECT_EQ(outcome, AddOutcome::HeldBack);
  const auto reposts = Results().ResolveReposts(watching, [](std::string_view, std::string_view) { return true; }, false);
  ASSERT_EQ(reposts.size(), 1u);
  EXPECT_TRUE(reposts[0].repost);
  EXPECT_EQ(Results().Field(reposts[0].row, kFieldLink), again_);
  EXPECT_TRUE(Results().IsReposted(reposts[0].row));
  EXPECT_FALSE(Results().IsNews(reposts[0].row));
  EXPECT_EQ(NewThisRun.load(), 0);

  // Saved again unwatched at the 2009 layout: the file that kept the removed
  // ads keeps them (watched again, they would come back as new), and the
  // result lines are as they always were.
  AppSettings().RepeatSearch = 0;
  AppSettings().CLLayout = kLayout2009;
  ASSERT_TRUE(SaveSearch(AppSettings()));
  const std::string again = Written("bikes");
  EXPECT_NE(again.find("RemovedAds: \"" + removed + "\",\"2026-11-20\"\r\n"), std::string::npos);
  EXPECT_NE(again.find("\"" + priced + "\",\"\"\r\n"), std::string::npos);
  // A new search forgets the removed ads; not watched, its file is as it
  // always was, though its deep scan found one.
  StartNewSearch("other");
  EXPECT_FALSE(Results().WasRemoved(removed));
  Results().AddFromSearch(options, "2026-11-19", "Tandem", removed, "$300", 300, "Seattle", "bicycles");
  ASSERT_EQ(Results().StoreDeepScanText(taken, removed, "This posting has been deleted by its author.", ""), 1);
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(Written("other").find("RemovedAds"), std::string::npos);
}

// Removed ads are remembered with the day they were found removed and
// forgotten after the two months a load keeps, so the line stays short.
TEST_F(SavedSearchTest, RemovedAdsAreForgottenAfterTwoMonths) {
  FixedDate today(2026, 11, 20);
  AppSettings().RepeatSearch = 1;
  Write("watched", "Vemtrix Saved Search\r\nCurrentSearchname: watched\r\nSearchTerms: bike\r\n"
                   "RemovedAds: \"http://a/old.html\",\"2026-09-01\",\"http://a/recent.html\",\"2026-11-02\","
                   "\"http://a/undated.html\"\r\n");
  ASSERT_TRUE(LoadSearch("watched", true, AppSettings()));
  EXPECT_FALSE(Results().WasRemoved("http://a/old.html"));
  EXPECT_TRUE(Results().WasRemoved("http://a/recent.html"));
  EXPECT_TRUE(Results().WasRemoved("http://a/undated.html"));  // an older version's: from today
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_NE(Written("watched").find("RemovedAds: \"http://a/recent.html\",\"2026-11-02\","
                                    "\"http://a/undated.html\",\"2026-11-20\"\r\n"),
            std::string::npos);
  // Two months on, the recent one is forgotten too.
  FixedDate later(2027, 1, 10);
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_NE(Written("watched").find("RemovedAds: \"http://a/undated.html\",\"2026-11-20\"\r\n"),
            std::string::npos);
}

TEST_F(SavedSearchTest, APriceDropSurvivesASaveAndALoadAndOlderVersionsReadTheNewPrice) {
  FixedDate today(2026, 11, 20);
  const std::string road = "http://seattle.craigslist.org/bik/7001.html";
  const std::string bmx = "http://seattle.craigslist.org/bik/7002.html";
  AppendOptions options;
  Results().AddFromSearch(options, "2026-11-19", "Road bike - $500", road, "", 500, "Seattle", "bicycles");
  Results().AddFromSearch(options, "2026-11-19", "BMX - $80", bmx, "", 80, "Seattle", "bicycles");
  CurrentSearch().name = "bikes";
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(Written("bikes").find("PriceDrops"), std::string::npos);  // no drop: as it always was

  bool cheaper = false;
  Results().AddFromSearch(options, "2026-11-20", "Road bike - $450", road, "", 450, "Seattle", "bicycles", nullptr,
                          &cheaper);
  ASSERT_TRUE(cheaper);
  ASSERT_TRUE(SaveSearch(AppSettings()));
  const std::string text = Written("bikes");
  EXPECT_NE(text.find("PriceDrops: \"" + road + "\",\"500\"\r\n"), std::string::npos);
  EXPECT_LT(text.find("PriceDrops: "), text.find("Result: "));
  // An older version skips the key and reads the row at its new price.
  const std::size_t line = text.find("Result: \"2026-11-19\",\"Road bike");
  ASSERT_NE(line, std::string::npos);
  const auto six = SixFields(text.substr(line + 8, text.find("\r\n", line) - line - 8));
  EXPECT_EQ(PriceOfAd(six[1], six[5]), 450);

  ASSERT_TRUE(LoadSearch("bikes", true, AppSettings()));
  ASSERT_EQ(Results().Count(), 2);
  EXPECT_EQ(Results().PriceShown(1), "450 (was 500)");
  EXPECT_EQ(Results().PriceShown(2), "80");
  EXPECT_FALSE(Results().IsUnseenDrop(1));  // what was loaded is no news
  // A damaged list of drops loads what it can.
  Write("damaged", "Vemtrix Saved Search\r\nPriceDrops: \"" + bmx + "\",\"x\",\"" + road +
                       "\"\r\nResult: \"2026-11-19\",\"BMX - $80\",\"Seattle\",\"bicycles\",\"" + bmx + "\",\"\"\r\n");
  ASSERT_TRUE(LoadSearch("damaged", true, AppSettings()));
  EXPECT_EQ(Results().PriceShown(1), "80");
}
