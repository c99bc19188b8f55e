// Steps 1 to 4 of the catalog download: Backpage's cities (front page) and
// sections (Los Angeles classifieds index), Daype's cities (front page) and
// sections (Los Angeles classifieds page).
#include <string>

#include "catalogs/catalog_harvest.h"
#include "catalogs/harvest_steps.h"
#include "catalogs/subdivisions.h"
#include "core/frontend.h"
#include "core/text.h"
#include "core/web_address.h"
#include "harvest/sites.h"

namespace vemtrix::catalogs {
namespace {

// Region labels of Backpage's front page that name no state the way the
// subdivision tables do.
struct BackpageCorrection {
  // Compared against the whole label after ToLower, so an entry here must be written in lower case
  // to ever match.
  const char* label;  // lower-cased
  const char* city;
  const char* stateName;
  const char* stateCode;
  const char* country;
};
// Consulted only for labels without a comma. A matching entry's row is returned as written here,
// without going through SubdivisionConvert.
constexpr BackpageCorrection kBackpageCorrections[] = {
    {"east idaho", "Eastern", "Idaho", "ID", "United States"},
    {"halifax", "Halifax", "Nova Scotia", "NS", "Canada"},
    {"puerto rico", "Default", "Puerto Rico", "PR", "United States"},
    {"tijuana", "Tijuana", "Baja California", "BC", "Mexico"},
    {"washington dc", "Washington", "District Of Columbia", "DC", "United States"},
    {"winnipeg", "Winnipeg", "Manitoba", "MB", "Canada"},
};

// Backpage's city row (Country, StateCode, StateName, CityName) for a label.
Row BackpageCityOf(const std::string& label) {
  // A label without a comma names a whole region, not a city, so its row gets "Default" as the
  // city.
  if (label.find(',') == std::string::npos) {
    const std::string lower = ToLower(label);
    for (const BackpageCorrection& fix : kBackpageCorrections) {
      if (lower == fix.label) return {fix.country, fix.stateCode, fix.stateName, fix.city};
    }
    const std::string stateName = ProperCase(label, WordBreak::Blank);
    // The name is turned into a code, and the code then into the country. The label's own text
    // gives only the state name.
    const std::string code = SubdivisionConvert(stateName, false);
    return {SubdivisionConvert(code, true), code, stateName, "Default"};
  }
  // For a label "Austin, TX", part 1 gives city "Austin" and part 2 gives code "TX". Both are
  // trimmed of blanks, and any part after a second comma is ignored.
  const std::string city(Trim(ProperCase(SplitPart(label, ',', 1), WordBreak::Blank), kBlanks));
  const std::string code = ToUpper(Trim(SplitPart(label, ',', 2), kBlanks));
  // Here the state name comes from the code, not from the label.
  return {SubdivisionConvert(code, true), code, SubdivisionConvert(code, false), city};
}

}  // namespace

PageScan ScanBackpageCities(std::string_view page) {
  PageScan scan;
  // Anchors are read only between the city-list paragraph and the first "littleText" class after
  // it.
  const std::string_view list = CutBefore(CutAfter(page, "<p class=\"cityLinkList\">"), "class=\"littleText\"");
  constexpr std::string_view kAnchor = "<a href=\"";
  int count = 0;
  ForEachAnchor(list, kAnchor, [&](std::string& link, std::string& label) {
    // The city's site root: the link up to ".com" and the "/" after it.
    std::size_t com = link.find(".com");
    // com + 5 keeps ".com" and the one character after it, so a link ending in ".com/a/b" keeps
    // only ".com/". A link that ends right at ".com" is left whole, because substr stops at the
    // end.
    if (com != std::string::npos) link = link.substr(0, com + 5);
    ++count;
    Row row = BackpageCityOf(label);
    // The site root becomes the fifth column, after the four that BackpageCityOf gives.
    row.push_back(link);
    scan.rows.push_back(std::move(row));
    return true;
  });
  // PageStep logs this line after the rows have been added to the catalog text.
  scan.log = "  Found " + std::to_string(count) + " city-specific subsites.\r\n";
  return scan;
}

PageScan ScanBackpageSections(std::string_view page) {
  PageScan scan;
  const std::size_t buttons = page.find("indexSectionButtons");
  // The index starts 11 characters into the marker, still inside it, and runs to the first
  // "javascript". A page without the marker gives an empty index and no rows.
  const std::string_view index = buttons == npos ? std::string_view() : CutBefore(CutAt(page, buttons + 11), "javascript");
  const std::string base = std::string("http://") + kBackpageLosAngelesHost;
  constexpr std::string_view kAnchor = "<a href=\"";

  // section and sectionName carry over between anchors: each category row is filed under the last
  // section seen, or under "0" with an empty name before any section.
  std::string section = "0";
  std::string sectionName;
  int sections = 0;
  int subsections = 0;
  ForEachAnchor(index, kAnchor, [&](std::string& link, std::string& label) {
    if (!link.empty() && link[0] == '/') link = base + link;
    if (Contains(link, "workStatus=Part-time")) return true;
    // Entities are decoded and "/ " is closed up before proper casing, so "Buy/ Sell" becomes
    // "Buy/Sell".
    label = ProperCase(ReplaceAll(ReplaceAll(ReplaceAll(label, "&nbsp;", " "), "&amp;", "&"), "/ ", "/"),
                       WordBreak::Blank);

    if (Contains(link, "section=")) {
      // The code lies between the first and second '=', cut at '&'. For example,
      // "...?section=4378&x=1" gives part 2 "4378&x", and then "4378".
      section = std::string(CutBefore(SplitPart(link, '=', 2), "&"));
      sectionName = label;
      ++sections;
    } else {
      // A link without "section=" that names "womenseekwomen" in any letter case opens a Personals
      // section with a fixed code. It writes that section's own row, with category "0" and empty
      // name and path.
      if (Contains(ToLower(link), "womenseekwomen")) {
        section = "4383";
        sectionName = "Personals";
        ++sections;
        scan.rows.push_back({"4383", "Personals", "0", "", ""});
      }
      // Other links that name neither a section nor a category make no row.
      if (!Contains(link, "category=")) return true;
    }
    // A section link without a category gets category "0" and an empty name, so section rows and
    // category rows share one five-column shape.
    std::string category = "0";
    std::string categoryName;
    if (Contains(link, "category=")) {
      ++subsections;
      // Unlike the section code, the category is not cut at '&'; it is everything between the
      // first and second '='.
      category = std::string(SplitPart(link, '=', 2));
      // Only the exact forms "&Gt;" and "&Lt;" are turned back into ">" and "<".
      categoryName = ReplaceAll(ReplaceAll(label, "&Gt;", ">"), "&Lt;", "<");
    }
    scan.rows.push_back({section, sectionName, category, categoryName, std::string(SplitPart(link, '/', 4))});
    return true;
  });
  scan.log = "  Found " + std::to_string(sections) + " sections and " + std::to_string(subsections) +
             " subsections.\r\n";
  return scan;
}

namespace {

// A Daype page's list: from `back` characters before the first opening
// marker up to and including the first character of "bg_footer".
std::string_view DaypeList(std::string_view page, std::string_view opening, std::size_t back) {
  const std::size_t first = page.find(opening);
  // Backing up stops at the page's start when the marker is less than `back` characters in. A page
  // without the marker gives an empty list.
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
    // A heading counts only when it comes before the next "href=". Once no "href=" remains, any
    // headings left are ignored and the walk ends.
    if (h != npos && a != npos && a > h) {
      // The + 1 skips the single character that follows the marker.
      const std::size_t nameStart = h + heading.size() + 1;
      std::size_t lt = nameStart < list.size() ? list.find('<', nameStart) : npos;
      // A heading with no '<' after it runs to the end of the list, and the walk then ends because
      // pos reaches the list's size.
      if (lt == npos) lt = list.size();
      onHeading(nameStart < lt ? std::string(list.substr(nameStart, lt - nameStart)) : std::string());
      pos = lt;
    } else if (a != npos) {
      pos = onLink(a);
      // onLink returns a position past the link it read, so each turn of the loop moves forward.
      if (pos == npos) return;
    } else {
      return;
    }
  }
}

}  // namespace

