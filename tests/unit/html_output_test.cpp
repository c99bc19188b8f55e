#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/output_commands.h"
#include "core/html_template.h"
#include "output/html_output.h"
#include "output/html_text.h"
#include "support/output_fixture.h"

using namespace vemtrix;

namespace {

class HtmlOutput : public vemtrix::testing::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    platform::SetClockForTesting([] { return platform::LocalDateTime{2026, 3, 7, 9, 5, 3, 0}; });
  }
  // A template that shows every item macro, one item per line.
  void UseShortTemplate() {
    settings.HTMLheader = "[**NAME**]**ITEM**(end)";
    settings.HTMLitem = "**COUNTER**|**NEW**|**ITEMTITLE**|**DESCRIPTION**;";
  }
};

class HtmlCommand : public HtmlOutput {};

}  // namespace

TEST_F(HtmlOutput, DefaultTemplatePageForOneRecord) {
  CurrentSearch().name = "  cars & trucks ";
  AddRow("Bike <b>&</b> helmet", "http://a.craigslist.org/7", true, "<!--RSS-->Fast", "2026-03-06");
  std::string path = FreshPath("page.html");
  ASSERT_TRUE(WriteHtml(path, OutputScope::All, settings));
  std::string page = ReadFile(path);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(page.find("<html>\r\n<head>\r\n<title>Vemtrix Search Results 09:05:03 03-07-2026</title>\r\n"),
            0u);
  EXPECT_NE(page.find(" <h3>Vemtrix cars & trucks Search Results 09:05:03 03-07-2026</h3>\r\n"), std::string::npos);
  const std::string item =
      "<div><a href=\"http://a.craigslist.org/7\">Bike &lt;b&gt;&&lt;/b&gt; helmet</a> &nbsp;\r\n"
      " (<a href=\"javascript:lunchboxOpen('1');\">More Info</a>)\r\n"
      " (<a href=\"javascript:lunchboxClose('1');\">Close</a>) <b>NEW</b>\r\n"
      "</div>\r\n"
      "<div id=\"lunch_1\" class=\"lunchbox\">\r\n"
      " <b>Date:</b> 2026-03-06<br />\r\n"
      " <b>City:</b> Toronto<br />\r\n"
      " <b>Section:</b> bikes<br />\r\n"
      " <hr size=1>\r\n"
      " <!--RSS-->Fast\r\n"
      "<hr size=1></div><br /><br />\r\n"
      "\r\n";
  EXPECT_NE(page.find("<body>\r\n <h3>"), std::string::npos);
  EXPECT_NE(page.find("</h3>\r\n" + item + "\r\n</body>\r\n</html>\r\n"), std::string::npos) << page;
  // Nothing follows the header's last characters.
  EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
  EXPECT_EQ(page, HtmlPageText(OutputScope::All, settings));
}

// Each template is read once: a value holding a macro's marker stays as it
// is, wherever it stands.
TEST_F(HtmlOutput, MacrosAreFilledInOnePass) {
  UseShortTemplate();
  settings.HTMLitem = "<**ITEMLINK**|**ITEMTITLE**|**COUNTER**|**ITEMDATE**|**DESCRIPTION**>";
  CurrentSearch().name = "**TIMESTAMP** **ITEM**";
  AddRow("#**COUNTER**#**ITEMLINK**#", "http://l/**DESCRIPTION**", false, "**ITEM** **ITEMTITLE** **NAME**");
  AddRow("t", "http://l/**ITEMDATE**", false, "d", "2026-01-02");
  EXPECT_EQ(HtmlPageText(OutputScope::All, settings),
            "[**TIMESTAMP** **ITEM**]"
            "<http://l/**DESCRIPTION**|#**COUNTER**#**ITEMLINK**#|1|2026-03-01|**ITEM** **ITEMTITLE** **NAME**>"
            "<http://l/**ITEMDATE**|t|2|2026-01-02|d>"
            "(end)");
}

