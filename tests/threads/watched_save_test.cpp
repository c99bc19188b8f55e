// A watched search's save written on a thread of its own while the window
// goes on changing the results: what it writes, how a later save and the
// program's end wait for it, and what a failure leaves.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "commands/search_commands.h"
#include "core/current_search.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "output/saved_search.h"
#include "platform/platform.h"
#include "support/recording_frontend.h"
#include "support/test_folder.h"

using namespace vemtrix;
using vemtrix::testing::RecordingFrontend;

namespace {

constexpr int kRows = 5000;

// Holds every write of a search file at its Write step until let go, or
// fails it.
class WriteGate {
 public:
  WriteGate() {
    platform::SetFileFaultForTesting([this](platform::FileStep step, const std::string& path) {
      if (step != platform::FileStep::Write || path.find(".vem") == std::string::npos) return platform::FileProblem::None;
      std::unique_lock<std::mutex> guard(lock_);
      ++arrived_;
      changed_.notify_all();
      changed_.wait(guard, [this] { return !let_.empty(); });
      const platform::FileProblem problem = let_.front();
      let_.pop_front();
      return problem;
    });
  }
  ~WriteGate() { platform::SetFileFaultForTesting({}); }
  void WaitForWrites(int count) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return arrived_ >= count; });
  }
  void Let(int writes, platform::FileProblem failWith = platform::FileProblem::None) {
    std::lock_guard<std::mutex> guard(lock_);
    let_.insert(let_.end(), static_cast<std::size_t>(writes), failWith);
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int arrived_ = 0;
  std::deque<platform::FileProblem> let_;  // how each next write ends
};

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void Add(const std::string& title, const std::string& link) {
  Results().AddFromSearch(AppendOptions{}, "2026-12-01", title, link, "", kNoPrice, "Seattle", "bicycles");
}

}  // namespace

TEST(WatchedSaveTest, WrittenBesideTheWindowAsTakenAndWaitedForBySavesAndTheEnd) {
  RecordingFrontend ui;
  platform::SetProgramDirectory(TestFolder("watched"));
  AppSettings() = DefaultSettings();
  AppSettings().RepeatSearch = 1;
  AppSettings().DiscardSearches = 0;
  AppSettings().MaxResults = 2 * kRows;
  std::string text = "Vemtrix Saved Search\r\nCurrentSearchname: bikes\r\nSearchTerms: bike\r\n";
  for (int i = 0; i < kRows; ++i) {
    text += "Result: \"2026-11-02\",\"bike " + std::to_string(kRows - i) + "\",\"Seattle\",\"bicycles\",\"" +
            "http://seattle.craigslist.org/bik/" + std::to_string(i) + ".html\",\"\"\r\n";
  }
  const std::string path = SearchFilePath("bikes");
  ASSERT_TRUE(platform::WriteWholeFile(path, text));
  ASSERT_TRUE(LoadSearch("bikes", true, AppSettings()));
  auto written = [&] {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return bytes;
  };

  WriteGate gate;
  // A run added an ad; its save is written while the window sorts the rows
  // and a deep scan's worker adds one more: the file holds the rows as they
  // were when the save was taken, each once.
  Add("first new", "http://seattle.craigslist.org/bik/new1.html");
  ASSERT_EQ(Dirty.load(), 1);
  ASSERT_TRUE(SaveWatchedSearch(AppSettings()));
  EXPECT_EQ(Dirty.load(), 0);
  gate.WaitForWrites(1);
  EXPECT_TRUE(WatchedSaveUnderWay());
  Results().SortByColumn(kFieldTitle, false, true);
  Add("late", "http://seattle.craigslist.org/bik/late.html");
  gate.Let(1);
  WaitForWatchedSave();
  EXPECT_FALSE(WatchedSaveUnderWay());
  std::string file = written();
  EXPECT_EQ(Occurrences(file, "\r\nResult: "), static_cast<std::size_t>(kRows + 1));
  EXPECT_EQ(Occurrences(file, "/bik/1234.html"), 1u);
  EXPECT_EQ(Occurrences(file, "first new"), 1u);
  EXPECT_EQ(file.find("late"), std::string::npos);
  // The late row is not in the file: it stays unsaved.
  EXPECT_EQ(Dirty.load(), 1);
  EXPECT_TRUE(TakeWatchedSaveOutcome()->saved);
  EXPECT_EQ(ui.WatchedSavesEnded(), 1);

  // Three runs end while the first one's save is written: the third's save
  // replaces the second's, which was still waiting, and Save by hand waits
  // for both before it writes.
  ASSERT_TRUE(SaveWatchedSearch(AppSettings()));
  gate.WaitForWrites(2);
  Add("second new", "http://seattle.craigslist.org/bik/new2.html");
  ASSERT_TRUE(SaveWatchedSearch(AppSettings()));
  Add("third new", "http://seattle.craigslist.org/bik/new3.html");
  ASSERT_TRUE(SaveWatchedSearch(AppSettings()));
  gate.Let(3);
  ASSERT_TRUE(SaveSearch(AppSettings()));
  file = written();
  EXPECT_NE(file.find("third new"), std::string::npos);
  EXPECT_EQ(Occurrences(file, "\r\nResult: "), static_cast<std::size_t>(kRows + 4));
  EXPECT_EQ(ui.WatchedSavesEnded(), 3);
  EXPECT_EQ(Dirty.load(), 0);

  // A save that cannot be written leaves the old file and the results
  // unsaved (the question at the end asks), and says why; one that fails
  // while a later one waits leaves that to decide.
  Add("fourth new", "http://seattle.craigslist.org/bik/new4.html");
  const std::string before = written();
  ASSERT_TRUE(SaveWatchedSearch(AppSettings()));
  EXPECT_EQ(Dirty.load(), 0);
  gate.Let(1, platform::FileProblem::InUse);
  WaitForWatchedSave();
  EXPECT_EQ(written(), before);
  EXPECT_EQ(Dirty.load(), 1);
  const std::optional<WatchedSaveOutcome> failed = TakeWatchedSaveOutcome();
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->saved);
  EXPECT_EQ(failed->why, platform::WriteProblemText(path, platform::FileProblem::InUse));
  EXPECT_FALSE(TakeWatchedSaveOutcome().has_value());

  ASSERT_TRUE(SaveWatchedSearch(AppSettings()));
  gate.WaitForWrites(6);
  ASSERT_TRUE(SaveWatchedSearch(AppSettings()));
  gate.Let(1, platform::FileProblem::InUse);
  gate.Let(1);
  WaitForWatchedSave();
  EXPECT_NE(written().find("fourth new"), std::string::npos);
  EXPECT_EQ(Dirty.load(), 0);
  EXPECT_TRUE(TakeWatchedSaveOutcome()->saved);

  // A file left unread by the last load is never written, not even later.
  CurrentSearch().unreadFile = path;
  CurrentSearch().unreadReason = "Could not read bikes.vem: in use by another program";
  std::string why;
  EXPECT_FALSE(SaveWatchedSearch(AppSettings(), &why));
  EXPECT_EQ(why, CurrentSearch().unreadReason);
  EXPECT_FALSE(WatchedSaveUnderWay());

  CurrentSearch() = SearchDefinition();
  Dirty = 0;
  AppSettings() = DefaultSettings();
  platform::SetProgramDirectory("");
}
