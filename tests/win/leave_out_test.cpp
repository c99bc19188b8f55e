// A search with words that leave ads out and a repost, opened in the real
// window: the words in their box under the terms, the row whose text holds
// a word grey with "left out", the repost's date followed by "reposted".
#include <windows.h>

#include <chrono>
#include <thread>

#include "ui/window_state.h"
#include "win/window_fixture.h"

namespace vemtrix::uitest {
namespace {

class LeaveOutTest : public WindowTest {};

TEST_F(LeaveOutTest, TheWordsTheGreyRowAndTheRepostShowAfterALoad) {
  std::string text = SavedSearch("bikes");
  text.insert(text.find("Result: "), "LeaveOut: rusty, Broken\r\n");
  text += "Result: \"2026-11-04\",\"Old frame\",\"Seattle\",\"Bicycles\",\"http://seattle.craigslist.org/bik/104.html\","
          "\"Steel frame, the rear wheel is RUSTY but true. Pick up only, cash please.\"\r\n"
          "Result: \"2026-11-05\",\"Kids bike\",\"Seattle\",\"Bicycles\",\"http://seattle.craigslist.org/bik/105.html\","
          "\"\"\r\n";
  text.insert(text.find("Result: "), "Reposts: \"http://seattle.craigslist.org/bik/105.html\"\r\n");
  WriteBytes(folder_ + "\\bikes.vem", text);

  std::string words, termsBox, leftOut, kept, reposted, plain;
  RECT terms{}, leaveOut{};
  bool boxShown = false, repostsTicked = false;
  std::int32_t storedRepostsAsNew = 0;
  RECT repostsBox{}, alerts{};
  Run([&](HWND window) {
    SelectTab(window, 1);
    words = TextOf(window, kIdLeaveOut);
    termsBox = TextOf(window, kIdTerms);
    boxShown = IsWindowVisible(Find(window, kIdLeaveOut)) != FALSE &&
               TextOf(window, kIdLeaveOutLabel) == "Leave out ads with:";
    GetWindowRect(Find(window, kIdTerms), &terms);
    GetWindowRect(Find(window, kIdLeaveOut), &leaveOut);
    SaveWindowPng(window, Artifact("leave-out-search-settings.png"));
    SelectTab(window, 0);
    leftOut = ListCell(window, 3, 4);
    kept = ListCell(window, 0, 4);
    reposted = ListCell(window, 4, 0);
    plain = ListCell(window, 3, 0);
    SaveWindowPng(window, Artifact("leave-out-results.png"));
    // The setting that brings back reposts counted as new, beside the
    // watching options, clear of the Alerts button.
    SelectTab(window, 2);
    Click(window, kIdCountRepostsAsNew);
    Click(window, kIdApply);
    WaitUntil([&] { return AppSettings().CountRepostsAsNew == 1; }, 3000);
    storedRepostsAsNew = AppSettings().CountRepostsAsNew;
    repostsTicked = SendMessageA(Find(window, kIdCountRepostsAsNew), BM_GETCHECK, 0, 0) == BST_CHECKED &&
                    TextOf(window, kIdCountRepostsAsNew) == "Count reposted ads as new";
    GetWindowRect(Find(window, kIdCountRepostsAsNew), &repostsBox);
    GetWindowRect(Find(window, kIdAlerts), &alerts);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the page repainted after Apply
    SaveWindowPng(window, Artifact("leave-out-count-reposts-setting.png"));
  });
  EXPECT_EQ(words, "rusty, Broken");
  EXPECT_EQ(termsBox, "bike");
  EXPECT_TRUE(boxShown);
  EXPECT_GE(leaveOut.top, terms.bottom);  // under the terms
  EXPECT_EQ(leftOut, "left out");
  EXPECT_EQ(kept, "");
  EXPECT_EQ(reposted, "2026-11-05 reposted");
  EXPECT_EQ(plain, "2026-11-04");
  EXPECT_TRUE(repostsTicked);
  EXPECT_EQ(storedRepostsAsNew, 1);
  RECT overlap{};
  EXPECT_FALSE(IntersectRect(&overlap, &repostsBox, &alerts));
}

}  // namespace
}  // namespace vemtrix::uitest
