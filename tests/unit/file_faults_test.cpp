// Every file the program reads or writes, at every step where the system can
// fail it: the operation fails with its reason, what the program holds stays
// as it was, and the file on disk is exactly as it was before.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogs/catalog_files.h"
#include "commands/search_commands.h"
#include "core/current_search.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "output/csv_export.h"
#include "output/html_output.h"
#include "output/saved_search.h"
#include "platform/platform.h"
#include "support/recording_frontend.h"
#include "support/test_folder.h"

using namespace vemtrix;
using platform::FileProblem;
using platform::FileStep;
using vemtrix::testing::RecordingFrontend;

namespace {

struct Fault {
  const char* what;
  FileStep step;
  int atCall;
  FileProblem problem;
  const char* words;  // what the user is told
};

// Faults of a read: held by another program, denied, failing partway.
const Fault kReadFaults[] = {
    {"held by another program", FileStep::Open, 1, FileProblem::InUse, "in use by another program"},
    {"access denied", FileStep::Open, 1, FileProblem::Denied, "access denied"},
    {"read error partway", FileStep::Read, 2, FileProblem::ReadError, "a read error"},
};

// Faults of a write: refused, the disk filling, the rename refused.
const Fault kWriteFaults[] = {
    {"access denied", FileStep::Open, 1, FileProblem::Denied, "access to "},
    {"disk full", FileStep::Write, 1, FileProblem::DiskFull, "the disk is full"},
    {"rename refused", FileStep::Move, 1, FileProblem::InUse, "is in use by another program"},
};

class FileFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TestFolder("faults");
    platform::SetProgramDirectory(dir);
    platform::SetClockForTesting([] { return platform::LocalDateTime{2026, 12, 14, 12, 0, 0, 0}; });
    LoadSettings();  // none there: the defaults, and nothing kept from an unread file
    ClearAllCatalogs();
    AppendCatalogRow(CityCatalog(SiteId::Craigslist),
                     {"NA", "US", "United States", "Seattle", "http://seattle.craigslist.org/"});
    AppendCatalogRow(SectionCatalog(SiteId::Craigslist), {"sss", "bik", "bicycles"});
    Results().CreateWithCapacity(1000);
    CurrentSearch() = SearchDefinition();
    Dirty = 0;
  }
  void TearDown() override {
    platform::SetFileFaultForTesting({});
    platform::SetClockForTesting({});
    platform::SetProgramDirectory("");
    AppSettings() = DefaultSettings();
    CurrentSearch() = SearchDefinition();
  }

  // Runs action with fault in place at the file at path; true when it succeeded.
  static bool WithFault(const Fault& fault, const std::string& path, const std::function<bool()>& action) {
    int calls = 0;
    platform::SetFileFaultForTesting([&](FileStep step, const std::string& at) {
      if (at != path || step != fault.step) return FileProblem::None;
      return ++calls == fault.atCall ? fault.problem : FileProblem::None;
    });
    const bool ok = action();
    platform::SetFileFaultForTesting({});
    return ok;
  }

  static std::string Bytes(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes)) << path;
    return bytes;
  }

  // The file is as it was, and no temporary file is left beside it.
  static void ExpectUnchanged(const std::string& path, const std::string& before, const char* what) {
    EXPECT_TRUE(Bytes(path) == before) << what;
    EXPECT_FALSE(platform::FileExists(platform::TemporaryFileFor(path))) << what;
  }

  static std::string LastMessage(RecordingFrontend& ui) {
    const auto messages = ui.Messages();
    return messages.empty() ? std::string() : messages.back().text;
  }

  // A saved search of 37 results, "Pending" rows of an older version among them.
  std::string WriteWatchedSearch(const std::string& name) {
    std::string text = "Vemtrix Saved Search\r\nCurrentSearchname: " + name +
                       "\r\nSearchTerms: bike\r\nCLcityList: seattle.craigslist.org\r\nCLsectionList: sss,bik\r\n";
    for (int i = 1; i <= 37; ++i) {
      text += "Result: \"2026-12-01\",\"Bike " + std::to_string(i) + "\",\"Seattle\",\"bicycles\"," +
              "\"https://seattle.craigslist.org/bik/" + std::to_string(i) + ".html\",\"" +
              (i % 10 == 0 ? "Pending" : "") + "\"\r\n";
    }
    const std::string path = SearchFilePath(name);
    EXPECT_TRUE(platform::WriteWholeFile(path, text));
    return path;
  }

  std::string dir;
};

}  // namespace