// A page that fits Windows-1252 is written in it as before; one holding any
// other character in UTF-8 after a byte-order mark, saying so just after its
// <head> tag (a template's own <header> before it is no head).
TEST(HtmlFile, WindowsTextAsBeforeOtherTextInUtf8DeclaredAfterTheHead) {
  EXPECT_EQ(HtmlFileBytes("<HEAD><title>Caf\xC3\xA9</title></HEAD>"), "<HEAD><title>Caf\xE9</title></HEAD>");
  EXPECT_EQ(HtmlFileBytes("<html><header>x</header><head lang=\"fr\"><title>\xE4\xBA\x8C</title></head>"),
            "\xEF\xBB\xBF<html><header>x</header><head lang=\"fr\"><meta charset=\"utf-8\"><title>\xE4\xBA\x8C</title></head>");
  // Without a head the byte-order mark alone says it.
  EXPECT_EQ(HtmlFileBytes("<p>\xE4\xBA\x8C</p>"), "\xEF\xBB\xBF<p>\xE4\xBA\x8C</p>");
}

TEST_F(HtmlOutput, ScopesKeepStoreCountersAndDropExpiredRows) {
  UseShortTemplate();
  for (int i = 1; i <= 6; ++i) {
    AddRow("t" + std::to_string(i), "http://a.craigslist.org/" + std::to_string(i), i == 2 || i == 5 || i == 6, "",
           i == 6 ? "0000-00-00" : "2026-03-01");
  }
  AddRow("gone too", "http://a.craigslist.org/7", false, "red", "0000-00-00");
  EXPECT_EQ(HtmlPageText(OutputScope::NewOnly, settings), "[cars]2|NEW|t2|;5|NEW|t5|;(end)");
  SelectRowsForOutput({3, 6, 7});
  EXPECT_EQ(HtmlPageText(OutputScope::Selected, settings), "[cars]3||t3|;(end)");
  EXPECT_EQ(HtmlPageText({OutputScope::QuickFilter, "t -t4"}, settings),
            "[cars]1||t1|;2|NEW|t2|;3||t3|;5|NEW|t5|;(end)");
  EXPECT_EQ(HtmlPageText(OutputScope::All, settings).find("gone"), std::string::npos);
}

// What a hostile site puts in an ad stays text in the page: no markup from
// its title, date, city or section, no link that is not a web address (the
// link macro is then empty), no quote that ends the href; of the full text
// only the formatting renders.
TEST_F(HtmlOutput, AHostileAdRunsNothingInThePage) {
  SearchResult row{"2026-03-01<b>", "<img src=x onerror=alert(1)>", "<i>Toronto</i>", "bikes>", "javascript:alert(1)",
                   "<!--RSS--><a href=\"javascript:alert(2)\" onclick=\"alert(3)\">fast</a>", ""};
  ASSERT_TRUE(Results().AppendLoaded(row));
  AddRow("file link", "file:///C:/marker.bat");
  AddRow("quote in link", "http://a.craigslist.org/1\"onmouseover='alert(4)'");
  AddRow("web link", "HTTPS://a.craigslist.org/2?x=1&amp;y=2");
  CurrentSearch().name = "<script>alert(5)</script>";
  const std::string page = HtmlPageText(OutputScope::All, settings);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.find("<title>Vemtrix Search Results 09:05:03 03-07-2026</title>"), std::string::npos);
  EXPECT_NE(page.find(" <h3>Vemtrix &lt;script&gt;alert(5)&lt;/script&gt; Search Results"), std::string::npos);
  EXPECT_NE(page.find("<div><a href=\"\">&lt;img src=x onerror=alert(1)&gt;</a>"), std::string::npos) << page;
  EXPECT_NE(page.find(" <b>Date:</b> 2026-03-01&lt;b&gt;<br />\r\n"
                      " <b>City:</b> &lt;i&gt;Toronto&lt;/i&gt;<br />\r\n"
                      " <b>Section:</b> bikes&gt;<br />\r\n"
                      " <hr size=1>\r\n"
                      " <!--RSS-->&lt;a href=\"javascript:alert(2)\" onclick=\"alert(3)\">fast</a>\r\n"),
            std::string::npos);
  EXPECT_NE(page.find("<div><a href=\"\">file link</a>"), std::string::npos);
  EXPECT_NE(page.find("<div><a href=\"http://a.craigslist.org/1&quot;onmouseover=&#39;alert(4)&#39;\">"
                      "quote in link</a>"),
            std::string::npos);
  EXPECT_NE(page.find("<div><a href=\"HTTPS://a.craigslist.org/2?x=1&amp;y=2\">web link</a>"), std::string::npos);

  // A template that puts texts inside tags, quoted or not: they stay values.
  Results().Clear();
  AddRow("a\" onerror=alert(6) x='", "http://a.craigslist.org/1", false, "<b onclick=\"alert(7)\">bold</b>");
  settings.HTMLheader = "<title>**NAME**</title><h1 title='**NAME**'>**NAME**</h1>**ITEM**";
  settings.HTMLitem = "<img alt=**ITEMTITLE** title=\"**DESCRIPTION**\" src=\"**ITEMLINK**\"><!-- **ITEMCITY** -->"
                      "**DESCRIPTION**";
  EXPECT_EQ(HtmlPageText(OutputScope::All, settings),
            "<title>&lt;script&gt;alert(5)&lt;/script&gt;</title>"
            "<h1 title='&lt;script&gt;alert(5)&lt;/script&gt;'>&lt;script&gt;alert(5)&lt;/script&gt;</h1>"
            "<img alt=a&quot;&#32;onerror&#61;alert(6)&#32;x&#61;&#39; "
            "title=\"&lt;b&#32;onclick&#61;&quot;alert(7)&quot;&gt;bold&lt;/b&gt;\" src=\"http://a.craigslist.org/1\">"
            "<!-- Toronto --><b>bold</b>");
}

