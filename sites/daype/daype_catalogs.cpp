// Daype's catalog steps (3 and 4 of the download): its cities (front page)
// and sections (Los Angeles classifieds page).
#include <string>

#include "catalogs/subdivisions.h"
#include "core/text.h"
#include "core/web_address.h"
#include "sites/daype/daype.h"

namespace vemtrix::catalogs {

namespace {

// A Daype page's list: from `back` characters before the first opening
// marker up to and including the first character of "bg_footer".
std::string_view DaypeList(std::string_view page, std::string_view opening, std::size_t back) {
  const std::size_t first = page.find(opening);
  const std::string_view list = first == npos ? std::string_view() : page.substr(first >= back ? first - back : 0);
  return KeepThroughFirstCharOf(list, "bg_footer");
}

// Walks a Daype list in order: a heading marker before the next "href=" is
// a heading, named by the text from one character after the marker up to
// the next "<"; otherwise an "href=" is a link, which onLink(position) reads,
// returning where the walk goes on (npos: it stops).
template <typename Heading, typename Link>
void WalkDaypeList(std::string_view list, std::string_view heading, Heading onHeading, Link onLink) {
  std::size_t pos = 0;
  while (pos < list.size()) {
    const std::size_t h = list.find(heading, pos);
    const std::size_t a = list.find("href=", pos);
    if (h != npos && a != npos && a > h) {
      const std::size_t nameStart = h + heading.size() + 1;
      std::size_t lt = nameStart < list.size() ? list.find('<', nameStart) : npos;
      if (lt == npos) lt = list.size();
      onHeading(nameStart < lt ? std::string(list.substr(nameStart, lt - nameStart)) : std::string());
      pos = lt;
    } else if (a != npos) {
      pos = onLink(a);
      if (pos == npos) return;
    } else {
      return;
    }
  }
}

}  // namespace

PageScan ScanDaypeCities(std::string_view page) {
  PageScan scan;
  const std::string_view list = DaypeList(page, "<span class='head1'>", 5);
  std::string state = "Error";
  int states = 0;
  int cities = 0;
  WalkDaypeList(
      list, "'head1'",
      [&](std::string name) {
        ++states;
        state = std::move(name);
      },
      [&](std::size_t a) -> std::size_t {
        ++cities;
        // The city's site root: the link's scheme and host, with the "/"
        // after them when the link goes on.
        const std::string_view rest = CutAt(list, a + 6);
        std::size_t linkEnd = rest.find_first_of("\"'> ");
        if (linkEnd == npos) linkEnd = rest.size();
        std::string link(rest.substr(0, linkEnd));
        if (WebAddress address; ParseWebLink(link, address)) {
          address.path = address.path.empty() ? "" : "/";
          link = WebLinkText(address);
        }
        std::string city;
        std::size_t gt = 0;
        if (!LabelAt(list, a + 6 + linkEnd, city, gt)) return npos;
        if (ToLower(city) == "washington dc") {
          city = "Washington";
          state = "District of Columbia";
        }
        scan.rows.push_back({"United States", SubdivisionConvert(state, false), state, city, link});
        return gt + 1;
      });
  scan.log = "  Found " + std::to_string(cities) + " cities in " + std::to_string(states) + " states.\r\n";
  return scan;
}

PageScan ScanDaypeSections(std::string_view page) {
  PageScan scan;
  const std::string_view list = DaypeList(page, "class=head1", 10);
  std::string super = "Error";
  int supers = 0;
  int sections = 0;
  WalkDaypeList(
      list, "head1",
      [&](std::string name) {
        ++supers;
        super = std::move(name);
      },
      [&](std::size_t a) -> std::size_t {
        ++sections;
        std::size_t linkEnd = 0;
        const std::string link(LinkAt(list, a + 5, &linkEnd));
        std::string label;
        std::size_t gt = 0;
        if (!LabelAt(list, linkEnd, label, gt)) return npos;
        scan.rows.push_back({super, std::string(SplitPart(link, '/', 6)), ReplaceAll(label, "&amp;", "&"),
                             std::string(SplitPart(link, '/', 5))});
        return gt + 1;
      });
  scan.log = "  Found " + std::to_string(sections) + " sections in " + std::to_string(supers) +
             " supersections.\r\n";
  return scan;
}

namespace {

bool DaypeCitiesStep(const std::string& userAgent) {
  return PageStep("Grabbing DA Cities", &kDaCities,
                  "Downloading " + std::string(kDaypeWebName) + " front page for city list", PlainPage(kDaypeHomeHost, "/"),
                  "'head1'", ScanDaypeCities, "City data", userAgent, FatalLine::Deferred);
}

bool DaypeSectionsStep(const std::string& userAgent) {
  return PageStep("Grabbing DA Sections", &kDaSections,
                  "Downloading " + std::string(kDaypeWebName) + " Los Angeles page for section list",
                  PlainPage(kDaypeLosAngelesHost, "/classifieds.html"), "class=head1", ScanDaypeSections, "Section data",
                  userAgent);
}

}  // namespace

// The front page is asked at the download's start, beside the other sites' first pages.
const bool kFirstPageNamed = RegisterFirstCatalogPage(SiteId::Daype, [] {
  return FirstCatalogPage{PlainPage(kDaypeHomeHost, "/"), "'head1'"};
});

bool DaypeSteps(const std::string& userAgent) {
  return TwoSteps(SiteId::Daype, FatalLine::Indented, DaypeCitiesStep, DaypeSectionsStep, userAgent);
}

}  // namespace vemtrix::catalogs
