/*
 * Checks the settings text format from end to end. FormatSettingsText turns a Settings record, the
 * window size at save time and a program time into CR LF lines of "Key: value". ParseSettingsText
 * reads that text back: keys match in any case, numbers are clamped, and text holding control
 * characters is refused. DefaultFile builds the exact bytes expected for the defaults, so the
 * tests compare whole files and see which keys get appended after them. The later tests drive
 * SaveSettings and LoadSettings through a program folder and the shared AppSettings record, with
 * the clock pinned by FixedClock, and check the time helpers that the saved program time rests on.
 */
#include <gtest/gtest.h>

#include "core/html_template.h"
#include "core/settings.h"
#include "core/site_interface.h"
#include "platform/platform.h"
#include "support/test_folder.h"

using namespace vemtrix;

namespace {

// The file SaveSettings writes for the defaults, a window of 398 x 365 dialog
// units well inside the screen, and a program time of 0.
std::string DefaultFile() {
  // The two templates are the only values not spelled out literally; taking them from
  // DefaultTemplate keeps the expected file in step with them.
  std::string header = DefaultTemplate(1);
  std::string item = DefaultTemplate(2);
  // Turns each CR LF pair into the two characters backslash and n, the form a one-line setting can
  // hold; a lone CR or LF is copied as it is. For example, "a\r\nb" becomes the four characters a,
  // backslash, n, b.
  auto escape = [](std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The i + 1 bound keeps a CR at the very end from reading past the string.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        out += "\\n";
        // Steps over the LF that was taken together with the CR.
        ++i;
      } else {
        out += text[i];
      }
    }
    return out;
  };
  // There are 34 keys in a fixed order. Height is 369 where the window was 365, because the stored
  // height gets 4 added. Keys that are only written when they differ from their default are absent
  // here.
  return "CurrentSearchName: default\r\n"
         "SearchCraigslist: 1\r\n"
         "SearchKijiji: 1\r\n"
         "SearchBackpage: 0\r\n"
         "SearchDaype: 0\r\n"
         "AutoDeepScan: 0\r\n"
         "RSSdescription: 1\r\n"
         "AudioPrompts: 0\r\n"
         "DaypeRSS: 0\r\n"
         "OverrideRSS: 1\r\n"
         "IncludeSiteInCSV: 0\r\n"
         "IncludeStateInCSV: 0\r\n"
         "AllowMultipleInstances: 1\r\n"
         "ConfirmSpawn: 0\r\n"
         "CheckForUpdates: 1\r\n"
         "DiscardSearches: 1\r\n"
         "MaxResults: 25000\r\n"
         "MaxThreads: 4\r\n"
         "MaxThreads2: 4\r\n"
         "Width: 398\r\n"
         "Height: 369\r\n"
         "UserAgent: Mozilla/4.0 (compatible; MSIE 5.5; Windows NT)\r\n"
         "StartMenu: later\r\n"
         "SearchTitles: 0\r\n"
         "HasPictures: 0\r\n"
         "AutoSync: 1\r\n"
         "RecentSearches: default\r\n"
         "SuperBytes: 0\r\n"
         "SuperResults: 0\r\n"
         "SuperSearches: 0\r\n"
         "SuperSearchTime: 0\r\n"
         "SuperProgramTime: 0\r\n"
         "HTMLheader: " + escape(header) + "\r\n"
         "HTMLitem: " + escape(item) + "\r\n";
}

// Builds the WindowSizeAtSave that FormatSettingsText takes: the size in dialog units, the size in
// pixels, and the screen in pixels. The pixel figures decide whether the window counts as nearly
// full screen.
WindowSizeAtSave Window(int wDlu, int hDlu, int wPx, int hPx, int screenW, int screenH) {
  WindowSizeAtSave w;
  w.widthDlu = wDlu;
  w.heightDlu = hDlu;
  w.widthPx = wPx;
  w.heightPx = hPx;
  w.screenWidthPx = screenW;
  w.screenHeightPx = screenH;
  return w;
}

// Pins the platform clock to one local time while the object lives and restores the real clock
// when it is destroyed. An inner instance ending resets to the real clock even while an outer one
// still lives.
struct FixedClock {
  explicit FixedClock(platform::LocalDateTime t) {
    platform::SetClockForTesting([t] { return t; });
  }
  ~FixedClock() { platform::SetClockForTesting(nullptr); }
};

}  // namespace