// An ad's text keeps its formatting and its web links and pictures; every
// other tag, and whatever a browser would read inside one, is text.
TEST(AdTextAsHtml, KeepsOnlyFormattingLinksAndPictures) {
  const std::pair<std::string, std::string> cases[] = {
      // Allowed tags as the sites send them stay byte for byte.
      {"<!--RSS-->One<br>two <B>bold</B><br />\r\n<p>x</p><hr><ul><li>a</li></ul><ol><li>b</ol> &amp; &lt;i&gt;",
       "<!--RSS-->One<br>two <B>bold</B><br />\r\n<p>x</p><hr><ul><li>a</li></ul><ol><li>b</ol> &amp; &lt;i&gt;"},
      {"<p class=\"x\" onclick=\"alert(1)\">p</p><em STYLE=x>e</em><strong/x>", "<p>p</p><em>e</em><strong>"},
      // Links and pictures are written anew from their web address alone.
      {"<a href=\"http://h.ca/x?a=1&amp;b=2\" onclick=\"x\" target=_top>go</a>", "<a href=\"http://h.ca/x?a=1&amp;b=2\">go</a>"},
      {"<A HREF='https://h.ca/\"x<' href=\"http://other.ca/\">", "<a href=\"https://h.ca/&quot;x&lt;\">"},
      {"<a href=\" &#104;ttp://h.ca/?a=1&b=2 \">", "<a href=\"http://h.ca/?a=1&amp;b=2\">"},
      {"<img src=http://h.ca/i.jpg alt=\"a > b\" onerror=alert(1) />", "<img src=\"http://h.ca/i.jpg\">"},
      // Any other scheme, however written, and any other tag: text.
      {"<a href=\"jav&#x09;ascript:alert(1)\">x</a>", "&lt;a href=\"jav&#x09;ascript:alert(1)\">x</a>"},
      {"<a href=\"&#106;avascript:alert(1)\">", "&lt;a href=\"&#106;avascript:alert(1)\">"},
      {"<a href=\"mailto:a@b.ca\">mail</a>", "&lt;a href=\"mailto:a@b.ca\">mail</a>"},
      {"<a name=top>", "&lt;a name=top>"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)>"},
      {"<script>alert(1)</script>", "&lt;script>alert(1)&lt;/script>"},
      {"<div class=\"adPost\"><h1 id=t>T</h1><span>s</span></div>", "<div><h1>T</h1><span>s</span></div>"},
      {"<form title=\"<b>\"><iframe srcdoc=\"<script>alert(1)</script>\">",
       "&lt;form title=\"&lt;b>\">&lt;iframe srcdoc=\"&lt;script>alert(1)&lt;/script>\">"},
      {"<meta http-equiv=refresh content=\"0;url=http://h.ca/\"></body>",
       "&lt;meta http-equiv=refresh content=\"0;url=http://h.ca/\">&lt;/body>"},
      // Comments only when a browser ends them at their "-->".
      {"<!-- kept --><!---->", "<!-- kept --><!---->"},
      {"<!--><img src=x onerror=alert(1)>-->", "&lt;!-->&lt;img src=x onerror=alert(1)>-->"},
      {"<!--- a --!><b>", "&lt;!--- a --!><b>"},
      {"<!-- never closed <b>", "&lt;!-- never closed <b>"},
      // Text that is no tag, and a tag the text ends inside.
      {"a < b > c <3 </ x", "a &lt; b > c &lt;3 &lt;/ x"},
      {"<b>ok</b> <a title=\"x <b>never", "<b>ok</b> &lt;a title=\"x &lt;b>never"},
  };
  for (const auto& [text, html] : cases) {
    EXPECT_EQ(AdTextAsHtml(text), html) << text;
    // What it writes it keeps: every "<" left is one it allows.
    EXPECT_EQ(AdTextAsHtml(html), html) << text;
  }
}

