// Craigslist: its search request, its result pages and its ad pages, in every
// layout the site has had.
#include "core/text.h"
#include "harvest/page_scan.h"
#include "harvest/site_pages.h"

namespace vemtrix {

using namespace scan;

// ---------------------------------------------------------------- requests

std::string CraigslistRequestPath(std::string_view term, std::string_view sectionCode,
                                  const QueryOptions& options) {
  std::string path =
      "/search/" + std::string(sectionCode) + "?query=" + UrlEncodeTerm(term) + "&format=rss";
  if (options.SearchTitles != 0) path += "&srchType=T";
  if (options.HasPictures != 0) path += "&hasPic=1";
  return path;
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
    return out.Add(title, link, date, description);
  });
  return static_cast<int>(out.Count() - before);
}

int ParseCraigslistPage(std::string_view page, AdLists& out) {
  return ParseCraigslistRss(page, out);
}

// ---------------------------------------------------------------- ad pages

// 2009: the contact link, then the body of <div id="userbody">; the whole
// page when it has no such body.
AdText CraigslistAdText(std::string_view page) {
  AdText ad;
  const std::string_view body = "<div id=\"userbody\">";
  std::size_t bodyAt = page.find(body);
  if (bodyAt == npos) {
    ad.text = std::string(page);
    return ad;
  }
  std::string_view contact = FromThrough(page, "<a href=\"mailto:", "</a>");
  ad.text = contact.empty() ? "Could not find a valid email address." : std::string(contact);
  ad.text += "<br /><br />\r\n";
  ad.text += UpTo(page, bodyAt + body.size(), "</div>");
  return ad;
}

}  // namespace vemtrix