PageScan ScanDaypeCities(std::string_view page) {
  PageScan scan;
  // The list starts 5 characters before the heading span, so the first heading's marker is inside
  // it.
  const std::string_view list = DaypeList(page, "<span class='head1'>", 5);
  // Links met before any heading are filed under the state "Error".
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
        // The link ends at the first double quote, apostrophe, '>' or space, or at the list's end.
        std::size_t linkEnd = rest.find_first_of("\"'> ");
        if (linkEnd == npos) linkEnd = rest.size();
        std::string link(rest.substr(0, linkEnd));
        // A link that does not parse is kept as read.
        if (WebAddress address; ParseWebLink(link, address)) {
          address.path = address.path.empty() ? "" : "/";
          link = WebLinkText(address);
        }
        std::string city;
        std::size_t gt = 0;
        // The label is read from the first '>' after the link. With no '>' left the walk stops,
        // and no row is written for this link.
        if (!LabelAt(list, a + 6 + linkEnd, city, gt)) return npos;
        if (ToLower(city) == "washington dc") {
          city = "Washington";
          state = "District of Columbia";
        }
        // The country is always "United States", and the state code comes from the state heading's
        // name.
        scan.rows.push_back({"United States", SubdivisionConvert(state, false), state, city, link});
        return gt + 1;
      });
  scan.log = "  Found " + std::to_string(cities) + " cities in " + std::to_string(states) + " states.\r\n";
  return scan;
}

