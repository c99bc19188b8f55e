// Daype: its search requests (HTML results or the RSS feed), its result
// pages and its ad pages.
#include "core/price.h"
#include "core/text.h"
#include "sites/daype/daype.h"
#include "sites/page_scan.h"

namespace vemtrix {

namespace {
// The top-level label of every Daype host, with its dot.
constexpr std::string_view kTopLevelLabel = ".com";
}  // namespace

using namespace scan;

// The city is not used because the request goes to the city's host. The section code keeps its
// second backslash part, so "Vehicles\bikes" gives "bikes". The term is lowercased and then
// encoded, so "Red Bike" becomes "red+bike".
std::string DaypeRequestPath(std::string_view term, const WebAddress& /*city*/, std::string_view sectionCode,
                             const QueryOptions& options) {
  if (options.DaypeRSS != 0) return "/feed/" + UrlEncodeTerm(ToLower(term));
  return "/classifiedsads/null/" + std::string(SplitPart(sectionCode, '\\', 2)) + "/" +
         UrlEncodeTerm(ToLower(term)) + "/all/null/null/1";
}

// Each ad is found by its ".com/classifieds/details/" address. The title is the anchor text up to
// "</a>", and the description is the text between the next two "<br />". The loop stops when out
// is full, when Add refuses, or when a marker is missing.
int ParseDaypeHtml(std::string_view page, const ScanDate& today, AdLists& out) {
  const std::string details = std::string(kTopLevelLabel) + "/classifieds/details/";
  const std::string date = FormatScanDate(today.year, today.month, today.day);
  MarkerFinder finder(page);
  std::size_t rest = 0;
  const std::size_t before = out.Count();
  while (!out.Full()) {
    const std::size_t occurrence = finder.Find(details, rest);
    if (occurrence == npos) break;
    // The link's "http://" lies shortly before the details address.
    const std::size_t back = occurrence >= rest + 35 ? occurrence - 35 : rest;
    const std::size_t http = finder.Find("http://", back);
    if (http == npos) break;
    const std::string_view link = finder.UpTo(http, "\"");
    const std::size_t tagEnd = finder.Find(">", http);
    if (tagEnd == npos) break;
    // Moving past this tag before the thumbnail check means a skipped thumbnail anchor resumes the
    // search right after itself, where the text link of the same ad follows.
    rest = tagEnd + 1;
    const std::string_view anchor = finder.UpTo(rest, "</a>");
    // A thumbnail link comes before the text link of the same ad: pass it over.
    if (Contains(anchor, ".jpg\"") || Contains(anchor, ".gif\"")) continue;

    const std::size_t lineBreak = finder.Find("<br />", rest);
    if (lineBreak == npos) break;
    // Six is the length of "<br />", so the description starts just after it.
    rest = lineBreak + 6;
    const std::string description = CollapseWhitespace(finder.UpTo(rest, "<br />"));
    std::string title(Trim(CollapseWhitespace(anchor)));
    std::erase(title, '\r');
    std::erase(title, '\n');
    if (!out.Add(title, link, date, description, PriceOfAd(title, description))) break;
  }
  // Only the ads added by this call are counted, because out may already hold ads from earlier
  // pages.
  return static_cast<int>(out.Count() - before);
}

// Within each item, CDATA is unwrapped from the title and description, but entities are decoded
// only in the description. The item's Add result is handed back to ForEachRssItem.
int ParseDaypeRss(std::string_view page, const ScanDate& today, AdLists& out) {
  const std::string date = FormatScanDate(today.year, today.month, today.day);
  const std::size_t before = out.Count();
  ForEachRssItem(page, "<item>", [&](MarkerFinder& finder, std::size_t rest) {
    const std::string_view title = UnwrapCdata(finder.Between(rest, "<title>", "</title>"));
    std::string description(UnwrapCdata(finder.Between(rest, "<description>", "</description>")));
    description = ReplaceAll(description, "&amp;", "&");
    description = ReplaceAll(description, "&lt;", "<");
    description = ReplaceAll(description, "&gt;", ">");
    const std::string_view link = finder.Between(rest, "<link>", "</link>");
    return out.Add(title, link, date, description, PriceOfAd(title, description));
  });
  return static_cast<int>(out.Count() - before);
}

// The same option that made DaypeRequestPath ask for the feed picks the feed parser here, so a
// request and its answer stay paired.
int ParseDaypePage(std::string_view page, std::string_view /*term*/, const SearchRequest& request, AdLists& out) {
  if (request.options.DaypeRSS != 0) return ParseDaypeRss(page, TodayForScanning(), out);
  return ParseDaypeHtml(page, TodayForScanning(), out);
}

// The page from its doctype on; the date after "Date: ".
AdText DaypeAdText(std::string_view /*host*/, std::string_view page) {
  AdText ad;
  // A page without this doctype gives an AdText with empty text and date.
  std::size_t from = page.find("<!DOCTYPE HTML");
  if (from == npos) return ad;
  ad.text = std::string(page.substr(from));
  std::size_t date = ad.text.find("Date: ");
  // The date is the ten characters after "Date: ", or fewer when the text ends sooner.
  if (date != std::string::npos) ad.date = ad.text.substr(date + 6, 10);
  return ad;
}

}  // namespace vemtrix
