/*
 * Checks the plain string helpers used to pick text out of fetched pages, and the web address
 * parser. Most helpers return an empty string or zero when a marker, number or part is missing
 * rather than failing, and these cases pin down those edges. The WebAddress test checks that only
 * http and https links with a plain host and a valid port parse. It also checks the printed forms
 * built from a parsed address.
 */
#include "core/text.h"
#include "core/web_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vemtrix {
namespace {

// The end marker is only searched for after the start; with no end, the rest of the text is
// returned.
TEST(TextBetween, TakesFirstStartAndNextEndAfterIt) {
  EXPECT_EQ(TextBetween("a<b>x</b><b>y</b>", "<b>", "</b>"), "x");
  // An end marker before the start marker does not count.
  EXPECT_EQ(TextBetween("</b> <b>x</b>", "<b>", "</b>"), "x");
  EXPECT_EQ(TextBetween("no marker here", "<b>", "</b>"), "");
  EXPECT_EQ(TextBetween("<b>open to the end", "<b>", "</b>"), "open to the end");
  EXPECT_EQ(TextBetween("<b></b>", "<b>", "</b>"), "");
  // Markers are case-sensitive.
  EXPECT_EQ(TextBetween("<B>x</B>", "<b>", "</b>"), "");
}

TEST(TextScan, CutsAndCounts) {
  // CutAfter drops everything through the marker, while CutFrom keeps the marker; both return
  // empty when it is absent.
  EXPECT_EQ(CutAfter("head<li>item", "<li>"), "item");
  EXPECT_EQ(CutAfter("head", "<li>"), "");
  EXPECT_EQ(CutFrom("head<li>item", "<li>"), "<li>item");
  EXPECT_EQ(CutFrom("head", "<li>"), "");
  // CutAt keeps what follows the first n characters: 4 of abcdef leaves ef, and a count at or past
  // the end leaves nothing.
  EXPECT_EQ(CutAt("abcdef", 4), "ef");
  EXPECT_EQ(CutAt("abcdef", 6), "");
  EXPECT_EQ(CutAt("abcdef", 60), "");

  EXPECT_EQ(CountOccurrences("<title>a<title>b<title>", "<title>"), 3u);
  // After a match the search resumes past it, so aaaa holds two aa, not three. An empty pattern
  // counts as no match.
  EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2u);  // non-overlapping
  EXPECT_EQ(CountOccurrences("<dc:title>x", "<title>"), 0u);
  EXPECT_EQ(CountOccurrences("abc", ""), 0u);
  EXPECT_TRUE(Contains("photo.jpeg", ".jpeg"));
  EXPECT_FALSE(Contains("photo.jpeg", ".jpg"));
}

TEST(MonthNumber, ReadsTheFirstThreeLettersInAnyCase) {
  // Only the first three letters decide, in any case. A leading space, fewer than three letters or
  // no month gives 0.
  EXPECT_EQ(MonthNumber("Jan"), 1);
  EXPECT_EQ(MonthNumber("FEBRUARY"), 2);
  EXPECT_EQ(MonthNumber("may"), 5);
  EXPECT_EQ(MonthNumber("Sept."), 9);
  EXPECT_EQ(MonthNumber("Oct."), 10);
  EXPECT_EQ(MonthNumber("dec"), 12);
  EXPECT_EQ(MonthNumber("De"), 0);
  EXPECT_EQ(MonthNumber(""), 0);
  EXPECT_EQ(MonthNumber(" Jan"), 0);
  EXPECT_EQ(MonthNumber("Fri."), 0);
}

TEST(CollapseWhitespace, TurnsControlsIntoSpacesAndCollapsesRuns) {
  EXPECT_EQ(CollapseWhitespace("a\r\n\tb"), "a b");
  // The length is given so the NUL stays in the string; NUL and form feed count as whitespace too.
  EXPECT_EQ(CollapseWhitespace(std::string("a\0\fb", 4)), "a b");
  EXPECT_EQ(CollapseWhitespace("a     b  c"), "a b c");
  // A single leading or trailing space stays.
  EXPECT_EQ(CollapseWhitespace("\n\n word \r\n"), " word ");
  EXPECT_EQ(CollapseWhitespace(""), "");
}