TEST(SettingsFile, DefaultsAreWrittenByteForByte) {
  // An 800 x 700 pixel window on a 1920 x 1080 screen is far from full, so the size is kept: 398
  // wide and 365 + 4 = 369 high.
  std::string written = FormatSettingsText(DefaultSettings(), Window(398, 365, 800, 700, 1920, 1080), 0);
  EXPECT_EQ(written, DefaultFile());
  // 34 lines, every one ended by CR LF.
  std::size_t lines = 0;
  // Counts CR LF pairs. The escaped templates hold none, so the count equals the 34 keys.
  for (std::size_t i = 0; i + 1 < written.size(); ++i) lines += written[i] == '\r' && written[i + 1] == '\n';
  EXPECT_EQ(lines, 34u);
  // What was written reads back to the same record.
  Settings back = ParseSettingsText(written);
  EXPECT_EQ(back.HTMLheader, DefaultTemplate(1));
  EXPECT_EQ(back.HTMLitem, DefaultTemplate(2));
  // Formatting the parsed record again gives the same bytes, so for the defaults parsing and
  // formatting undo each other.
  EXPECT_EQ(FormatSettingsText(back, Window(398, 365, 800, 700, 1920, 1080), 0), written);
}

TEST(SettingsFile, TheInstallersOneLineFileLoadsEveryDefault) {
  // A file holding only its first key leaves every other setting at its default. A 0 x 0 window on
  // a 5000-pixel screen is nowhere near full, so the size stays as given.
  Settings s = ParseSettingsText("CurrentSearchName: default\r\n");
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0), DefaultFile());
}

TEST(SettingsFile, KeysInAnyCaseValuesClampedLastLineWins) {
  // Spaces around a key and its case are ignored, and LF alone ends a line as well as CR LF. The
  // last line for a key wins. Unknown keys and lines without a colon are skipped.
  Settings s = ParseSettingsText(
      "  MAXRESULTS   : 2000\r\n"
      "maxthreads: 0\n"
      "MaxThreads2: 40\r\n"
      "Width: 20\r\n"
      "Height: -7\r\n"
      "StartMenu: LATER On\r\n"
      "SuperBytes: 12345678901234\r\n"
      "SuperResults: 3.6\r\n"
      "SuperSearches: abc\r\n"
      "UnknownKey: 5\r\n"
      "a line without colon\r\n"
      "UserAgent:\r\n"
      "UserAgent:    \r\n"
      "CurrentSearchName:  cars in town  \r\n"
      "MaxResults: 1000\r\n");
  // The last MaxResults line, 1000, wins and is then raised to the floor of 5000.
  EXPECT_EQ(s.MaxResults, 5000);
  // 0 is raised to 1 even though this line ended in LF alone.
  EXPECT_EQ(s.MaxThreads, 1);
  // 40 is cut to the cap of 12.
  EXPECT_EQ(s.MaxThreads2, 12);
  EXPECT_EQ(s.Width, 20);    // never clamped
  EXPECT_EQ(s.Height, -7);
  // The value is lowered: "LATER On" reads as "later on".
  EXPECT_EQ(s.StartMenu, "later on");
  // The counters hold 64-bit values beyond the range of an int.
  EXPECT_EQ(s.SuperBytes.load(), 12345678901234LL);
  EXPECT_EQ(s.SuperResults.load(), 4);  // rounded
  EXPECT_EQ(s.SuperSearches.load(), 0);  // not a number
  // An empty or blank UserAgent line leaves the default in place, so neither of the two lines
  // changes it.
  EXPECT_EQ(s.UserAgent, "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT)");
  // Outer spaces are trimmed; inner ones stay.
  EXPECT_EQ(s.CurrentSearchName, "cars in town");

  // Values above 1000000 are cut to it, even a number too large for an int.
  EXPECT_EQ(ParseSettingsText("MaxResults: 2000000\r\n").MaxResults, 1000000);
  EXPECT_EQ(ParseSettingsText("MaxResults: 99999999999999\r\n").MaxResults, 1000000);
  // Only the leading number is read; the text after it is ignored.
  EXPECT_EQ(ParseSettingsText("MaxResults: 70000 rows\r\n").MaxResults, 70000);
}

