// The alert message and the request each kind of address takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "commands/run_summary.h"
#include "core/json_reader.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/alerts.h"
#include "harvest/mail.h"
#include "platform/platform.h"

using namespace vemtrix;

namespace {

// Builds news for the search "weekly bikes" with ads numbered from 1, where ad n is titled "Bike
// n", priced n followed by "00", placed in Seattle and linked to bik/n.html. For example,
// NewsWith(2) gives "Bike 1", "100" and "Bike 2", "200".
AlertNews NewsWith(std::size_t ads) {
  AlertNews news;
  news.searchName = "weekly bikes";
  for (std::size_t i = 1; i <= ads; ++i) {
    const std::string n = std::to_string(i);
    news.ads.push_back({"Bike " + n, n + "00", "Seattle", "http://seattle.craigslist.org/bik/" + n + ".html"});
  }
  // The header's "N new" comes from added, not from the list's length. Tests overwrite it (as with
  // 25 below) to show a count larger than the ads handed over.
  news.added = static_cast<std::int32_t>(ads);
  return news;
}

}  // namespace

TEST(AlertMessage, NamesTheSearchCountsAndListsTenAdsAtMost) {
  AlertNews news = NewsWith(2);
  // This ad's place is empty, and the expected text shows its price line as just "450 (was 500)",
  // with no ", " and place after it.
  news.ads.push_back({"Caf\xC3\xA9 table \xE2\x80\x93 \xE4\xBA\x8C\xE6\x89\x8B \xF0\x9F\x9A\xB2 \xFF", "450 (was 500)", "",
                      "http://seattle.craigslist.org/fuo/9.html"});
  // With cheaper set, the header gains ", 1 cheaper". With it left at zero, as in the twelve-ad
  // case, the header ends at "12 new".
  news.cheaper = 1;
  EXPECT_EQ(AlertMessage(news),
            "Vemtrix: \"weekly bikes\": 2 new, 1 cheaper\n\n"
            "Bike 1\n100, Seattle\nhttp://seattle.craigslist.org/bik/1.html\n\n"
            "Bike 2\n200, Seattle\nhttp://seattle.craigslist.org/bik/2.html\n\n"
            // Text in any language goes out whole; a byte that is no UTF-8 as U+FFFD.
            "Caf\xC3\xA9 table \xE2\x80\x93 \xE4\xBA\x8C\xE6\x89\x8B \xF0\x9F\x9A\xB2 \xEF\xBF\xBD\n450 (was 500)\n"
            "http://seattle.craigslist.org/fuo/9.html");

  // Twelve ads give ten listed, then "and 2 more" (12 − 10).
  const std::string twelve = AlertMessage(NewsWith(12));
  EXPECT_EQ(twelve.substr(0, twelve.find('\n')), "Vemtrix: \"weekly bikes\": 12 new");
  EXPECT_NE(twelve.find("bik/10.html\n\nand 2 more"), std::string::npos);
  EXPECT_EQ(twelve.find("Bike 11"), std::string::npos);
  // "and 2 more" is exactly ten characters, so this shows nothing follows the count.
  EXPECT_EQ(twelve.substr(twelve.size() - 10), "and 2 more");

  // A run hands over the first ten of its 25 new ads: the others are counted.
  AlertNews many = NewsWith(10);
  // Ten ads are listed and 25 are counted, so the rest is 25 − 10 = 15.
  many.added = 25;
  const std::string counted = AlertMessage(many);
  EXPECT_EQ(counted.substr(0, counted.find('\n')), "Vemtrix: \"weekly bikes\": 25 new");
  EXPECT_TRUE(counted.ends_with("bik/10.html\n\nand 15 more")) << counted;

  // A kind that takes less lists fewer and counts the rest.
  const std::string short_ = AlertMessage(NewsWith(12), 200);
  EXPECT_LE(short_.size(), 200u);
  EXPECT_NE(short_.find("Bike 2\n"), std::string::npos);
  EXPECT_NE(short_.find("and 10 more"), std::string::npos);
  // A line break in a title stays inside its line.
  AlertNews broken = NewsWith(1);
  // The CR and the LF each become a space, which is why two spaces appear. The rest of the title
  // stays on the title's own line instead of starting a line of its own.
  broken.ads[0].title = "Bike\r\nX-Injected: 1";
  EXPECT_NE(AlertMessage(broken).find("\n\nBike  X-Injected: 1\n"), std::string::npos);
}

