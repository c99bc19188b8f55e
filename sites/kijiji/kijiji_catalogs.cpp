// Steps 8 and 9 of the catalog download: Kijiji's sections (from the US Los
// Angeles page) and cities (from the Canadian front page, and from the US
// front page and the state pages it links to).
#include <string>

#include "catalogs/catalog_harvest.h"
#include "catalogs/catalog_walk.h"
#include "core/frontend.h"
#include "core/json_reader.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/web_address.h"
#include "harvest/http_get.h"
#include "harvest/site_pace.h"
#include "sites/kijiji/kijiji.h"
#include "platform/platform.h"

namespace vemtrix {

std::string FoldAccents(std::string_view text) {
  // Two-byte UTF-8 sequences (lead byte 0xC3 or 0xC5) and their ASCII forms.
  struct Fold {
    unsigned char lead;
    unsigned char trail;
    const char* ascii;
  };
  static constexpr Fold kFolds[] = {
      {0xC3, 0x80, "A"}, {0xC3, 0xA0, "a"}, {0xC3, 0x82, "A"}, {0xC3, 0xA2, "a"},  {0xC3, 0x87, "C"},
      {0xC3, 0xA7, "c"}, {0xC3, 0x89, "E"}, {0xC3, 0xA9, "e"}, {0xC3, 0x88, "E"},  {0xC3, 0xA8, "e"},
      {0xC3, 0x8A, "E"}, {0xC3, 0xAA, "e"}, {0xC3, 0x8B, "E"}, {0xC3, 0xAB, "e"},  {0xC3, 0x8E, "I"},
      {0xC3, 0xAE, "i"}, {0xC3, 0x8F, "I"}, {0xC3, 0xAF, "i"}, {0xC3, 0x94, "O"},  {0xC3, 0xB4, "o"},
      {0xC5, 0x92, "OE"}, {0xC5, 0x93, "oe"}, {0xC3, 0x99, "U"}, {0xC3, 0xB9, "u"}, {0xC3, 0x9B, "U"},
      {0xC3, 0xBB, "u"}, {0xC3, 0x9C, "U"}, {0xC3, 0xBC, "u"}, {0xC5, 0xB8, "Y"},  {0xC3, 0xBF, "y"},
  };
  // A lead byte is never a trail byte, so one left-to-right pass replaces
  // exactly what replacing each sequence in turn would.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const char* ascii = nullptr;
    if ((lead == 0xC3 || lead == 0xC5) && i + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      for (const Fold& fold : kFolds) {
        if (fold.lead == lead && fold.trail == trail) ascii = fold.ascii;
      }
    }
    if (ascii != nullptr) {
      out += ascii;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool SplitKijijiSectionUrl(std::string_view url, std::string& dir, std::string& id) {
  dir.clear();
  id.clear();
  constexpr std::string_view kCom = ".com/";
  constexpr std::string_view kCatId = "?catId=";
  const std::size_t com = url.find(kCom);
  if (com == std::string_view::npos) return false;
  const std::string_view rest = url.substr(com + kCom.size());
  const std::size_t catId = rest.find(kCatId);
  if (catId == std::string_view::npos) return false;
  dir = std::string(rest.substr(0, rest.find('/')));
  id = std::string(rest.substr(catId + kCatId.size()));
  return true;
}

namespace catalogs {
namespace {

constexpr std::string_view kSectionTitle = "<h2 class=\"title\">";
constexpr std::string_view kSubsection = "<li><a href=\"";
constexpr std::string_view kProvince = "<h2 class=\"homeMetaCatName\">";
constexpr std::string_view kStatesMarker = "please click on your state below";
constexpr std::string_view kCitiesMarker = "Please select a city below";

}  // namespace

KijijiSectionScan ScanKijijiSections(std::string_view page) {
  KijijiSectionScan scan;
  std::size_t title = page.find(kSectionTitle);
  while (title != npos) {
    const std::size_t href = page.find("href=", title);
    if (href == npos) {
      scan.broken = true;
      return scan;
    }
    std::size_t linkEnd = 0;
    const std::string link(LinkAt(page, href + 5, &linkEnd));
    std::string name;
    std::size_t cursor = 0;
    LabelAt(page, linkEnd, name, cursor);
    name = ProperCase(name, WordBreak::Blank);
    if (link.empty() || name.empty()) {
      scan.broken = true;
      return scan;
    }
    std::string dir;
    std::string id;
    if (!SplitKijijiSectionUrl(link, dir, id)) return scan;  // the step ends with what it has
    scan.rows.push_back({name, id, dir, name});
    scan.log += name + " (" + id + "/" + dir + ")\r\n";

    const std::size_t nextTitle = page.find(kSectionTitle, cursor);
    for (std::size_t item = page.find(kSubsection, cursor); item != npos && item < nextTitle;
         item = page.find(kSubsection, cursor)) {
      std::size_t itemEnd = 0;
      const std::string itemLink(LinkAt(page, item + kSubsection.size(), &itemEnd));
      std::string label;
      if (!LabelAt(page, itemEnd, label, cursor)) break;
      label = ProperCase(label, WordBreak::Blank);
      std::string itemDir;
      std::string itemId;
      if (itemLink.empty() || label.empty() || !SplitKijijiSectionUrl(itemLink, itemDir, itemId)) break;
      scan.rows.push_back({name, itemId, itemDir, label});
      scan.log += "  " + label + " (" + itemId + "/" + itemDir + ")\r\n";
    }
    title = nextTitle;
  }
  return scan;
}

PageScan ScanKijijiCanada(std::string_view page) {
  PageScan scan;
  const std::string_view list = KeepThroughFirstCharOf(CutFrom(page, "<div class=\"catlist\">"), "</div>");
  std::size_t heading = list.find(kProvince);
  while (heading != npos) {
    std::string province;
    std::size_t cursor = 0;
    if (!LabelAt(list, heading, province, cursor)) break;
    province = FoldAccents(province);
    scan.log += "  " + province + "\r\n";
    const std::size_t nextHeading = list.find(kProvince, cursor);
    while (true) {
      const std::size_t item = Nearer(list.find("<li><a href=", cursor), list.find("<li><b><a href=", cursor));
      if (item == npos || item > nextHeading) break;
      const std::size_t open = list.find('"', item);
      const std::size_t close = open == npos ? npos : list.find('"', open + 1);
      if (close == npos) break;
      std::string city;
      if (!LabelAt(list, close, city, cursor)) break;
      const std::string link = FoldAccents(list.substr(open + 1, close - open - 1));
      city = FoldAccents(city);
      scan.rows.push_back({"Canada", province, city, link});
      scan.log += "    " + city + " (" + link + ")\r\n";
    }
    heading = nextHeading;
  }
  return scan;
}

std::vector<std::pair<std::string, std::string>> ScanKijijiStates(std::string_view page) {
  std::vector<std::pair<std::string, std::string>> states;
  const std::string_view list = CutFrom(page, kStatesMarker);
  constexpr std::string_view kAnchor = "<a href=";
  ForEachAnchor(list, kAnchor, [&](std::string& link, std::string& label) {
    // The list holds 100 states; further ones are left out.
    if (Contains(link, "/state/") && states.size() < kKijijiStateLimit) states.emplace_back(label, link);
    return true;
  });
  return states;
}

PageScan ScanKijijiStateCities(std::string_view page, std::string_view stateName) {
  PageScan scan;
  const std::string_view list = KeepThroughFirstCharOf(CutFrom(page, kCitiesMarker), "</div>");
  constexpr std::string_view kAnchor = "<a href=";
  ForEachAnchor(list, kAnchor, [&](std::string& link, std::string& label) {
    scan.rows.push_back({"United States", std::string(stateName), label, link});
    scan.log += "    " + label + " (" + link + ")\r\n";
    return true;
  });
  return scan;
}

bool KijijiSectionsStep(const std::string& userAgent) {
  ShowStepTitle("Grabbing KJ Sections");
  CatalogText out(&kKjSections);
  std::string page;
  // The site's first page: a failed download's fatal line is the caller's.
  const WebAddress front = PlainPage(kKijijiLosAngelesHost, "/");
  if (!FetchOrReport(front, "<h2 class=\"title\"", HttpRedirect::Follow, userAgent,
                     FatalLine::Deferred, page)) {
    return false;
  }
  KijijiSectionScan scan = ScanKijijiSections(page);
  out.Add(scan.rows);
  Log(scan.log);
  if (scan.broken) {
    ReportFailedDownload(front, FatalLine::Plain);
    return false;
  }
  return FinishStep(out, FatalLine::Plain, "Output written to KJsectlist.csv\r\n\r\n");
}

namespace {

// A state page's address (an https link stays on https). A link on the
// site itself ("/state/...") is taken on the US host.
WebAddress StatePage(const std::string& link) {
  if (!link.empty() && link[0] == '/') return PlainPage(kKijijiUsHost, link);
  WebAddress address;
  // Only pages of the site itself are read: another host's link leads nowhere.
  if (!ParseWebLink(link, address) || !OnSiteFamily(SiteId::Kijiji, address)) address = WebAddress();
  if (address.path.empty()) address.path = "/";
  return address;
}

}  // namespace

bool KijijiCitiesStep(const std::string& userAgent) {
  ShowStepTitle("Grabbing KJ Cities");
  CatalogText out(&kKjCities);
  Log("Processing Kijiji City Data\r\n");

  Log("Canada\r\n");
  std::string page;
  // The Canadian front page was UTF-8 already then (its names are folded
  // from their UTF-8 forms), declared or not.
  if (!FetchOrReport(PlainPage(kKijijiCanadaHost, "/"), "<div class=\"catlist\">", HttpRedirect::Follow, userAgent,
                     FatalLine::Plain, page, PageCharset::Utf8)) {
    return false;
  }
  PageScan canada = ScanKijijiCanada(page);
  out.Add(canada.rows);
  Log(canada.log);

  Log("United States");
  if (!FetchGoodPage(PlainPage(kKijijiUsHost, "/"), kStatesMarker, HttpRedirect::Follow, userAgent, page)) {
    Log("\r\n");
    ReportFailedDownload(PlainPage(kKijijiUsHost, "/"), FatalLine::Plain);
    return false;
  }
  const auto states = ScanKijijiStates(page);
  Log(" (Found " + std::to_string(states.size()) + " states)\r\n");
  for (const auto& [stateName, link] : states) {
    Log("  " + stateName + "\r\n");
    if (!FetchOrReport(StatePage(link), kCitiesMarker, HttpRedirect::Follow, userAgent, FatalLine::Plain, page)) {
      return false;
    }
    PageScan cities = ScanKijijiStateCities(page, stateName);
    out.Add(cities.rows);
    Log(cities.log);
  }

  return FinishStep(out, FatalLine::Plain, "Output written to KJcitylist.csv\r\n\r\n");
}

// ---------------------------------------------------------------- today

namespace {

// Today's host, and the root of its filters.
const WebAddress kTodayHost = SecurePage(kKijijiTodayHost, "");
constexpr std::string_view kTodayRootPath = "/b-canada/l0";
constexpr std::string_view kFilterMarker = "\"__typename\":\"AttributeValue\"";

// The values of the filter named name ("category", "location"): the JSON
// list after its "values": up to the list's end.
std::vector<FilterValue> FilterValues(std::string_view page, std::string_view name) {
  std::vector<FilterValue> values;
  const std::string marker = "\"__typename\":\"AttributeFilter\",\"name\":\"" + std::string(name) + "\"";
  const std::string_view rest = CutAfter(page, marker);
  const std::size_t open = rest.find("\"values\":[");
  if (open == npos) return values;
  const std::string_view list = rest.substr(open + 9);
  // The values are objects without lists inside: the first "]" outside a
  // string ends the list.
  std::size_t end = 0;
  bool inString = false;
  for (; end < list.size(); ++end) {
    const char c = list[end];
    if (inString && c == '\\') ++end;
    else if (c == '"') inString = !inString;
    else if (!inString && c == ']') break;
  }
  JsonValue json;
  if (end >= list.size() || !ReadJson(list.substr(0, end + 1), json)) return values;
  for (const JsonValue& item : json.items) {
    FilterValue value{item.MemberText("label"), item.MemberText("value"), item.MemberText("parentValue"),
                      item.MemberText("seoUrl")};
    if (!value.label.empty() && !value.value.empty()) values.push_back(std::move(value));
  }
  return values;
}

// The path segments of a filter's search address after "/b-", query left out.
std::vector<std::string_view> SeoSegments(std::string_view seoUrl) {
  std::vector<std::string_view> segments;
  std::string_view rest = CutBefore(CutAfter(seoUrl, "kijiji.ca/b-"), "?");
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    segments.push_back(rest.substr(0, slash));
    if (slash == npos) break;
    rest.remove_prefix(slash + 1);
  }
  return segments;
}

std::vector<const FilterValue*> ChildrenOf(const std::vector<FilterValue>& values, const std::string& parent) {
  std::vector<const FilterValue*> children;
  for (const FilterValue& value : values) {
    if (value.parent == parent && value.value != parent) children.push_back(&value);
  }
  return children;
}


// A page of today's site at its pace (KijijiPaceMs), as searches ask it: a
// 429 is waited out within the same bounds, and Cancel ends a wait.
std::string FetchAtKijijiPace(const std::string& path, const std::string& userAgent, HttpOutcome& outcome,
                              const std::function<bool()>& stop = [] { return HarvestStopped(); }) {
  const auto waitOut = [&stop](int seconds) {
    Log("  (the site asks to wait " + std::to_string(seconds) + " s)\r\n");
    return platform::SleepMsUnless(seconds * 1000, stop);
  };
  return ResponseInUtf8(PacedHttpGet(KijijiRequestPaceMs(kTodayHost, kLayout2026, AppSettings().KijijiPaceMs),
                                     waitOut, AtPath(kTodayHost, path), HttpRedirect::Follow, HttpDisplay::Quiet,
                                     userAgent, &outcome, kHttpMaxResponseBytes, stop),
                        PageCharset::Utf8);
}

// Reads the filters of one of the site's search pages, at the site's pace
// (the front search page was asked just before the walk).
bool FetchFilters(const std::string& address, const std::string& userAgent, KijijiFilters& filters) {
  WebAddress target;
  if (!ParseWebLink(address, target) || !target.secure || ToLower(target.host) != kKijijiTodayHost) {
    Log("\r\n  Not a search page of the site: " + address + "\r\n");
    return false;
  }
  const std::string path = target.path.empty() ? "/" : target.path;
  for (int attempt = 1; attempt <= kFetchAttempts && !HarvestStopped(); ++attempt) {
    HttpOutcome outcome;
    const std::string page = FetchAtKijijiPace(path, userAgent, outcome);
    if (HttpWaitGivenUp(outcome)) Log("  (" + HttpFailure(outcome) + ")\r\n");
    if (!HttpFailed(outcome) && outcome.status == 200) {
      filters = ScanKijijiFilters(page);
      if (!filters.locations.empty() || !filters.categories.empty()) return true;
    }
    if (attempt < kFetchAttempts && !HarvestPause(kFetchRetryWaitMs)) break;
  }
  ReportFailedDownload(AtPath(kTodayHost, path), FatalLine::Plain);
  return false;
}

// Steps 8 and 9 from the filters; root is the front search page's. A
// first run writes what the root page gives (the top categories, the
// provinces) at once and leaves the walk below them to go on after it
// (ContinueCatalogWalk); a download again walks it all first, since it
// keeps the catalogs in use until the new ones are whole.
bool KijijiTodaySteps(const std::string& userAgent, const KijijiFilters& root) {
  Log("Kijiji's 2009 pages do not answer: reading the filters of its search pages instead.\r\n\r\n");
  ShowStepTitle("Grabbing KJ Sections");
  Log("Reading " + WebLinkText(AtPath(kTodayHost, kTodayRootPath)) + "\r\n");
  KijijiWalk walk = StartKijijiWalk(root);
  const bool whole = HarvestKeepsCatalogs();
  if (whole) {
    KijijiWalkNode* category = nullptr;
    KijijiWalkNode* location = nullptr;
    for (std::string path = NextKijijiWalkPage(walk, &category, &location); !path.empty();
         path = NextKijijiWalkPage(walk, &category, &location)) {
      KijijiFilters filters;
      if (!FetchFilters(WebLinkText(AtPath(kTodayHost, path)), userAgent, filters)) return false;
      ApplyKijijiWalkPage(walk, category, location, filters);
    }
  }
  PageScan sections;
  PageScan cities;
  KijijiWalkRows(walk, sections, cities);
  if (sections.rows.empty() || cities.rows.empty()) {
    ReportFailedDownload(AtPath(kTodayHost, kTodayRootPath), FatalLine::Plain);
    return false;
  }
  const int left = KijijiWalkPagesLeft(walk);
  // The walk's state goes first: catalogs ahead of it are walked again, never lost.
  if (!whole && left > 0 && !platform::WriteWholeFile(platform::ProgramDirectory() + kCatalogWalkFileName,
                                                      KijijiWalkText(walk))) {
    Log("\r\n  Could not write " + platform::ProgramDirectory() + kCatalogWalkFileName + "\r\n");
    ReportFatal(FatalLine::Plain);
    return false;
  }
  CatalogText sectionsOut(&kKjSections);
  sectionsOut.Add(sections.rows);
  Log(sections.log);
  if (!FinishStep(sectionsOut, FatalLine::Plain, "Output written to KJsectlist.csv\r\n\r\n")) return false;

  ShowStepTitle("Grabbing KJ Cities");
  Log("Processing Kijiji City Data\r\nCanada\r\n");
  CatalogText citiesOut(&kKjCities);
  citiesOut.Add(cities.rows);
  Log(cities.log);
  if (!FinishStep(citiesOut, FatalLine::Plain, "Output written to KJcitylist.csv\r\n\r\n")) return false;
  if (!whole && left > 0) {
    Log("The sections and cities below these are read after this download, at the site's pace (" +
        std::to_string(left) + " pages or more), and added as they come.\r\n");
  }
  Log("Kijiji will be read as it is today (2026).\r\n");
  NoteHarvestedLayout(SiteId::Kijiji, kLayout2026);
  return true;
}

std::string CityAddress(const FilterValue& location) {
  return WebLinkText(AtPath(kTodayHost, "/b-" + KijijiLocationSlug(location.seoUrl) + "/l" + location.value));
}

}  // namespace

void AddSection(PageScan& scan, const std::string& master, const FilterValue& value, const char* indent) {
  const std::string slug = KijijiCategorySlug(value.seoUrl);
  const std::string& name = value.label;
  scan.rows.push_back({master, value.value, slug, name});
  scan.log += indent + name + " (" + value.value + "/" + slug + ")\r\n";
}

void AddCity(PageScan& scan, const std::string& province, const FilterValue& city) {
  const std::string& name = city.label;
  const std::string address = CityAddress(city);
  scan.rows.push_back({"Canada", province, name, address});
  scan.log += "    " + name + " (" + address + ")\r\n";
}

KijijiFilters ScanKijijiFilters(std::string_view page) {
  KijijiFilters filters;
  if (!Contains(page, kFilterMarker)) return filters;
  filters.categories = FilterValues(page, "category");
  filters.locations = FilterValues(page, "location");
  return filters;
}

std::string KijijiCategorySlug(std::string_view seoUrl) {
  const auto segments = SeoSegments(seoUrl);
  return segments.size() == 3 ? std::string(segments[0]) : std::string();
}

std::string KijijiLocationSlug(std::string_view seoUrl) {
  const auto segments = SeoSegments(seoUrl);
  return segments.size() >= 2 ? std::string(segments[segments.size() - 2]) : std::string();
}

bool WalkKijijiSections(const KijijiFilters& root, const FilterFetch& fetch, PageScan& scan) {
  for (const FilterValue* top : ChildrenOf(root.categories, "0")) {
    const std::string& master = top->label;
    AddSection(scan, master, *top, "");
    KijijiFilters below;
    if (!fetch(top->seoUrl, below)) return false;
    for (const FilterValue* child : ChildrenOf(below.categories, top->value)) {
      AddSection(scan, master, *child, "  ");
      KijijiFilters further;
      if (!fetch(child->seoUrl, further)) return false;
      for (const FilterValue* grandchild : ChildrenOf(further.categories, child->value)) {
        AddSection(scan, master, *grandchild, "    ");
      }
    }
  }
  return !scan.rows.empty();
}

bool WalkKijijiCities(const KijijiFilters& root, const FilterFetch& fetch, PageScan& scan) {
  for (const FilterValue* province : ChildrenOf(root.locations, "0")) {
    const std::string& state = province->label;
    scan.log += "  " + state + "\r\n";
    KijijiFilters regions;
    if (!fetch(province->seoUrl, regions)) return false;
    for (const FilterValue* region : ChildrenOf(regions.locations, province->value)) {
      KijijiFilters cities;
      if (!fetch(region->seoUrl, cities)) return false;
      const auto inRegion = ChildrenOf(cities.locations, region->value);
      if (inRegion.empty()) AddCity(scan, state, *region);
      for (const FilterValue* city : inRegion) AddCity(scan, state, *city);
    }
  }
  return !scan.rows.empty();
}

namespace {

// Today's front search page answers as the site's when it lists provinces.
TodayFirstPage FetchTodayRoot(const std::string& userAgent, const std::function<bool()>& stop) {
  TodayFirstPage root;
  root.page = FetchAtKijijiPace(std::string(kTodayRootPath), userAgent, root.outcome, stop);
  root.recognised = !HttpFailed(root.outcome) && root.outcome.status == 200 &&
                    !ChildrenOf(ScanKijijiFilters(root.page).locations, "0").empty();
  return root;
}

}  // namespace

// The Los Angeles page is asked at the download's start, beside the other
// sites' first pages, and today's front search page beside it.
const bool kFirstPageNamed = RegisterFirstCatalogPage(SiteId::Kijiji, [] {
  return FirstCatalogPage{PlainPage(kKijijiLosAngelesHost, "/"), "<h2 class=\"title\"", PageCharset::Windows1252,
                          FetchTodayRoot};
});

bool KijijiSteps(const std::string& userAgent) {
  if (KijijiSectionsStep(userAgent)) {
    if (!KijijiCitiesStep(userAgent)) return false;
    NoteHarvestedLayout(SiteId::Kijiji, kLayout2009);
    return true;
  }
  if (FirstRunResult.load() == -1) return false;  // reported already
  // The first 2009 page could not be had (its line is logged): today's site
  // has one front search page whose filters lead to the rest. One try,
  // asked beside the page of 2009.
  const bool hostGone = LastFetchHostNotFound();
  const TodayFirstPage root = TakeTodayFirstPage(SiteId::Kijiji, userAgent);
  if (root.recognised) return KijijiTodaySteps(userAgent, ScanKijijiFilters(root.page));
  if (hostGone && root.outcome.end == HttpReadEnd::HostNotFound) return LeaveSiteGone(SiteId::Kijiji);
  ReportFatal(FatalLine::Plain);
  return false;
}

}  // namespace catalogs
}  // namespace vemtrix