// The watching keys: absent from a file at their defaults (a file written
// before them stays byte for byte the same), appended when set, clamped.
TEST(SettingsFile, WatchingKeysAppearOnlyWhenSet) {
  // The default file has no watching keys, so they take their defaults: off, 30 minutes, and
  // notify on.
  Settings s = ParseSettingsText(DefaultFile());
  EXPECT_EQ(s.RepeatSearch, 0);
  EXPECT_EQ(s.RepeatMinutes, 30);
  EXPECT_EQ(s.NotifyNewAds, 1);
  s.RepeatMinutes = 45;
  // Only the changed key is appended after the 34 fixed lines.
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0), DefaultFile() + "RepeatMinutes: 45\r\n");

  // Any nonzero RepeatSearch reads as 1, and 0 minutes is raised to 1. NotifyNewAds at 0 differs
  // from its default of 1, so it gets written too.
  s = ParseSettingsText("repeatsearch: 7\r\nREPEATMINUTES: 0\r\nNotifyNewAds: 0\r\n");
  EXPECT_EQ(s.RepeatSearch, 1);
  EXPECT_EQ(s.RepeatMinutes, 1);
  // The three keys are appended in a fixed order, whatever order they were read in.
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0),
            DefaultFile() + "RepeatSearch: 1\r\nRepeatMinutes: 1\r\nNotifyNewAds: 0\r\n");
  // Minutes are capped at 1440.
  EXPECT_EQ(ParseSettingsText("RepeatMinutes: 100000\r\n").RepeatMinutes, 1440);
  EXPECT_EQ(ParseSettingsText("RepeatMinutes: 90 minutes\r\n").RepeatMinutes, 90);
  // IsSettingsKey matches whole key names in any case; a prefix such as Repeat is no key.
  EXPECT_TRUE(IsSettingsKey("repeatminutes"));
  EXPECT_TRUE(IsSettingsKey("NotifyNewAds"));
  EXPECT_FALSE(IsSettingsKey("Repeat"));
}

// A control character (a CR would end a request's header line) never gets
// into a setting a request or a mail command takes; the templates keep theirs.
TEST(SettingsFile, ATextWithAControlCharacterIsRefusedWhereItIsRead) {
  // Each of the first five values holds a control character, among them a bare CR, tab and DEL.
  // The name is clean, and the template holds a tab.
  const Settings s = ParseSettingsText(
      "UserAgent: Evil/1.0\rX-Injected: 1\r\nAlertURL: https://ntfy.sh/a\x01" "b\r\nAlertChat: 5\tx\r\n"
      "MailTo: me@x.org\x7F\r\nSmtpServer: mail.x.org:25\x0B\r\nCurrentSearchName: bikes\r\nHTMLitem: a\tb\r\n");
  // A refused UserAgent falls back to the default; the other refused texts are left empty.
  EXPECT_EQ(s.UserAgent, kDefaultUserAgent);
  EXPECT_EQ(s.AlertURL, "");
  EXPECT_EQ(s.AlertChat, "");
  EXPECT_EQ(s.MailTo, "");
  EXPECT_EQ(s.SmtpServer, "");
  EXPECT_EQ(s.CurrentSearchName, "bikes");
  // Templates are not checked, so their tab stays.
  EXPECT_EQ(s.HTMLitem, "a\tb");
  // The bytes beyond ASCII in this value pass the check.
  EXPECT_EQ(ParseSettingsText("UserAgent: Mozilla/5.0 (X11) \xC3\xA9\r\n").UserAgent, "Mozilla/5.0 (X11) \xC3\xA9");
  // IsSettingText is the check behind these: a line break fails, a space passes.
  EXPECT_FALSE(IsSettingText("a\nb"));
  EXPECT_TRUE(IsSettingText("a b"));
}

