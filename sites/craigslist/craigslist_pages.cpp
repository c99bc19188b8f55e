// Craigslist: its search request, its result pages and its ad pages, in every
// layout the site has had.
#include "core/price.h"
#include "core/text.h"
#include "core/web_address.h"
#include "harvest/http_get.h"
#include "sites/craigslist/craigslist.h"
#include "sites/page_scan.h"

namespace vemtrix {

using namespace scan;

namespace {

// 2026: the static result list every plain client is sent.
constexpr std::string_view kStaticList = "cl-static-search-results";
constexpr std::string_view kStaticItem = "<li class=\"cl-static-search-result\"";
constexpr std::string_view kStaticItemEnd = "</li>";
constexpr std::string_view kStaticTitle = "<div class=\"title\">";
constexpr std::string_view kStaticTitleAttribute = "title=\"";
constexpr std::string_view kStaticLink = "<a href=\"";
constexpr std::string_view kStaticPrice = "<div class=\"price\">";
constexpr std::string_view kStaticLocation = "<div class=\"location\">";
constexpr std::string_view kDivEnd = "</div>";
// A result as a browser draws it once the page's scripts have run.
constexpr std::string_view kDrawnResult = "class=\"cl-search-result ";

// Ad pages: 2009's body, and the posting body and date the site has had since 2013.
constexpr std::string_view kUserBody = "<div id=\"userbody\">";
constexpr std::string_view kPostingBody = "<section id=\"postingbody\">";
constexpr std::string_view kPostingBodyEnd = "</section>";
constexpr std::string_view kPrintBlock = "print-qrcode-container";
constexpr std::string_view kPostedDate = "<time class=\"date timeago\" datetime=\"";
// 2014-2015: the first <time> element gives the posting time; 2013: a
// <date> element, "2013-01-27, 10:31AM PST".
constexpr std::string_view kTimeElement = "<time ";
constexpr std::string_view kDateTime = "datetime=\"";
constexpr std::string_view kDateElement = "<date>";

}  // namespace

// ---------------------------------------------------------------- requests

// 2009 asks for the RSS feed; 2026 for the same search without it (the feed
// is refused today).
std::string CraigslistRequestPath(std::string_view term, const WebAddress& /*city*/, std::string_view sectionCode,
                                  const QueryOptions& options) {
  std::string path = "/search/" + std::string(sectionCode) + "?query=" + UrlEncodeTerm(term);
  if (options.CLLayout != kLayout2026) path += "&format=rss";
  if (options.SearchTitles != 0) path += "&srchType=T";
  if (options.HasPictures != 0) path += "&hasPic=1";
  return path;
}

// 2026: every city is asked over https, whatever its catalog address says.
WebAddress CraigslistRequestHost(const WebAddress& city, const QueryOptions& options) {
  WebAddress host = AtPath(city, "");
  if (options.CLLayout == kLayout2026 && !host.host.empty()) host.secure = true;
  return host;
}

// ---------------------------------------------------------------- result pages

// 2009: the RSS feed.
int ParseCraigslistRss(std::string_view page, AdLists& out) {
  const std::size_t before = out.Count();
  ForEachRssItem(page, "</channel>", [&out](MarkerFinder& finder, std::size_t rest) {
    const std::string_view title = UnwrapCdata(finder.Between(rest, "<title>", "</title>"));
    const std::string_view date = finder.Between(rest, "<dc:date>", "</dc:date>").substr(0, 10);
    const std::string description = ReplaceAll(
        UnwrapCdata(finder.Between(rest, "<description>", "</description>")), "&amp;", "&");
    const std::string_view link = finder.Between(rest, "<link>", "</link>");
    return out.Add(title, link, date, description, PriceOfAd(title, description));
  });
  return static_cast<int>(out.Count() - before);
}

// 2026: the static list, an item from each item marker to the next "</li>"
// (when one lacks its "</li>", it runs on through the next item, which is an
// item of its own too).
// The list gives no dates: every ad is dated today (the deep scan puts in the
// posting date). The description is the price as shown, then the location in
// parentheses: "$1,470 (Kitsilano)".
int ParseCraigslistStaticList(std::string_view page, const ScanDate& today, AdLists& out) {
  MarkerFinder finder(page);
  const std::string date = FormatScanDate(today.year, today.month, today.day);
  const std::size_t before = out.Count();
  std::size_t rest = 0;
  for (;;) {
    const std::size_t itemAt = finder.Find(kStaticItem, rest);
    if (itemAt == npos) break;
    const std::size_t from = itemAt + kStaticItem.size();
    const std::size_t closing = finder.Find(kStaticItemEnd, from);
    const std::size_t end = closing == npos ? page.size() : closing;
    rest = from;
    // TextBetween within the item; the finder keeps each marker's search
    // linear over the whole page.
    auto between = [&](std::string_view start, std::string_view stop) -> std::string_view {
      std::size_t at = finder.Find(start, from);
      if (at == npos || at + start.size() > end) return {};
      at += start.size();
      std::size_t to = finder.Find(stop, at);
      if (to == npos || to > end) to = end;
      return page.substr(at, to - at);
    };
    const std::string_view link = Trim(between(kStaticLink, "\""), kBlanks);
    if (link.empty()) continue;
    std::string_view title = Trim(between(kStaticTitle, kDivEnd), kBlanks);
    if (title.empty()) title = between(kStaticTitleAttribute, "\"");
    // Only what the list keeps of a field is copied: on a page whose items
    // lack their ends, each field would run on to the page's end.
    auto kept = [](std::string_view field) { return field.substr(0, AdLists::kMaxFieldBytes); };
    std::string price(Trim(kept(between(kStaticPrice, kDivEnd)), kBlanks));
    // "$0" is how the list shows an ad without a price (jobs, gigs).
    if (price == "$0") price.clear();
    std::string description = price;
    const std::string location(Trim(CollapseWhitespace(kept(between(kStaticLocation, kDivEnd))), kBlanks));
    if (!location.empty()) {
      if (!description.empty()) description += " ";
      description += "(" + location + ")";
    }
    if (!out.Add(title, link, date, description, PriceOfListedAd(title, price, description))) break;
  }
  return static_cast<int>(out.Count() - before);
}

// A page is read by the layout its markers show, whatever the setting.
int ParseCraigslistPage(std::string_view page, std::string_view /*term*/, const SearchRequest& /*request*/,
                        AdLists& out) {
  if (page.find(kStaticList) != npos) return ParseCraigslistStaticList(page, TodayForScanning(), out);
  return ParseCraigslistRss(page, out);
}

// A page with the static list, empty or not; but not one a browser saved
// after its scripts emptied the list and drew the results elsewhere (no
// plain client is sent that, and its list would read as no results).
bool CraigslistSearchPageKnown(std::string_view page) {
  if (page.find(kStaticList) == npos) return false;
  return page.find(kStaticItem) != npos || page.find(kDrawnResult) == npos;
}

// ---------------------------------------------------------------- ad pages

namespace {

// 2009: the contact link, then the body of <div id="userbody">.
AdText UserBodyText(std::string_view page, std::size_t bodyAt) {
  AdText ad;
  std::string_view contact = FromThrough(page, "<a href=\"mailto:", "</a>");
  ad.text = contact.empty() ? "Could not find a valid email address." : std::string(contact);
  ad.text += "<br /><br />\r\n";
  ad.text += UpTo(page, bodyAt + kUserBody.size(), "</div>");
  return ad;
}

// The day the posting was first posted, as each layout since 2013 shows it;
// empty when the page shows none.
std::string_view PostedDay(std::string_view page) {
  if (const std::size_t at = page.find(kPostedDate); at != npos) return IsoDay(page.substr(at + kPostedDate.size()));
  if (const std::size_t at = page.find(kTimeElement); at != npos) {
    const std::string_view tag = UpTo(page, at, ">");
    if (const std::size_t stamp = tag.find(kDateTime); stamp != npos) {
      return IsoDay(tag.substr(stamp + kDateTime.size()));
    }
  }
  if (const std::size_t at = page.find(kDateElement); at != npos) return IsoDay(page.substr(at + kDateElement.size()));
  return {};
}

// Since 2013: the posting body without its print block (from the block's
// <div> through the second </div> after its marker), trimmed; the date is
// the first posting time's day.
AdText PostingBodyText(std::string_view page) {
  AdText ad;
  const std::string_view body = TextBetween(page, kPostingBody, kPostingBodyEnd);
  std::string text(body);
  if (const std::size_t marker = body.find(kPrintBlock); marker != npos) {
    const std::size_t opening = body.rfind("<div", marker);
    const std::size_t cutFrom = opening == npos ? marker : opening;
    std::size_t cutTo = body.find(kDivEnd, marker);
    if (cutTo != npos) cutTo = body.find(kDivEnd, cutTo + kDivEnd.size());
    cutTo = cutTo == npos ? body.size() : cutTo + kDivEnd.size();
    text = std::string(body.substr(0, cutFrom)) + std::string(body.substr(cutTo));
  }
  ad.text = std::string(Trim(text, kBlanks));
  ad.date = std::string(PostedDay(page));
  return ad;
}

}  // namespace

// The 2009 body when the page has one, else today's posting body; the whole
// page when it has neither (an expired or removed posting says so in it).
AdText CraigslistAdText(std::string_view /*host*/, std::string_view page) {
  if (const std::size_t bodyAt = page.find(kUserBody); bodyAt != npos) return UserBodyText(page, bodyAt);
  if (page.find(kPostingBody) != npos) return PostingBodyText(page);
  AdText ad;
  ad.text = std::string(page);
  return ad;
}

}  // namespace vemtrix