TEST_F(HtmlOutput, TimestampHasTwoDigitFields) {
  EXPECT_EQ(HtmlTimestamp({2026, 3, 7, 9, 5, 3, 0}), "09:05:03 03-07-2026");
  EXPECT_EQ(HtmlTimestamp({2025, 12, 31, 23, 59, 58, 999}), "23:59:58 12-31-2025");
}

TEST_F(HtmlOutput, UnwritableFileIsReportedAndNotOpened) {
  AddRow("t", "http://a.craigslist.org/1");
  std::string path = folder + "no-such-folder" + platform::PathSeparator() + "page.html";
  EXPECT_FALSE(WriteHtml(path, OutputScope::All, settings));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Error");
  EXPECT_NE(ui.Messages()[0].text.find(path), std::string::npos);

  ui.AnswerNextFileDialogWith(path);
  EXPECT_FALSE(ViewHtmlCommand({}, settings));
  EXPECT_TRUE(ui.Opened().empty());
}

TEST_F(HtmlCommand, NoRecordsIsReported) {
  EXPECT_FALSE(ViewHtmlCommand({}, settings));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Aborted");
  EXPECT_EQ(ui.Messages()[0].icon, MessageIcon::Error);
  EXPECT_EQ(ui.Messages()[0].text,
            "There are no records to view. I can not count your chickens before they've hatched.");
  EXPECT_TRUE(ui.Dialogs().empty());
}

TEST_F(HtmlCommand, ScopeQuestionDialogAndBrowser) {
  UseShortTemplate();
  AddRow("old", "http://a.craigslist.org/1");
  AddRow("new", "http://a.craigslist.org/2", true);
  AddRow("newer", "http://a.craigslist.org/3", true);
  std::string path = FreshPath("cars.html");
  ui.AnswerQuestionsWith(MessageAnswer::Yes);
  ui.AnswerNextFileDialogWith(" " + path + "  ");
  ASSERT_TRUE(ViewHtmlCommand({}, settings));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "Select Scope");
  EXPECT_EQ(ui.Messages()[0].text,
            "Would you like to view only the 2 new records? (If not, everything will be included in the file).");
  EXPECT_EQ(ReadFile(path), "[cars]2|NEW|new|;3|NEW|newer|;(end)");
  EXPECT_EQ(ui.Opened(), std::vector<std::string>{path});
  FileDialogRequest dialog = ui.Dialogs().at(0);
  EXPECT_EQ(dialog.title, "Please select an HTML file");
  EXPECT_EQ(dialog.filterName, "All HTML files (*.html)");
  EXPECT_EQ(dialog.pattern, "*.html");
  EXPECT_EQ(dialog.proposedName, "cars.html");
  EXPECT_EQ(dialog.defaultExtension, "html");

  // Cancel at the question or at the dialog: silent, nothing written or opened.
  ui.AnswerQuestionsWith(MessageAnswer::Cancel);
  EXPECT_FALSE(ViewHtmlCommand({}, settings));
  EXPECT_EQ(ui.Dialogs().size(), 1u);
  ui.AnswerQuestionsWith(MessageAnswer::No);
  EXPECT_FALSE(ViewHtmlCommand({}, settings));
  EXPECT_EQ(ui.Messages().size(), 3u);  // the two questions only
  EXPECT_EQ(ui.Opened().size(), 1u);

  // Several selected rows: no question.
  ui.AnswerNextFileDialogWith(path);
  ASSERT_TRUE(ViewHtmlCommand({1, 3}, settings));
  EXPECT_EQ(ReadFile(path), "[cars]1||old|;3|NEW|newer|;(end)");
  EXPECT_EQ(ui.Messages().size(), 3u);
}