// The alert address holds a secret: kept protected where the system can
// (under Windows), in clear here where it cannot; a protected value that is
// not this user's reads as none.
TEST(SettingsFile, TheAlertAddressAndChatAreKeptAsTheSystemCanProtectThem) {
  Settings s = DefaultSettings();
  s.AlertURL = "https://api.telegram.org/bot1:SECRET";
  s.AlertChat = "-42";
  // In the expected text the address and the chat are written in clear, one right after the other.
  const std::string written = FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0);
  EXPECT_NE(written.find("\r\nAlertURL: https://api.telegram.org/bot1:SECRET\r\nAlertChat: -42\r\n"), std::string::npos);
  // Protected values that cannot be read back for this user leave both settings empty rather than
  // holding the stored bytes.
  const Settings back = ParseSettingsText("AlertURLProtected: 0badc0de\r\nAlertChatProtected: zz\r\n");
  EXPECT_EQ(back.AlertURL, "");
  EXPECT_EQ(back.AlertChat, "");
  // Both the protected and the plain key names count as keys, in any case.
  EXPECT_TRUE(IsSettingsKey("AlertURLProtected"));
  EXPECT_TRUE(IsSettingsKey("alertchatprotected"));
  EXPECT_TRUE(IsSettingsKey("AlertURL"));
}

TEST(SettingsFile, AtLeastOneSiteStaysOn) {
  // With both of these sites off and no other on, SiteSearched still reports SiteId::Craigslist as
  // searched, so some site is always searched; SiteId::Kijiji stays off.
  Settings s = ParseSettingsText("SearchCraigslist: 0\r\nSearchKijiji: 0\r\n");
  EXPECT_TRUE(SiteSearched(s, SiteId::Craigslist));
  EXPECT_FALSE(SiteSearched(s, SiteId::Kijiji));

  // Once another site is on, the fallback no longer applies.
  s = ParseSettingsText("SearchCraigslist: 0\r\nSearchKijiji: 0\r\nSearchDaype: 1\r\n");
  EXPECT_FALSE(SiteSearched(s, SiteId::Craigslist));
  EXPECT_TRUE(SiteSearched(s, SiteId::Daype));
}

TEST(SettingsFile, TemplateLineBreaksAndColonsSurvive) {
  // In a template value the characters backslash and n become CR LF. Colons after the first one
  // stay part of the value.
  Settings s = ParseSettingsText(
      "HTMLheader: <a href=\"http://x.example/a:b\">a\\nb</a>**ITEM**\r\n"
      "HTMLitem: x\\ny\r\n");
  EXPECT_EQ(s.HTMLheader, "<a href=\"http://x.example/a:b\">a\r\nb</a>**ITEM**");
  EXPECT_EQ(s.HTMLitem, "x\r\ny");
  // Formatting turns each CR LF back into backslash n, so the lines come out as they were read.
  std::string written = FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0);
  EXPECT_NE(written.find("\r\nHTMLheader: <a href=\"http://x.example/a:b\">a\\nb</a>**ITEM**\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\nHTMLitem: x\\ny\r\n"), std::string::npos);
}

TEST(SettingsFile, NearlyFullScreenWindowIsStoredSmaller) {
  Settings s = DefaultSettings();
  // Formats and parses back, giving the size a later start would see.
  auto widthAndHeight = [&](const WindowSizeAtSave& w) {
    std::string text = FormatSettingsText(s, w, 0);
    Settings back = ParseSettingsText(text);
    return std::make_pair(back.Width, back.Height);
  };
  // Maximised: within 150 pixels of the screen both ways.
  EXPECT_EQ(widthAndHeight(Window(800, 600, 1900, 1000, 1920, 1080)), std::make_pair(550, 454));
  // 150 pixels narrower, or 150 pixels lower: unchanged but for the +4.
  EXPECT_EQ(widthAndHeight(Window(800, 600, 1770, 1000, 1920, 1080)), std::make_pair(800, 604));
  // 1080 - 930 = 150 is not within 150 pixels, so the size is kept here too. Only a window within
  // 150 pixels both ways is replaced by the smaller fixed size.
  EXPECT_EQ(widthAndHeight(Window(800, 600, 1900, 930, 1920, 1080)), std::make_pair(800, 604));
}