// A saved search that cannot be read is never taken as empty: the search on
// screen stays whole, the file is not written over by a save or a watched
// save, and once it can be read it loads and saves as ever.
TEST_F(FileFaultsTest, ASavedSearchThatCannotBeReadIsNeverTakenAsEmptyNorWrittenOver) {
  RecordingFrontend ui;
  const std::string path = WriteWatchedSearch("flats");
  const std::string before = Bytes(path);
  AppSettings().RepeatSearch = 1;
  for (const Fault& fault : kReadFaults) {
    // On screen: another search with two results.
    CurrentSearch() = SearchDefinition();
    CurrentSearch().name = "flats";  // as start-up names the search it reopens
    Results().CreateWithCapacity(1000);
    Results().AppendLoaded(SearchResult{"2026-12-02", "held", "Seattle", "bicycles", "https://x/1.html", "", ""});
    EXPECT_FALSE(WithFault(fault, path, [&] { return LoadSearch("flats", false, AppSettings()); })) << fault.what;
    EXPECT_EQ(Results().Count(), 1) << fault.what;
    EXPECT_EQ(LastMessage(ui), "Could not read " + path + ": " + platform::FileProblemText(fault.problem))
        << fault.what;
    EXPECT_NE(LastMessage(ui).find(fault.words), std::string::npos) << fault.what;
    EXPECT_EQ(UnreadSearchFile("flats"), "Could not read flats.vem: " + platform::FileProblemText(fault.problem))
        << fault.what;
    EXPECT_EQ(ui.RequestLines().back(), UnreadSearchFile("flats")) << fault.what;
    // Neither Save nor the watched save writes over it.
    EXPECT_FALSE(SaveSearch(AppSettings())) << fault.what;
    std::string why;
    CurrentSearch().file = path;
    EXPECT_FALSE(SaveWatchedSearch(AppSettings(), &why)) << fault.what;
    EXPECT_EQ(why, UnreadSearchFile("flats")) << fault.what;
    ExpectUnchanged(path, before, fault.what);
  }
  // Readable again: the whole search loads, the rows a deep scan held when
  // an older version saved them are not yet scanned, and it saves back.
  ASSERT_TRUE(LoadSearch("flats", false, AppSettings()));
  EXPECT_EQ(UnreadSearchFile("flats"), "");
  ASSERT_EQ(Results().Count(), 37);
  EXPECT_EQ(Results().CountRowsNeedingText(false), 37);
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(Bytes(path).find("Pending"), std::string::npos);
}

// A row a deep scan holds while the search is saved is written as not yet
// scanned, and the next deep scan takes it.
TEST_F(FileFaultsTest, ARowInFlightIsSavedAsNotYetScanned) {
  RecordingFrontend ui;
  Results().AppendLoaded(SearchResult{"2026-12-02", "Bike", "Seattle", "bicycles",
                                      "https://seattle.craigslist.org/bik/1.html", "", ""});
  const ResultStore::TakenRow taken = Results().TakeRowForDeepScan(false);
  ASSERT_EQ(taken.row, 1);
  CurrentSearch().name = "in flight";
  ASSERT_TRUE(SaveSearch(AppSettings()));
  EXPECT_EQ(Bytes(SearchFilePath("in flight")).find("Pending"), std::string::npos);
  Results().CreateWithCapacity(10);
  ASSERT_TRUE(LoadSearch("in flight", true, AppSettings()));
  EXPECT_EQ(Results().CountRowsNeedingText(false), 1);
}

