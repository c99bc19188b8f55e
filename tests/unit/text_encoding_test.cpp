// Pages read by their charset into the program's UTF-8, files written in
// Windows-1252 or UTF-8 with a byte-order mark, and letters compared without
// regard to case (the quick filter; the column sort in result_sort_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_encoding.h"
#include "harvest/http_get.h"
#include "output/record_scope.h"
#include "support/quick_filter.h"

namespace vemtrix {
namespace {

using testing::QuickFilterMatches;

struct PageCase {
  const char* what;
  std::string response;  // status line and head included, or a page alone
  PageCharset undeclared;
  std::string text;      // what the page's body reads as, in UTF-8
};

std::string Answer(const std::string& contentType, const std::string& body) {
  return "HTTP/1.1 200 OK\r\n" + (contentType.empty() ? "" : "Content-Type: " + contentType + "\r\n") +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(PageCharsets, EachPageReadsAsItsDeclarationSays) {
  const std::string latin1 = "<p>Caf\xE9 \x96 Montr\xE9" "al</p>";
  const std::string utf8 = "<p>Caf\xC3\xA9 \xE2\x80\x93 Montr\xC3\xA9" "al</p>";
  const std::string chinese = "<p>\xE4\xBA\x8C\xE6\x89\x8B \xF0\x9F\x9A\xB2</p>";
  const std::vector<PageCase> cases = {
      {"header, Latin-1 label", Answer("text/html; charset=iso-8859-1", latin1), PageCharset::Utf8, utf8},
      {"header, UTF-8 in quotes and capitals", Answer("text/html; Charset=\"UTF-8\"", utf8),
       PageCharset::Windows1252, utf8},
      {"header outweighs the page's meta",
       Answer("text/html;charset=windows-1252", "<meta charset=\"utf-8\">" + latin1), PageCharset::Utf8,
       "<meta charset=\"utf-8\">" + utf8},
      {"meta charset", Answer("text/html", "<html><head><meta charSet=\"utf-8\"/></head>" + utf8),
       PageCharset::Windows1252, "<html><head><meta charSet=\"utf-8\"/></head>" + utf8},
      {"meta http-equiv",
       Answer("", "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\"></head>" +
                      latin1),
       PageCharset::Utf8,
       "<head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\"></head>" + utf8},
      {"XML declaration", Answer("application/rss+xml", "<?xml version=\"1.0\" encoding='utf-8'?><rss>" + chinese),
       PageCharset::Windows1252, "<?xml version=\"1.0\" encoding='utf-8'?><rss>" + chinese},
      {"Latin-9 has the euro where Latin-1 has the currency sign", Answer("text/plain; charset=iso-8859-15", "5 \xA4"),
       PageCharset::Utf8, "5 \xE2\x82\xAC"},
      {"a label the program cannot read is none", Answer("text/html; charset=x-unknown", latin1),
       PageCharset::Windows1252, utf8},
      {"a charset named in the body's text is no declaration",
       Answer("text/html", "<body><p>charset=utf-8</p>" + latin1), PageCharset::Windows1252,
       "<body><p>charset=utf-8</p>" + utf8},
      {"none: a layout of 2009", Answer("text/html", latin1), PageCharset::Windows1252, utf8},
      {"none, but valid UTF-8: read as UTF-8 at a layout of 2009 too", Answer("text/html", utf8 + chinese),
       PageCharset::Windows1252, utf8 + chinese},
      {"a page without a head, valid UTF-8", chinese, PageCharset::Windows1252, chinese},
      {"none: a layout of today", Answer("text/html", utf8), PageCharset::Utf8, utf8},
      {"a byte-order mark outweighs every label", Answer("text/html; charset=iso-8859-1", "\xEF\xBB\xBF" + utf8),
       PageCharset::Windows1252, utf8},
      {"a page without a head (read from a file)", "<meta charset=\"iso-8859-1\">" + latin1, PageCharset::Utf8,
       "<meta charset=\"iso-8859-1\">" + utf8},
      // Bytes that are no UTF-8 each become U+FFFD; the text around them stays whole.
      {"stray trail byte, cut sequence, overlong form, surrogate",
       Answer("text/html; charset=utf-8", "a\x80" "b\xC3" "c\xC0\xAF" "d\xED\xA0\x80" "e\xF0\x9F\x9A" "\xE9"),
       PageCharset::Utf8,
       "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD" "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "e\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a page cut inside its last character", Answer("", "Montr\xC3"), PageCharset::Utf8, "Montr\xEF\xBF\xBD"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string read = ResponseInUtf8(c.response, c.undeclared);
    const std::size_t body = c.response.find("\r\n\r\n");
    if (body == std::string::npos) {
      EXPECT_EQ(read, c.text);
    } else {
      EXPECT_EQ(read.substr(0, body + 4), c.response.substr(0, body + 4)) << "the head stays as it came";
      EXPECT_EQ(read.substr(body + 4), c.text);
    }
    EXPECT_TRUE(IsValidUtf8(read));
  }
}

TEST(PageCharsets, EveryByteOfWindows1252ComesBackUnchanged) {
  std::string all;
  for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string text = Windows1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_TRUE(FitsWindows1252(text));
  EXPECT_EQ(FileBytesFor(text), all);
  EXPECT_EQ(Windows1252ToUtf8("\x80\x93\x94"), "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D");
}

TEST(TextFiles, WindowsTextAsBeforeOtherTextInUtf8WithAByteOrderMark) {
  // Text that fits Windows-1252 is written as it always was.
  EXPECT_EQ(FileBytesFor("plain"), "plain");
  EXPECT_EQ(FileBytesFor("Caf\xC3\xA9 \xE2\x82\xAC" "5"), "Caf\xE9 \x80" "5");
  // Any other character: UTF-8 after a byte-order mark.
  const std::string chinese = "Caf\xC3\xA9 \xE4\xBA\x8C\xE6\x89\x8B";
  EXPECT_EQ(FileBytesFor(chinese), "\xEF\xBB\xBF" + chinese);
  // Read back: with the mark as UTF-8; without it as UTF-8 when the bytes
  // are valid UTF-8 (today's editors save so), else as Windows-1252.
  EXPECT_EQ(TextOfFileBytes(FileBytesFor(chinese)), chinese);
  EXPECT_EQ(TextOfFileBytes("Caf\xE9 \x80" "5"), "Caf\xC3\xA9 \xE2\x82\xAC" "5");
  EXPECT_EQ(TextOfFileBytes("\xEF\xBB\xBF" "bad \xFF"), "bad \xEF\xBF\xBD");
  EXPECT_EQ(TextOfFileBytes("Qu\xC3\xA9" "bec\r\n" + chinese), "Qu\xC3\xA9" "bec\r\n" + chinese);
  EXPECT_EQ(TextOfFileBytes("Qu\xC3\xA9" "bec \xE9"), "Qu\xC3\x83\xC2\xA9" "bec \xC3\xA9");  // not UTF-8 as a whole
  // Text whose Windows-1252 bytes would read back as other text (begin
  // like the mark; a line of them valid UTF-8) is written in UTF-8.
  for (const std::string& text : {std::string("\xC3\xAF\xC2\xBB\xC2\xBF" "x"), std::string("Caf\xC3\xA9\r\n\xC3\x83\xC2\xA9"),
                                 std::string("\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xA9")}) {
    EXPECT_TRUE(NeedsUtf8File(text));
    EXPECT_EQ(TextOfFileBytes(FileBytesFor(text)), text);
  }
  EXPECT_FALSE(NeedsUtf8File("Caf\xC3\xA9\r\nna\xC3\xAF" "ve"));
}

TEST(TextFiles, WideTextOfTheSystemCallsAndBack) {
  const std::string text = "Montr\xC3\xA9" "al \xE4\xBA\x8C \xF0\x9F\x9A\xB2";
  const std::wstring wide = Utf8ToWide(text);
  EXPECT_EQ(wide.substr(0, 10), L"Montr\u00e9al \u4e8c");
  EXPECT_EQ(wide.size(), sizeof(wchar_t) == 2 ? 13u : 12u);  // the emoji is a surrogate pair in UTF-16
  EXPECT_EQ(WideToUtf8(wide), text);
  EXPECT_EQ(Utf8ToWide("a\xFF"), L"a\ufffd");
}

TEST(LetterCase, AccentedCapitalsFoldAsAsciiOnesDo) {
  EXPECT_EQ(FoldCase("MONTR\xC3\x89" "AL \xC3\x80 \xC5\x92UVRE \xC5\xB8 \xD0\x9C\xD0\x98\xD0\xA0 ABC"),
            "montr\xC3\xA9" "al \xC3\xA0 \xC5\x93uvre \xC3\xBF \xD0\xBC\xD0\xB8\xD1\x80 abc");
  // Characters without case, and bytes that are no UTF-8, stay as they are.
  EXPECT_EQ(FoldCase("\xC3\x97 \xE4\xBA\x8C \xFF"), "\xC3\x97 \xE4\xBA\x8C \xFF");
  EXPECT_TRUE(QuickFilterMatches("Clean caf\xC3\xA9 chairs, Montr\xC3\xA9" "al", "MONTR\xC3\x89" "AL CAF\xC3\x89"));
  EXPECT_FALSE(QuickFilterMatches("Montr\xC3\xA9" "al", "-montr\xC3\x89" "al"));
}

}  // namespace
}  // namespace vemtrix