TEST(SettingsFile, SaveAndLoadThroughTheProgramFolder) {
  std::string dir = TestFolder("settings");
  dir.pop_back();  // without its separator
  platform::SetProgramDirectory(dir);
  // Removes any file left by an earlier run, so LoadSettings finds none.
  platform::DeleteFileAt(SettingsFilePath());

  LoadSettings();  // no file: defaults, nothing reported
  EXPECT_EQ(AppSettings().MaxResults, 25000);

  // The clock reads 10:00 on the start day; with the start at 9:00, 3600 s have run.
  FixedClock clock({2026, 11, 2, 10, 0, 0, 0});
  AppSettings().ProgramStartTime = 9 * 3600;
  AppSettings().ProgramStartDay = JulianDayNumber(2026, 11, 2);
  AppSettings().SuperProgramTime = 100;
  AppSettings().MaxThreads = 9;
  // SaveSettings writes to SettingsFilePath under the program directory and reports whether that
  // succeeded.
  ASSERT_TRUE(SaveSettings(Window(500, 400, 1000, 800, 1920, 1080)));
  std::string first;
  ASSERT_TRUE(platform::ReadWholeFile(SettingsFilePath(), first));
  // The written total is the stored 100 plus the 3600 s elapsed, 3700.
  EXPECT_NE(first.find("\r\nSuperProgramTime: 3700\r\n"), std::string::npos);
  // The stored total in memory is unchanged; every save writes the total so far.
  EXPECT_EQ(AppSettings().SuperProgramTime.load(), 100);

  // Saving again without a change writes the same file.
  ASSERT_TRUE(SaveSettings(Window(500, 400, 1000, 800, 1920, 1080)));
  std::string second;
  ASSERT_TRUE(platform::ReadWholeFile(SettingsFilePath(), second));
  // The file depends only on the settings, the window and the clock, so a second save matches byte
  // for byte.
  EXPECT_EQ(first, second);

  // MaxThreads is changed in memory before loading, to show that the loaded value comes from the
  // file.
  AppSettings().MaxThreads = 2;
  LoadSettings();
  EXPECT_EQ(AppSettings().MaxThreads, 9);
  // 400 units saved with 4 added read back as 404.
  EXPECT_EQ(AppSettings().Height, 404);
  EXPECT_EQ(AppSettings().ProgramStartTime, 9 * 3600);  // start-up values are kept

  // A folder that cannot be written: the save fails and the old file stays.
  platform::SetProgramDirectory(dir + platform::PathSeparator() + "missing");
  // A directory that does not exist makes the save fail.
  EXPECT_FALSE(SaveSettings(Window(500, 400, 1000, 800, 1920, 1080)));
  // Resetting the directory and the shared record keeps the next tests from seeing this test's
  // state.
  platform::SetProgramDirectory("");
  AppSettings() = DefaultSettings();
}

TEST(TimeHelpers, ElapsedSinceHandlesMidnight) {
  {
    FixedClock clock({2026, 1, 1, 0, 1, 40, 0});  // 100 s after midnight
    // A start later in the day than now is taken as the day before: 86400 - 86000 + 100 = 500.
    EXPECT_EQ(ElapsedSince(86000), 500);
    EXPECT_EQ(ElapsedSince(100), 0);
    EXPECT_EQ(ElapsedSince(0), 0);
    EXPECT_EQ(ElapsedSince(40), 60);
  }
  FixedClock clock({2026, 1, 1, 0, 1, 40, 600});
  // 600 ms makes 60.6 s, which rounds to 61.
  EXPECT_EQ(ElapsedSince(40), 61);  // rounded to whole seconds
}

TEST(TimeHelpers, JulianDaysAndDurations) {
  EXPECT_EQ(JulianDayNumber(2000, 1, 1), 2451545);
  // The two differences across February follow the leap rules: a century year divisible by 400 has
  // a leap day, and one not divisible by 400 has none.
  EXPECT_EQ(JulianDayNumber(2000, 3, 1) - JulianDayNumber(2000, 2, 28), 2);  // leap year
  EXPECT_EQ(JulianDayNumber(1900, 3, 1) - JulianDayNumber(1900, 2, 28), 1);  // not one
  EXPECT_EQ(JulianDayNumber(2027, 1, 1) - JulianDayNumber(2026, 12, 31), 1);

  // FormatDuration prints hours without a cap, then two-digit minutes and seconds: 90061 s is 25
  // h, 1 min and 1 s.
  EXPECT_EQ(FormatDuration(0), "0:00:00");
  EXPECT_EQ(FormatDuration(3599), "0:59:59");
  EXPECT_EQ(FormatDuration(90061), "25:01:01");
  EXPECT_EQ(FormatDuration(36000000), "10000:00:00");
}

