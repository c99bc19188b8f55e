// Backpage: its search request, its result pages and its ad pages.
#include "core/price.h"
#include "core/text.h"
#include "sites/backpage/backpage.h"
#include "sites/page_scan.h"

namespace vemtrix {

using namespace scan;

std::string BackpageRequestPath(std::string_view term, const WebAddress& /*city*/, std::string_view sectionCode,
                                const QueryOptions& options) {
  const auto part = [&](int k) { return std::string(SplitPart(sectionCode, '\\', k)); };
  std::string path = "/" + part(3) + "/classifieds/Results?section=" + part(1) +
                     "&keyword=" + UrlEncodeTerm(term);
  if (part(2) != "0") path += "&category=" + part(2);
  if (options.HasPictures != 0) path += "&hasImage=yes";
  return path;
}

int ParseBackpageHtml(std::string_view page, const ScanDate& today, AdLists& out) {
  constexpr std::string_view kCat = "<div class=\"cat\">";    // 17 characters
  constexpr std::string_view kDate = "<div class=\"date\">";  // 18 characters
  const std::size_t count = CountOccurrences(page, kCat);
  if (count == 0) return 0;

  MarkerFinder finder(page);
  int year = today.year;
  int month = today.month;
  int day = today.day;
  std::size_t rest = 0;
  const std::size_t before = out.Count();
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t cat = finder.Find(kCat, rest);
    if (cat == npos) break;
    // A date header between here and the item sets the running date.
    if (const std::size_t header = finder.Find(kDate, rest); header != npos && header < cat) {
      rest = header + kDate.size();
      const std::string text = ReplaceAll(finder.UpTo(rest, "<"), "  ", " ");
      month = MonthNumber(SplitPart(text, ' ', 2));
      day = ClampToInt(LeadingNumber(SplitPart(text, ' ', 3)));
      year = today.month < month ? today.year - 1 : today.year;
      cat = finder.Find(kCat, rest);
      if (cat == npos) break;
    }
    rest = cat + kCat.size();

    // The link starts after "href=" and its opening quote.
    std::string_view link;
    if (const std::size_t href = finder.Find("href=", rest); href != npos) {
      link = finder.UpTo(href + 6, "\"");
    }
    std::string_view title;
    if (const std::size_t close = finder.Find(">", rest); close != npos) {
      title = finder.UpTo(close + 1, "<");
    }
    // The listing shows a price only in the title ("$5, Lamp").
    if (!out.Add(title, link, FormatScanDate(year, month, day), "", ReadPrice(title))) break;
  }
  return static_cast<int>(out.Count() - before);
}

int ParseBackpagePage(std::string_view page, std::string_view /*term*/, const SearchRequest& /*request*/,
                      AdLists& out) {
  return ParseBackpageHtml(page, TodayForScanning(), out);
}

// The ad's block from <div class="adPost"> to its end comment; nothing when
// the page has no such block.
AdText BackpageAdText(std::string_view /*host*/, std::string_view page) {
  AdText ad;
  std::size_t from = page.find("<div class=\"adPost\">");
  if (from == npos) return ad;
  std::size_t to = page.find("<!-- end adPost -->", from);
  // Without the end marker: the rest of the page less its last character.
  if (to == npos) to = page.size() - 1;
  ad.text = std::string(page.substr(from, to - from));
  return ad;
}

}  // namespace vemtrix