TEST(LeadingNumber, ReadsSignDigitsAndFractionRounded) {
  // Skips leading whitespace, then reads an optional sign, digits and a fraction rounded to the
  // nearest whole number. Anything else at the start gives 0.
  EXPECT_EQ(LeadingNumber("31"), 31);
  EXPECT_EQ(LeadingNumber("5 of 5"), 5);
  EXPECT_EQ(LeadingNumber("  12abc"), 12);
  EXPECT_EQ(LeadingNumber("\n7"), 7);
  EXPECT_EQ(LeadingNumber("+8"), 8);
  EXPECT_EQ(LeadingNumber("-3"), -3);
  EXPECT_EQ(LeadingNumber("2.4"), 2);
  EXPECT_EQ(LeadingNumber("2.6x"), 3);
  EXPECT_EQ(LeadingNumber("-2.6"), -3);
  EXPECT_EQ(LeadingNumber("03,"), 3);
  EXPECT_EQ(LeadingNumber("abc"), 0);
  EXPECT_EQ(LeadingNumber("-"), 0);
  EXPECT_EQ(LeadingNumber("."), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("$5"), 0);
  // Too many digits stop at the int64 limits instead of wrapping.
  EXPECT_EQ(LeadingNumber("99999999999999999999999999"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(LeadingNumber("-99999999999999999999999999"), std::numeric_limits<std::int64_t>::min());
}

TEST(TextScan, LowerReplaceTrimSplit) {
  EXPECT_EQ(ToLower("Sofa \"RED\" 2"), "sofa \"red\" 2");
  EXPECT_EQ(ToLower("\xC9t\xC9"), "\xC9t\xC9");  // only ASCII letters change

  EXPECT_EQ(ReplaceAll("Fish &amp; chips &amp; peas", "&amp;", "&"), "Fish & chips & peas");
  // Replacements are not scanned again.
  EXPECT_EQ(ReplaceAll("a", "a", "aa"), "aa");
  // The scan resumes past each replacement: four spaces hold two pairs, each becomes one space,
  // leaving two.
  EXPECT_EQ(ReplaceAll("a    b", "  ", " "), "a  b");
  // An empty pattern replaces nothing.
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");

  EXPECT_EQ(Trim("  a b  "), "a b");
  // Trim removes spaces only; tab and newline stay.
  EXPECT_EQ(Trim("\ta\n"), "\ta\n");
  EXPECT_EQ(Trim("   "), "");

  // SplitPart counts parts from 1. Two separators in a row make an empty part of their own, and
  // part 0 or a part beyond the last gives empty.
  EXPECT_EQ(SplitPart("4378\\4424\\ElectronicsForSale", '\\', 1), "4378");
  EXPECT_EQ(SplitPart("4378\\4424\\ElectronicsForSale", '\\', 3), "ElectronicsForSale");
  EXPECT_EQ(SplitPart("4378\\4424", '\\', 3), "");
  EXPECT_EQ(SplitPart("a\\\\c", '\\', 2), "");
  EXPECT_EQ(SplitPart("a\\\\c", '\\', 3), "c");
  EXPECT_EQ(SplitPart("abc", '\\', 1), "abc");
  EXPECT_EQ(SplitPart("abc", '\\', 0), "");
}

}  // namespace
}  // namespace vemtrix

namespace vemtrix {

// Links from pages are read by one parser: only http and https links with a
// plain host are web addresses, and nothing holding a control character or
// a space gets through to a request or the shell.
TEST(WebAddress, ReadsOnlyPlainWebLinks) {
  WebAddress address;
  // The scheme's case is ignored while the host's case is kept; the port and the path with its
  // query are split out.
  ASSERT_TRUE(ParseWebLink("HTTPS://Seattle.craigslist.org:8443/fuo/1.html?x=1", address));
  EXPECT_TRUE(address.secure);
  EXPECT_EQ(address.host, "Seattle.craigslist.org");
  EXPECT_EQ(address.port, 8443);
  EXPECT_EQ(address.path, "/fuo/1.html?x=1");
  EXPECT_EQ(WebLinkText(address), "https://Seattle.craigslist.org:8443/fuo/1.html?x=1");
  EXPECT_EQ(HostText(address), "https://Seattle.craigslist.org:8443");
  // A link as a person reads it: letters beyond ASCII as typed; other escapes,
  // broken UTF-8, control characters and direction marks stay escaped.
  EXPECT_EQ(ReadableLinkText(SecurePage("www.kijiji.ca", "/b-bikes/v%C3%A9lo+rouge%2C%20%E6%97%A5/k0l1")),
            "https://www.kijiji.ca/b-bikes/v\u00E9lo+rouge%2C%20\u65E5/k0l1");
  EXPECT_EQ(ReadableLinkText(PlainPage("a.craigslist.org", "/search/bik?query=v%E9lo%C3%A9%C2%85x%e2%80%ae%C3")),
            "http://a.craigslist.org/search/bik?query=v%E9lo%C3%A9%C2%85x%e2%80%ae%C3");
  ASSERT_TRUE(ParseWebLink("http://toronto.kijiji.ca", address));
  // With no port written, PortOf gives 80 for http, and the path stays empty.
  EXPECT_EQ(PortOf(address), 80);
  EXPECT_EQ(address.path, "");

  // Each is refused: other schemes, a missing host, a control character or a space, a port of 0,
  // out of range or empty, a user part, and a share path.
  for (const char* bad : {"file:///C:/marker.bat", "javascript:alert(1)", "http://", "http:///x", "ftp://a.b/",
                          "http://a.b/x\r\nPOST /y", "http://a.b/x y", "http://a.b/\tx", "http://a.b:0/",
                          "http://a.b:99999/", "http://user@a.b/", "\\\\server\\share", "http://a.b:/"}) {
    EXPECT_FALSE(IsWebLink(bad)) << bad;
  }
  // ParseHostText takes a full link or a bare host, keeps the path, and refuses a line break.
  ASSERT_TRUE(ParseHostText("http://quebec.kijiji.ca/ville-de-quebec", address));
  EXPECT_EQ(HostText(address), "quebec.kijiji.ca");
  EXPECT_EQ(address.path, "/ville-de-quebec");
  ASSERT_TRUE(ParseHostText("sfbay.craigslist.org", address));
  EXPECT_FALSE(address.secure);
  EXPECT_FALSE(ParseHostText("a.b\r\nX: y", address));
}

}  // namespace vemtrix