// With no program for .html files the page is still written, and a box says
// where it is.
TEST_F(HtmlCommand, APageTheSystemCannotOpenIsNamedInABox) {
  AddRow("old", "http://a.craigslist.org/1");
  const std::string path = FreshPath("unopened.html");
  ui.SetOpenFails(true);
  ui.AnswerNextFileDialogWith(path);
  ASSERT_TRUE(ViewHtmlCommand({}, settings));
  EXPECT_FALSE(ReadFile(path).empty());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].icon, MessageIcon::Warning);
  EXPECT_EQ(ui.Messages()[0].text, PageNotOpenedText(path));
  EXPECT_NE(ui.Messages()[0].text.find("\"" + path + "\""), std::string::npos);
}

TEST_F(HtmlCommand, OnlyOldRecordsNeedNoQuestion) {
  UseShortTemplate();
  AddRow("old", "http://a.craigslist.org/1");
  std::string path = FreshPath("old.html");
  ui.AnswerNextFileDialogWith(path);
  ASSERT_TRUE(ViewHtmlCommand({}, settings));
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(ReadFile(path), "[cars]1||old|;(end)");
}

// A refill that a newer keystroke overtook stops early.
TEST_F(HtmlCommand, AnOvertakenQuickFilterRefillStopsEarly) {
  for (int i = 1; i <= 2000; ++i) AddRow("bike " + std::to_string(i), "http://a.craigslist.org/" + std::to_string(i));
  int asked = 0;
  std::vector<QuickFilterListRow> early = RefillQuickFilterList("bike", [&] { return ++asked > 1; });
  EXPECT_EQ(asked, 1);
  EXPECT_LT(early.size(), 1100u);
  EXPECT_EQ(RefillQuickFilterList("bike", [] { return true; }).size(), 2000u);
}

TEST_F(HtmlCommand, QuickFilterListButtonAndDoubleClick) {
  AddRow("Red bike", "http://a.craigslist.org/1", false, "fast");
  AddRow("blue bike", "http://a.craigslist.org/2", false, "red stripes");
  AddRow("red car", "http://a.craigslist.org/3", false, "");
  std::vector<QuickFilterListRow> rows = RefillQuickFilterList("red -car");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "Red bike");
  EXPECT_EQ(rows[0].row, 1);
  EXPECT_EQ(rows[1].title, "blue bike");
  EXPECT_EQ(rows[1].row, 2);
  EXPECT_EQ(RefillQuickFilterList("").size(), 3u);

  UseShortTemplate();
  std::string path = FreshPath("filter.html");
  ui.AnswerNextFileDialogWith(path);
  ASSERT_TRUE(QuickFilterHtmlCommand("CAR", settings));
  EXPECT_EQ(ReadFile(path), "[cars]3||red car|;(end)");
  EXPECT_EQ(ui.Opened(), std::vector<std::string>{path});

  // Double-click: straight to the browser, or after a Yes to "View it?".
  EXPECT_TRUE(OpenResultInBrowser(2, settings.ConfirmSpawn != 0));
  settings.ConfirmSpawn = 1;
  ui.AnswerQuestionsWith(MessageAnswer::No);
  EXPECT_FALSE(OpenResultInBrowser(3, settings.ConfirmSpawn != 0));
  ui.AnswerQuestionsWith(MessageAnswer::Yes);
  EXPECT_TRUE(OpenResultInBrowser(3, settings.ConfirmSpawn != 0));
  EXPECT_EQ(ui.Opened(),
            (std::vector<std::string>{path, "http://a.craigslist.org/2", "http://a.craigslist.org/3"}));
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[0].caption, "View it?");
  EXPECT_EQ(ui.Messages()[0].text, "View this Toronto ad in your browser?\r\n\r\nred car");
  EXPECT_FALSE(OpenResultInBrowser(99, settings.ConfirmSpawn != 0));

  // A row from a shared file whose link is no web address is never handed
  // to the shell: a warning says so, and no question comes before it.
  AddRow("marker", "file:///C:/marker.bat", false, "");
  AddRow("spaced", "http://a.craigslist.org/x y", false, "");
  for (std::int32_t row : {4, 5}) {
    EXPECT_FALSE(OpenResultInBrowser(row, settings.ConfirmSpawn != 0));
    EXPECT_EQ(ui.Messages().back().caption, "Warning");
    EXPECT_EQ(ui.Messages().back().text, "This ad's link is not a web address, so it was not opened.");
  }
  EXPECT_EQ(ui.Messages().size(), 4u);
  EXPECT_EQ(ui.Opened().size(), 3u);
}