TEST(TimeHelpers, ProgramTimeAcrossSeveralMidnights) {
  Settings s = DefaultSettings();
  s.SuperProgramTime = 1000;
  s.ProgramStartTime = 23 * 3600;
  s.ProgramStartDay = JulianDayNumber(2026, 12, 30);
  FixedClock clock({2027, 1, 1, 1, 0, 0, 0});  // two days later, 01:00
  // Two days are 172800 s, plus 3600 s to 01:00, minus the 82800 s of the 23:00 start, which makes
  // 26 h; that is added to the stored 1000.
  EXPECT_EQ(ProgramTimeNow(s), 1000 + 26 * 3600);
}

TEST(SettingsFile, CsvOptionsAreWrittenOnlyWhenOn) {
  Settings s = DefaultSettings();
  s.CsvForSpreadsheets = 1;
  s.IncludePriceInCSV = 1;
  const std::string written = FormatSettingsText(s, Window(398, 365, 800, 700, 1920, 1080), 0);
  // The two CSV options come after the fixed lines, and only when they are on.
  EXPECT_EQ(written, DefaultFile() + "CsvForSpreadsheets: 1\r\nIncludePriceInCSV: 1\r\n");
  Settings back = ParseSettingsText(written);
  EXPECT_EQ(back.CsvForSpreadsheets, 1);
  EXPECT_EQ(back.IncludePriceInCSV, 1);
  // Turned off again, the file is the one of the defaults.
  back.CsvForSpreadsheets = 0;
  back.IncludePriceInCSV = 0;
  // Turning them off drops both lines again.
  EXPECT_EQ(FormatSettingsText(back, Window(398, 365, 800, 700, 1920, 1080), 0), DefaultFile());
  EXPECT_EQ(ParseSettingsText("csvforspreadsheets: 1\r\n").CsvForSpreadsheets, 1);
  EXPECT_TRUE(IsSettingsKey("IncludePriceInCSV"));
  EXPECT_TRUE(IsSettingsKey("csvforspreadsheets"));
}

TEST(SettingsFile, SiteLayoutsAreWrittenOnlyWhenToday) {
  // The default file has no layout keys, so both read as 2009.
  Settings s = ParseSettingsText(DefaultFile());
  EXPECT_EQ(s.CLLayout, 2009);
  EXPECT_EQ(s.KJLayout, 2009);
  // Any value but 2026 reads as 2009 and leaves the file as it was.
  s = ParseSettingsText("CLLayout: 2013\r\nkjlayout: soon\r\n");
  EXPECT_EQ(s.CLLayout, 2009);
  EXPECT_EQ(s.KJLayout, 2009);
  // Unrecognised values fall back to 2009 and write nothing.
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0), DefaultFile());
  s = ParseSettingsText("cllayout: 2026\r\nKJLayout: 2026\r\n");
  EXPECT_EQ(s.CLLayout, 2026);
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0),
            DefaultFile() + "CLLayout: 2026\r\nKJLayout: 2026\r\n");
  EXPECT_TRUE(IsSettingsKey("cllayout"));
  EXPECT_TRUE(IsSettingsKey("KJLayout"));
  // The gone sites likewise, after the layouts.
  s = ParseSettingsText("GoneSites: BP,DA\r\nKJLayout: 2026\r\n");
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0),
            DefaultFile() + "KJLayout: 2026\r\nGoneSites: BP,DA\r\n");
  EXPECT_TRUE(IsSettingsKey("gonesites"));
}

TEST(SettingsFile, KijijiPaceIsWrittenOnlyWhenNotTheDefault) {
  // 2500 is the default pace, so it is read but not written back.
  Settings s = ParseSettingsText(DefaultFile() + "KijijiPaceMs: 2500\r\n");
  EXPECT_EQ(s.KijijiPaceMs, 2500);
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0), DefaultFile());
  s = ParseSettingsText("kijijipacems: 500\r\n");
  EXPECT_EQ(FormatSettingsText(s, Window(398, 365, 0, 0, 5000, 5000), 0), DefaultFile() + "KijijiPaceMs: 500\r\n");
  // A negative value is raised to 0; a value over the cap is cut to kMaxKijijiPaceMs.
  EXPECT_EQ(ParseSettingsText("KijijiPaceMs: -3\r\n").KijijiPaceMs, 0);
  EXPECT_EQ(ParseSettingsText("KijijiPaceMs: 999999\r\n").KijijiPaceMs, kMaxKijijiPaceMs);
  EXPECT_TRUE(IsSettingsKey("KijijiPaceMs"));
}
