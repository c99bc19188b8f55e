// Backpage's catalog steps (1 and 2 of the download): its cities (front
// page) and sections (Los Angeles classifieds index).
#include <string>

#include "catalogs/subdivisions.h"
#include "core/text.h"
#include "core/web_address.h"
#include "sites/backpage/backpage.h"

namespace vemtrix::catalogs {
namespace {

// Region labels of Backpage's front page that name no state the way the
// subdivision tables do.
struct BackpageCorrection {
  // Matched against the label after ToLower, so an entry written with capitals would never match;
  // the other four fields go into the row unchanged.
  const char* label;  // lower-cased
  const char* city;
  const char* stateName;
  const char* stateCode;
  const char* country;
};
// Consulted only for labels without a comma, by exact match: "WASHINGTON DC" lowers to "washington
// dc" and gives United States, DC, District Of Columbia, Washington.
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
  // No comma: the label names a region and the city is "Default". Outside the corrections, the
  // proper-cased label is taken as a state name, its code comes from that name, and the country
  // comes from the code. So "Alabama" gives United States, AL, Alabama, and an unknown "atlantis"
  // gives Error, Error, Atlantis.
  if (label.find(',') == std::string::npos) {
    const std::string lower = ToLower(label);
    for (const BackpageCorrection& fix : kBackpageCorrections) {
      if (lower == fix.label) return {fix.country, fix.stateCode, fix.stateName, fix.city};
    }
    const std::string stateName = ProperCase(label, WordBreak::Blank);
    const std::string code = SubdivisionConvert(stateName, false);
    return {SubdivisionConvert(code, true), code, stateName, "Default"};
  }
  // With a comma only the first two parts count: "saint john , nb " gives city "Saint John" and
  // code "NB", from which both the country (Canada) and the state name (New Brunswick) are looked
  // up; an unknown code such as "ZZ" yields "Error" for both.
  const std::string city(Trim(ProperCase(SplitPart(label, ',', 1), WordBreak::Blank), kBlanks));
  const std::string code = ToUpper(Trim(SplitPart(label, ',', 2), kBlanks));
  return {SubdivisionConvert(code, true), code, SubdivisionConvert(code, false), city};
}

}  // namespace

PageScan ScanBackpageCities(std::string_view page) {
  PageScan scan;
  // Only anchors between the cityLinkList paragraph and the littleText block are read, so links
  // before or after the list give no rows.
  const std::string_view list = CutBefore(CutAfter(page, "<p class=\"cityLinkList\">"), "class=\"littleText\"");
  constexpr std::string_view kAnchor = "<a href=\"";
  int count = 0;
  ForEachAnchor(list, kAnchor, [&](std::string& link, std::string& label) {
    // The city's site root: the link up to ".com" and the "/" after it.
    std::size_t com = link.find(".com");
    if (com != std::string::npos) link = link.substr(0, com + 5);
    ++count;
    // Every anchor gives one row, so the count in the log matches the rows; the link is appended
    // as the fifth column, CityURL.
    Row row = BackpageCityOf(label);
    row.push_back(link);
    scan.rows.push_back(std::move(row));
    return true;
  });
  scan.log = "  Found " + std::to_string(count) + " city-specific subsites.\r\n";
  return scan;
}

PageScan ScanBackpageSections(std::string_view page) {
  PageScan scan;
  const std::size_t buttons = page.find("indexSectionButtons");
  // Without the marker the index is empty and the log reads 0 sections and 0 subsections; anything
  // after the first "javascript" is not read.
  const std::string_view index = buttons == npos ? std::string_view() : CutBefore(CutAt(page, buttons + 11), "javascript");
  // Relative links are made absolute so that every directory name is the fourth '/'-separated
  // part, as "/BuySell/?section=4378" gives "BuySell".
  const std::string base = WebLinkText(WebAddress{false, kBackpageLosAngelesHost, 0, ""});
  constexpr std::string_view kAnchor = "<a href=\"";

  // Carried across anchors: each category row takes the last section seen.
  std::string section = "0";
  std::string sectionName;
  int sections = 0;
  int subsections = 0;
  ForEachAnchor(index, kAnchor, [&](std::string& link, std::string& label) {
    if (!link.empty() && link[0] == '/') link = base + link;
    // Part-time links give no row and count toward nothing.
    if (Contains(link, "workStatus=Part-time")) return true;
    label = ProperCase(ReplaceAll(ReplaceAll(ReplaceAll(label, "&nbsp;", " "), "&amp;", "&"), "/ ", "/"),
                       WordBreak::Blank);

    if (Contains(link, "section=")) {
      section = std::string(CutBefore(SplitPart(link, '=', 2), "&"));
      sectionName = label;
      ++sections;
    } else {
      // The Personals section has no section link; a WomenSeekWomen link, in any case, opens it
      // under code 4383 with a row of its own and no directory.
      if (Contains(ToLower(link), "womenseekwomen")) {
        section = "4383";
        sectionName = "Personals";
        ++sections;
        scan.rows.push_back({"4383", "Personals", "0", "", ""});
      }
      // Links with neither section= nor category=, such as a blog link, give no row.
      if (!Contains(link, "category=")) return true;
    }
    std::string category = "0";
    std::string categoryName;
    if (Contains(link, "category=")) {
      ++subsections;
      category = std::string(SplitPart(link, '=', 2));
      // ProperCase has already turned "&gt;" into "&Gt;", hence the capitals: "cars &gt; trucks"
      // ends as "Cars > Trucks".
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

bool BackpageCitiesStep(const std::string& userAgent) {
  return PageStep("Grabbing BP Cities", &kBpCities,
                  "Downloading " + std::string(kBackpageWebName) + " front page for city list", PlainPage(kBackpageHomeHost, "/"),
                  "cityLinkList", ScanBackpageCities, "City data", userAgent, FatalLine::Deferred);
}

bool BackpageSectionsStep(const std::string& userAgent) {
  return PageStep("Grabbing BP Sections", &kBpSections,
                  "Downloading Los Angeles " + std::string(kBackpageWebName) + " front page for section list",
                  PlainPage(kBackpageLosAngelesHost, "/online/classifieds/index"), "indexSectionButtons", ScanBackpageSections,
                  "Section data", userAgent);
}

}  // namespace

// The front page is asked at the download's start, beside the other sites' first pages.
const bool kFirstPageNamed = RegisterFirstCatalogPage(SiteId::Backpage, [] {
  return FirstCatalogPage{PlainPage(kBackpageHomeHost, "/"), "cityLinkList"};
});

bool BackpageSteps(const std::string& userAgent) {
  return TwoSteps(SiteId::Backpage, FatalLine::Indented, BackpageCitiesStep, BackpageSectionsStep, userAgent);
}

}  // namespace vemtrix::catalogs