// Saves of the search, the settings, CSV and HTML: each fault is told with
// its reason and the old file stays exactly as it was.
TEST_F(FileFaultsTest, EveryWriteThatFailsSaysWhyAndKeepsTheOldFile) {
  RecordingFrontend ui;
  Results().AppendLoaded(SearchResult{"2026-12-02", "Bike", "Seattle", "bicycles",
                                      "https://seattle.craigslist.org/bik/1.html", "text", ""});
  CurrentSearch().name = "kept";
  const struct {
    const char* file;
    std::string path;
    std::function<bool()> write;
  } writes[] = {
      {"saved search", SearchFilePath("kept"), [] { return SaveSearch(AppSettings()); }},
      {"settings", SettingsFilePath(), [] { return SaveSettings(WindowSizeAtSave()); }},
      {"CSV", dir + "out.csv", [this] { return ExportCsv(dir + "out.csv", OutputRecords(), AppSettings()); }},
      {"HTML", dir + "out.html", [this] { return WriteHtml(dir + "out.html", OutputRecords(), AppSettings()); }},
  };
  for (const auto& write : writes) {
    const std::string before = std::string("an older ") + write.file + "\r\n";
    ASSERT_TRUE(platform::WriteWholeFile(write.path, before));
    for (const Fault& fault : kWriteFaults) {
      const std::size_t boxes = ui.Messages().size();
      EXPECT_FALSE(WithFault(fault, write.path, write.write)) << write.file << ": " << fault.what;
      ExpectUnchanged(write.path, before, fault.what);
      // The settings are saved quietly at close; the window tells that one.
      if (std::string(write.file) == "settings") continue;
      ASSERT_EQ(ui.Messages().size(), boxes + 1) << write.file << ": " << fault.what;
      EXPECT_NE(LastMessage(ui).find(fault.words), std::string::npos) << write.file << ": " << LastMessage(ui);
    }
    std::string why;
    if (std::string(write.file) == "settings") {
      EXPECT_FALSE(WithFault(kWriteFaults[2], write.path, [&] { return SaveSettings(WindowSizeAtSave(), &why); }));
      EXPECT_EQ(why, write.path + " is in use by another program");
    }
    EXPECT_TRUE(write.write()) << write.file;
    EXPECT_FALSE(Bytes(write.path) == before) << write.file;
  }
}

// Settings and catalogs that cannot be read: the settings are the defaults
// and nothing writes over the file; a catalog keeps what it held and says so.
TEST_F(FileFaultsTest, SettingsAndCatalogsThatCannotBeReadAreNeverWrittenOver) {
  RecordingFrontend ui;
  const std::string settingsPath = SettingsFilePath();
  ASSERT_TRUE(platform::WriteWholeFile(settingsPath, "MaxThreads: 7\r\nCurrentSearchName: flats\r\n"));
  const std::string catalogPath = dir + "CLsectlist.csv";
  ASSERT_TRUE(platform::WriteWholeFile(catalogPath, "\"a\",\"b\",\"c\"\r\n\"sss\",\"bik\",\"bicycles\"\r\n"));
  for (const Fault& fault : kReadFaults) {
    WithFault(fault, settingsPath, [] {
      LoadSettings();
      return true;
    });
    EXPECT_EQ(AppSettings().MaxThreads, DefaultSettings().MaxThreads) << fault.what;
    EXPECT_EQ(SettingsReadProblem(), "Could not read " + settingsPath + ": " + platform::FileProblemText(fault.problem));
    EXPECT_FALSE(SaveSettings(WindowSizeAtSave())) << fault.what;
    EXPECT_FALSE(RewriteSettingsFile()) << fault.what;
    ExpectUnchanged(settingsPath, "MaxThreads: 7\r\nCurrentSearchName: flats\r\n", fault.what);

    LoadCatalogsFrom(dir);  // reads the file whole
    ASSERT_EQ(SectionCatalog(SiteId::Craigslist).Count(), 1);
    WithFault(fault, catalogPath, [&] {
      LoadCatalogsFrom(dir);
      return true;
    });
    EXPECT_EQ(SectionCatalog(SiteId::Craigslist).Count(), 1) << fault.what;
    ASSERT_EQ(CatalogReadProblems().size(), 1u) << fault.what;
    EXPECT_EQ(CatalogReadProblems()[0], "Could not read " + catalogPath + ": " +
                                            platform::FileProblemText(fault.problem));
  }
  LoadSettings();
  EXPECT_EQ(SettingsReadProblem(), "");
  EXPECT_EQ(AppSettings().MaxThreads, 7);
  EXPECT_TRUE(SaveSettings(WindowSizeAtSave()));
}
