// Kijiji: its search requests, its result pages and its ad pages, in every
// layout the site has had (the Canadian RSS site and the US HTML site of 2009).
#include <cstdint>

#include "core/text.h"
#include "harvest/page_scan.h"
#include "harvest/site_pages.h"
#include "harvest/sites.h"

namespace vemtrix {

using namespace scan;

// ---------------------------------------------------------------- requests

std::string KijijiRequestPath(std::string_view term, std::string_view host,
                              std::string_view sectionCode, const QueryOptions& /*options*/) {
  const auto part = [&](int k) { return std::string(SplitPart(sectionCode, '\\', k)); };
  if (IsKijijiCanadaHost(host)) {
    return "/f-SearchAdRss?catId=" + part(1) + "&Keyword=" + UrlEncodeTerm(term);
  }
  return "/" + part(2) + "/?q=" + UrlEncodeTerm(term) + "&catId=" + part(1);
}

// ---------------------------------------------------------------- result pages

// 2009, Canada: the RSS feed.
int ParseKijijiRss(std::string_view page, std::string_view term, const QueryOptions& options,
                   AdLists& out) {
  const std::string key = MatchKey(term);
  const std::size_t before = out.Count();
  ForEachRssItem(page, "</image>", [&](MarkerFinder& finder, std::size_t rest) {
    if (out.Full()) return false;
    const std::string_view title = UnwrapCdata(finder.Between(rest, "<title>", "</title>"));
    if (options.SearchTitles != 0 && !TitleMatches(title, key)) return true;
    // "Sat, 03 Mar 2012 10:15:00 EST": day, month name and year are words 2 to 4.
    const std::string_view published = finder.Between(rest, "<pubDate>", "</pubDate>");
    const std::string date =
        FormatScanDate(ClampToInt(LeadingNumber(SplitPart(published, ' ', 4))),
                       MonthNumber(SplitPart(published, ' ', 3)),
                       ClampToInt(LeadingNumber(SplitPart(published, ' ', 2))));
    const std::string_view description =
        UnwrapCdata(finder.Between(rest, "<description>", "</description>"));
    const std::string_view link = finder.Between(rest, "<link>", "</link>");
    return out.Add(title, link, date, description);
  });
  return static_cast<int>(out.Count() - before);
}

// 2009, United States: the HTML result page.
int ParseKijijiHtml(std::string_view page, std::string_view term, const QueryOptions& options,
                    const ScanDate& today, AdLists& out) {
  if (Contains(page, "Sorry, but no ads matched your search")) return 0;
  // The count of items on the page: "Showing 1-25 of 300" gives 25 (two
  // characters, so at most 99).
  const std::string_view countArea = CutFrom(page, "<div id=\"ui-search-result-count\">");
  const std::int64_t claimed = LeadingNumber(CutAfter(countArea, "Showing 1-").substr(0, 2));
  if (claimed <= 0) return 0;

  const std::string key = MatchKey(term);
  std::string_view rest = CutFrom(page, "<ol class=\"search-results\">");
  const std::size_t before = out.Count();
  for (std::int64_t i = 0; i < claimed && !out.Full(); ++i) {
    const std::size_t open = rest.find("<li>");
    if (open == npos) break;  // the page holds no further items
    rest.remove_prefix(open + 4);
    std::string_view item = rest.substr(0, rest.find("</li>"));

    // Only ads with a picture are kept when pictures are asked for.
    if (options.HasPictures != 0 && !Contains(item, ".jpg") && !Contains(item, ".jpeg")) continue;

    item = CutAfter(item, "</span>");
    const std::string_view link = TextBetween(item, "href=\"", "\"");
    const std::string_view title = TextBetween(item, "\">", "</a>");
    if (options.SearchTitles != 0 && !TitleMatches(title, key)) continue;

    std::string_view description;
    if (const std::size_t dollar = item.find('$'); dollar != npos) {
      description = item.substr(dollar);
      description = description.substr(0, description.find(' '));
    }
    const int month = MonthNumber(TextBetween(item, "</em> - ", " "));
    const int day =
        ClampToInt(LeadingNumber(item.substr(item.size() - std::min<std::size_t>(2, item.size()))));
    if (!out.Add(title, link, DateWithoutYear(month, day, today), description)) break;
  }
  return static_cast<int>(out.Count() - before);
}

int ParseKijijiPage(std::string_view page, std::string_view term, std::string_view host,
                    const QueryOptions& options, AdLists& out) {
  if (IsKijijiCanadaHost(host)) return ParseKijijiRss(page, term, options, out);
  return ParseKijijiHtml(page, term, options, TodayForScanning(), out);
}

// ---------------------------------------------------------------- ad pages

namespace {

// 2009, Canada: the heading, the description and the first picture.
std::string KijijiCanadaText(std::string_view page) {
  std::string_view heading = FromThrough(page, "<h1 id=\"preview-local-title\">", "</h1>");
  if (heading.empty()) return std::string(page);
  std::string_view picture;
  std::size_t zoom = page.find("title='Zoom'>");
  if (zoom != npos) picture = FromThrough(page.substr(zoom + 13), "", "/>");
  std::string_view description = FromThrough(page, "<span id=\"preview-local-desc\">", "</span>");
  return std::string(heading) + std::string(description) + "<br />\r\n" + std::string(picture);
}

// 2009, United States: the heading, the description and the first picture.
std::string KijijiUsText(std::string_view page) {
  std::string_view heading = FromThrough(page, "<h1 id=\"ad-title\">", "</h1>");
  if (heading.empty()) return std::string(page);
  std::string_view picture;
  std::size_t stack = page.find("class=\"imageStack\"");
  if (stack != npos && stack + 19 <= page.size()) {
    picture = FromThrough(page.substr(stack + 19), "", "/>");
  }
  std::string_view description;
  std::size_t h3 = page.find("<span class=\"h3\">");
  if (h3 != npos) description = TextBetween(page.substr(h3), "<p>", "</p>");
  return std::string(heading) + std::string(description) + "<br />\r\n" + std::string(picture);
}

}  // namespace

AdText KijijiAdText(std::string_view host, std::string_view page) {
  AdText ad;
  ad.text = IsKijijiCanadaHost(host) ? KijijiCanadaText(page) : KijijiUsText(page);
  return ad;
}

}  // namespace vemtrix