PageScan ScanDaypeSections(std::string_view page) {
  PageScan scan;
  // The list starts 10 characters before the first "class=head1".
  const std::string_view list = DaypeList(page, "class=head1", 10);
  // Links met before any heading are filed under "Error".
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
        // a + 5 is just past "href="; linkEnd lands on the link's closing quote, and the label is
        // read from there.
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

// The shape every Backpage and Daype step shares: log, fetch, scan, write.
// A site's first step defers a failed download's fatal line (the site may be gone).
bool PageStep(const char* title, CatalogId id, const std::string& intro, const char* host, const char* path,
              std::string_view marker, PageScan (*scanner)(std::string_view), const char* written,
              const std::string& userAgent, FatalLine fetchFatal = FatalLine::Indented) {
  ShowStepTitle(title);
  // The catalog text starts with the layout's header line, so even a page that yields no rows
  // writes a header-only file.
  CatalogText out(id);
  Log(intro + "\r\n");
  std::string page;
  // A failed fetch ends the step before anything is scanned or written.
  if (!FetchOrReport(host, path, marker, HttpRedirect::Follow, userAgent, fetchFatal, page)) return false;
  PageScan scan = scanner(page);
  out.Add(scan.rows);
  Log(scan.log);
  // WriteCatalog also fails, without writing, once the harvest has been stopped.
  if (!WriteCatalog(out, FatalLine::Indented)) return false;
  Log(std::string(written) + " written to " + LayoutOf(id).fileName + "\r\n\r\n");
  return true;
}

// Returns a copy of the site's web name, used to build the step's intro line.
std::string WebName(SiteId site) { return Site(site).webName; }

}  // namespace

bool BackpageCitiesStep(const std::string& userAgent) {
  // The site's first step defers its fatal line, so a site whose host cannot be found can be left
  // gone instead of ending the whole run.
  return PageStep("Grabbing BP Cities", CatalogId::BpCities,
                  "Downloading " + WebName(SiteId::Backpage) + " front page for city list", kBackpageHomeHost, "/",
                  "cityLinkList", ScanBackpageCities, "City data", userAgent, FatalLine::Deferred);
}

bool BackpageSectionsStep(const std::string& userAgent) {
  // Uses the default fatal line, so a failed download here is reported as fatal at once.
  return PageStep("Grabbing BP Sections", CatalogId::BpSections,
                  "Downloading Los Angeles " + WebName(SiteId::Backpage) + " front page for section list",
                  kBackpageLosAngelesHost, "/online/classifieds/index", "indexSectionButtons", ScanBackpageSections,
                  "Section data", userAgent);
}

bool DaypeCitiesStep(const std::string& userAgent) {
  return PageStep("Grabbing DA Cities", CatalogId::DaCities,
                  "Downloading " + WebName(SiteId::Daype) + " front page for city list", kDaypeHomeHost, "/",
                  "'head1'", ScanDaypeCities, "City data", userAgent, FatalLine::Deferred);
}

bool DaypeSectionsStep(const std::string& userAgent) {
  return PageStep("Grabbing DA Sections", CatalogId::DaSections,
                  "Downloading " + WebName(SiteId::Daype) + " Los Angeles page for section list",
                  kDaypeLosAngelesHost, "/classifieds.html", "class=head1", ScanDaypeSections, "Section data",
                  userAgent);
}

}  // namespace vemtrix::catalogs
