// A search with words that leave ads out and a repost, opened in the real
// window: the words in their box under the terms, the row whose text holds
// a word grey with "left out", the repost's date followed by "reposted".
#include <windows.h>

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
  bool boxShown = false;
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
  });
  EXPECT_EQ(words, "rusty, Broken");
  EXPECT_EQ(termsBox, "bike");
  EXPECT_TRUE(boxShown);
  EXPECT_GE(leaveOut.top, terms.bottom);  // under the terms
  EXPECT_EQ(leftOut, "left out");
  EXPECT_EQ(kept, "");
  EXPECT_EQ(reposted, "2026-11-05 reposted");
  EXPECT_EQ(plain, "2026-11-04");
}

}  // namespace
}  // namespace vemtrix::uitest