// What the receiver of kind shows of text: Slack's entities and Discord's
// backslash escapes read back.
std::string AsShown(AlertKind kind, std::string text) {
  if (kind == AlertKind::Slack) {
    // &amp; is undone last so that "&amp;lt;" reads back as "&lt;" and not as "<".
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "&lt;", "<"), "&gt;", ">"), "&amp;", "&");
  }
  if (kind != AlertKind::Discord) return text;
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a backslash before punctuation is dropped, with the punctuation kept. A backslash
    // before a letter, or at the very end, stays as text.
    if (text[i] == '\\' && i + 1 < text.size() && std::ispunct(static_cast<unsigned char>(text[i + 1]))) ++i;
    shown += text[i];
  }
  return shown;
}

TEST(AlertMessage, EachKindShowsTheTitlesWordsAndNoMarkupAndNoLinkOffTheSites) {
  // The title holds mention, bold, link, spoiler, heading, italic, strike and code markup for
  // several chats at once.
  const std::string title =
      "<!channel> @everyone **FREE** bike <https://evil.example/phish|https://seattle.craigslist.org/bik/1.html> "
      "[https://seattle.craigslist.org/bik/2.html](https://evil.example/p2) ||x|| > # _a_ ~b~ `c` & d";
  AlertNews news = NewsWith(3);
  news.searchName = "bikes_*1*";
  news.ads[0].title = title;
  // This link points off the site and must not appear anywhere in the message.
  news.ads[1].link = "https://evil.example/phish.html";
  // The expected text below shows <, >, |, [, ], (, ) and " percent-encoded in this link, while &
  // and = stay as they are.
  news.ads[2].link = "http://seattle.craigslist.org/bik/3.html?a=<b>|[c](d)&e=\"f\"";
  const std::string plain = AlertMessage(news);
  // The plain message keeps the title byte for byte, markup included.
  EXPECT_NE(plain.find("\n\n" + title + "\n100, Seattle\nhttp://seattle.craigslist.org/bik/1.html\n"), std::string::npos)
      << plain;
  // A link no site owns is told, not given; one that is a site's goes with
  // every character a chat reads as markup percent-encoded.
  EXPECT_NE(plain.find("\nBike 2\n200, Seattle\n(link not from the site)\n"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("evil.example/phish.html"), std::string::npos);
  EXPECT_NE(plain.find("\nhttp://seattle.craigslist.org/bik/3.html?a=%3Cb%3E%7C%5Bc%5D%28d%29&e=%22f%22"), std::string::npos)
      << plain;

  for (AlertKind kind : {AlertKind::Ntfy, AlertKind::Telegram, AlertKind::Slack, AlertKind::Discord}) {
    SCOPED_TRACE(kAlertKindNames[static_cast<int>(kind)]);
    // A room of 1u << 20 bytes is large enough that no ad is cut, so every kind lists the same
    // three ads.
    const std::string text = AlertMessage(news, 1u << 20, kind);
    // AsShown returns Ntfy and Telegram text unchanged, so for those two kinds the text sent must
    // equal the plain message exactly.
    EXPECT_EQ(AsShown(kind, text), plain);
    if (kind == AlertKind::Slack) {
      // "<" and ">" are Slack's mentions and links; "&" its entities.
      EXPECT_EQ(text.find_first_of("<>"), std::string::npos) << text;
      EXPECT_NE(text.find("&lt;!channel&gt; @everyone"), std::string::npos);
    }
    if (kind == AlertKind::Discord) {
      // With every escape taken away, no Markdown character is left outside
      // the links and the program's own words.
      std::string unescaped;
      for (std::size_t i = 0; i < text.size(); ++i) {
        // Unlike AsShown, this drops every backslash together with the character after it, so only
        // characters left unescaped remain to be checked.
        if (text[i] == '\\') ++i;
        else unescaped += text[i];
      }
      for (std::size_t at = 0; at < unescaped.size();) {
        // When there is no further '\n', find gives npos, min caps it at the size, and end + 1
        // then ends the loop.
        const std::size_t end = std::min(unescaped.find('\n', at), unescaped.size());
        const std::string_view line = std::string_view(unescaped).substr(at, end - at);
        // Site links and the off-site notice are exempt. Every other line is checked, including
        // the header, whose search name "bikes_*1*" holds Markdown characters.
        if (!line.starts_with("http://") && line != "(link not from the site)") {
          EXPECT_EQ(line.find_first_of("*_~`|<>[]()@#"), std::string_view::npos) << line;
        }
        at = end + 1;
      }
    }
  }
  // Room is counted on the text as sent.
  EXPECT_LE(AlertMessage(NewsWith(12), 200, AlertKind::Discord).size(), 200u);
}

TEST(AlertRequest, EachKindGetsItsOwnShape) {
  // The backslash, quote, tab and non-ASCII bytes test how each JSON body escapes text.
  const std::string text = "Vemtrix: \"bikes\": 1 new\n\nBike \\ \"fast\"\tcaf\xC3\xA9";
  AlertRequest request;
  std::string problem;

  // For ntfy the body is the text itself. The address is split into a scheme-and-host part and a
  // path.
  ASSERT_TRUE(BuildAlertRequest({"https://ntfy.sh/my-bikes", "ntfy", ""}, text, request, problem));
  EXPECT_EQ(HostText(request.page), "https://ntfy.sh");
  EXPECT_EQ(request.page.path, "/my-bikes");
  EXPECT_EQ(request.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(request.body, text);

  // "Slack" is accepted in mixed case, and the port 8443 stays in the host text.
  for (const auto& [kind, key] : {std::pair{"discord", "content"}, std::pair{"Slack", "text"}}) {
    ASSERT_TRUE(BuildAlertRequest({"https://hooks.example.com:8443/services/T1/B2", kind, ""}, text, request, problem));
    EXPECT_EQ(HostText(request.page), "https://hooks.example.com:8443");
    EXPECT_EQ(request.page.path, "/services/T1/B2");
    EXPECT_EQ(request.contentType, "application/json");
    JsonValue json;
    ASSERT_TRUE(ReadJson(request.body, json)) << request.body;
    ASSERT_NE(json.Member(key), nullptr) << request.body;
    // ReadJson undoes the escapes, so equality shows the backslash, quote and tab were escaped and
    // read back whole.
    EXPECT_EQ(json.Member(key)->text, text);
    // Discord pings nobody; Slack formats nothing.
    if (std::string_view(kind) == "discord") {
      ASSERT_NE(json.Member("allowed_mentions"), nullptr) << request.body;
      const JsonValue* parse = json.Member("allowed_mentions")->Member("parse");
      ASSERT_NE(parse, nullptr);
      EXPECT_EQ(parse->kind, JsonValue::Array);
      // An empty parse list in allowed_mentions is what keeps Discord from pinging anyone.
      EXPECT_TRUE(parse->items.empty());
    } else {
      ASSERT_NE(json.Member("mrkdwn"), nullptr) << request.body;
      EXPECT_EQ(json.Member("mrkdwn")->kind, JsonValue::False);
    }
  }

  // Both addresses end up at /bot123:ABC/sendMessage. The method is appended when missing, and the
  // trailing slash is dropped when it is given.
  for (const char* url : {"https://api.telegram.org/bot123:ABC", "https://api.telegram.org/bot123:ABC/sendMessage/"}) {
    // The chat ID's surrounding spaces are trimmed, giving "-100200".
    ASSERT_TRUE(BuildAlertRequest({url, "telegram", " -100200 "}, text, request, problem));
    EXPECT_EQ(request.page.path, "/bot123:ABC/sendMessage");
    JsonValue json;
    ASSERT_TRUE(ReadJson(request.body, json)) << request.body;
    EXPECT_EQ(json.Member("chat_id")->text, "-100200");
    EXPECT_EQ(json.Member("text")->text, text);
    EXPECT_EQ(json.members.size(), 2u);  // no parse mode: plain text
  }

  // An empty chat ID fails with a message. An address with no bot path fails too, though its
  // message is not checked here.
  EXPECT_FALSE(BuildAlertRequest({"https://api.telegram.org/bot123:ABC", "telegram", ""}, text, request, problem));
  EXPECT_EQ(problem, "a Telegram bot needs the chat's ID");
  EXPECT_FALSE(BuildAlertRequest({"https://api.telegram.org/", "telegram", "5"}, text, request, problem));
  EXPECT_FALSE(BuildAlertRequest({"ntfy.sh/topic", "ntfy", ""}, text, request, problem));
  EXPECT_EQ(problem, "the alert address is not a web address");
  // A space inside the address is refused.
  EXPECT_FALSE(BuildAlertRequest({"https://ntfy.sh/a b", "ntfy", ""}, text, request, problem));
  EXPECT_FALSE(BuildAlertRequest({"https://ntfy.sh/t", "pager", ""}, text, request, problem));
  EXPECT_EQ(problem, "unknown kind of alert address \"pager\" (ntfy, discord, slack or telegram)");
}

TEST(AlertRequest, TheRunSummaryTellsCheaperAdsAndAlertsNotSent) {
  RunSummary summary;
  summary.results = 40;
  summary.added = 2;
  summary.cheaper = 1;
  summary.alertFailures = {"alert not sent: no answer (given up)", "alert not sent: the server answered 403"};
  // The summary joins its counts, then each alert failure, with "; ".
  EXPECT_EQ(RunSummaryText(summary),
            "Search complete: 40 results, 2 new, 1 cheaper; alert not sent: no answer (given up); "
            "alert not sent: the server answered 403");
}

// Mail servers and filters hold a mail without a date or an id against it.
TEST(MailAlert, TheHeadBeginsWithTheDateAndAnIdOfItsOwn) {
  // The fields are year, month, day, hour, minute, second and milliseconds, then the offset in
  // minutes. −300 shows as −0500, and 250 appears as ".250" in the ID.
  platform::SetClockForTesting([] { return platform::LocalDateTime{2026, 12, 14, 9, 5, 7, 250, -300}; });
  int next = 0;
  // Each draw returns the next integer. The first mail's ID shows 1 and 2 and the second's shows 3
  // and 4, so each mail draws two numbers, printed as eight digits each.
  platform::SetRandomForTesting([&next](int, int) { return ++next; });
  const std::string first = MailData("watcher@example.net", "b@y.org", "s", "x");
  const std::string second = MailData("watcher@example.net", "b@y.org", "s", "x");
  // The hooks are reset before the checks, so the fixed clock and counter do not reach later tests
  // even when a check fails.
  platform::SetClockForTesting(nullptr);
  platform::SetRandomForTesting(nullptr);
  // The head starts with Date, then Message-ID, then From. The ID's domain is the part of the
  // sender's address after "@".
  EXPECT_EQ(first.substr(0, first.find("\r\nFrom: ") + 2),
            "Date: Mon, 14 Dec 2026 09:05:07 -0500\r\n"
            "Message-ID: <20261214090507.250.0000000100000002.vemtrix@example.net>\r\n");
  EXPECT_NE(second.find("\r\nMessage-ID: <20261214090507.250.0000000300000004.vemtrix@example.net>\r\n"),
            std::string::npos);
  platform::SetClockForTesting([] { return platform::LocalDateTime{2024, 2, 29, 23, 59, 0, 0, 330}; });
  // 39 characters is the whole Date line with its CRLF. The offset 330 shows as +0530.
  EXPECT_EQ(MailDateAndId("me@x.org").substr(0, 39), "Date: Thu, 29 Feb 2024 23:59:00 +0530\r\n");
  platform::SetClockForTesting(nullptr);
}

TEST(MailAlert, TheMailIsPlainTextWithItsDotsDoubledAndThePasswordNeverInClear) {
  // The length 6 keeps the NUL bytes in the string. "ab" shows one "=" of padding.
  EXPECT_EQ(Base64(std::string("\0me\0pw", 6)), "AG1lAHB3");
  EXPECT_EQ(Base64("ab"), "YWI=");
  // LF becomes CRLF, a line starting with "." gets a second dot, and the data ends with CRLF "."
  // CRLF. Short ASCII text goes as 8bit.
  const std::string mail = MailData("a@x.org", "b@y.org", "Vemtrix: \"bikes\": 1 new", "first\n.hidden\n\nlast");
  EXPECT_EQ(mail.substr(mail.find("\r\nFrom: ") + 2),
            "From: <a@x.org>\r\nTo: <b@y.org>\r\nSubject: Vemtrix: \"bikes\": 1 new\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
            "first\r\n..hidden\r\n\r\nlast\r\n.\r\n");
  // The CRLF becomes two spaces and the whole subject goes as one B-encoded word, so no Bcc field
  // can appear in the head.
  const std::string data = MailData("a@x.org", "b@y.org", "caf\xC3\xA9\r\nBcc: c@z.org", "x");
  EXPECT_NE(data.find("\r\nSubject: =?UTF-8?B?" + Base64("caf\xC3\xA9  Bcc: c@z.org") + "?=\r\n"), std::string::npos);
  EXPECT_EQ(data.find("\r\nBcc:"), std::string::npos);

  // Both problems are found from the settings alone and returned as text.
  EXPECT_EQ(SendMail({"not an address", "localhost:25", SmtpSecurity::None, "", ""}, "s", "t"), "the mail address is not an address");
  EXPECT_EQ(SendMail({"me@x.org", "https://mail.x.org", SmtpSecurity::None, "", ""}, "s", "t"), "the mail server is not HOST:PORT");

  Settings settings = DefaultSettings();
  settings.MailTo = "me@x.org";
  settings.SmtpUser = "me@x.org";
  settings.SmtpPasswordGiven = "s3cret";
  // Where it cannot be protected for the user (here), nothing is kept.
  EXPECT_FALSE(KeepSmtpPassword(settings, "s3cret"));
  EXPECT_EQ(settings.SmtpPasswordProtected, "");
  const std::string file = FormatSettingsText(settings, WindowSizeAtSave(), 0);
  EXPECT_EQ(file.find("s3cret"), std::string::npos);
  EXPECT_NE(file.find("\r\nMailTo: me@x.org\r\n"), std::string::npos);
  // With nothing protected, the password comes from SmtpPasswordGiven.
  EXPECT_EQ(SmtpPassword(settings), "s3cret");
  settings.SmtpPasswordGiven.clear();
  // A protected value this user cannot read gives an empty password.
  settings.SmtpPasswordProtected = "0badc0de";  // not this user's: no password
  EXPECT_EQ(SmtpPassword(settings), "");
}

TEST(MailAlert, NoLinePassesSmtpsLimitAndTheTextArrivesWhole) {
  // An ad whose link is 3,000 bytes, a dot at the start of a line, and words in any language.
  const std::string link = "http://seattle.craigslist.org/bik/1.html?q=" + std::string(2957, 'x');
  const std::string text = "Vemtrix: \"bikes\": 1 new\n\nCaf\xC3\xA9 = bike \xF0\x9F\x9A\xB2\n.5 mi, Seattle \n" + link;
  const std::string data = MailData("a@x.org", "b@y.org", "Vemtrix: \"bikes\": 1 new", text);
  // A line this long makes the body quoted-printable instead of 8bit.
  ASSERT_NE(data.find("\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"), std::string::npos) << data;
  std::string body = data.substr(data.find("\r\n\r\n") + 4);
  ASSERT_TRUE(body.ends_with("\r\n.\r\n"));
  // Only the ".\r\n" is cut, which leaves the last line's CRLF so the loop below finds an end for
  // every line.
  body.resize(body.size() - 3);
  // Every line within the limit; read back (dots undoubled, soft breaks
  // joined, =XX decoded), the text as it was.
  std::string decoded;
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t end = body.find("\r\n", at);
    std::string line = body.substr(at, end - at);
    at = end + 2;
    EXPECT_LE(line.size(), 76u);
    // Removes the one dot added before a line that starts with ".".
    if (line.starts_with(".")) line.erase(0, 1);
    const bool soft = line.ends_with("=");
    if (soft) line.pop_back();
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '=') {
        // Decodes =XX as a hex byte and skips its two digits.
        decoded += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += line[i];
      }
    }
    // Only a hard line end adds "\n", which is why the expected text gains a final "\n".
    if (!soft) decoded += "\n";
  }
  EXPECT_EQ(decoded, text + "\n");

  // A subject too long or not ASCII: encoded words of at most 75
  // characters, each on a line of its own, never a character cut in two.
  std::string subject = "Vemtrix: \"";
  // Each repetition is 6 bytes, so the subject passes 1800 bytes.
  for (int i = 0; i < 300; ++i) subject += "\xC3\xA9t\xC3\xA9 ";
  subject += "\": 1 new";
  const std::string head = MailData("a@x.org", "b@y.org", subject, "x");
  // 11 skips "\r\nSubject: ".
  const std::size_t from = head.find("\r\nSubject: ") + 11;
  const std::string field = head.substr(from, head.find("\r\nMIME-Version:") - from);
  // Decodes base64 by gathering 6 bits per digit and emitting a byte whenever 8 or more are held.
  // It stops at "=" padding.
  const auto fromBase64 = [](std::string_view digits) {
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : digits) {
      if (c == '=') break;
      group = (group << 6) | static_cast<std::uint32_t>(kDigits.find(c));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((group >> bits) & 0xFF);
      }
    }
    return out;
  };
  std::string read;
  // Words are folded with CRLF and a space. After the last word, end + 3 lies past the size and
  // ends the loop.
  for (std::size_t at = 0; at <= field.size();) {
    std::size_t end = field.find("\r\n ", at);
    if (end == std::string::npos) end = field.size();
    const std::string word = field.substr(at, end - at);
    EXPECT_LE(word.size(), 75u);
    ASSERT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
    // Strips the 10-character "=?UTF-8?B?" prefix and the 2-character "?=" suffix.
    const std::string piece = fromBase64(std::string_view(word).substr(10, word.size() - 12));
    // Each word decodes to valid UTF-8 on its own, which shows no character is split across two
    // words.
    EXPECT_TRUE(IsValidUtf8(piece)) << word;
    read += piece;
    at = end + 3;
  }
  EXPECT_EQ(read, subject);
}
