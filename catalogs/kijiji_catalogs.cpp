// Steps 8 and 9 of the catalog download: Kijiji's sections (from the US Los
// Angeles page) and cities (from the Canadian front page, and from the US
// front page and the state pages it links to).
#include <string>

#include "catalogs/catalog_harvest.h"
#include "catalogs/harvest_steps.h"
#include "core/frontend.h"
#include "core/text.h"
#include "harvest/http_get.h"
#include "harvest/sites.h"

namespace vemtrix {

// Copies byte by byte, except that a listed lead byte followed by a listed trail byte becomes the
// pair's ASCII text and the trail is skipped. Each replacement is no longer than the two bytes it
// replaces, so the output never outgrows the reserved input size. Unlisted pairs are copied
// unchanged.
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
    // The i + 1 bound keeps the trail read inside text, so a lead byte in the last position is
    // copied as is.
    if ((lead == 0xC3 || lead == 0xC5) && i + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      for (const Fold& fold : kFolds) {
        // The loop goes on after a match, so the last matching entry would win.
        if (fold.lead == lead && fold.trail == trail) ascii = fold.ascii;
      }
    }
    if (ascii != nullptr) {
      out += ascii;
      // Skips the trail byte so it is not copied on the next pass.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits at the first ".com/". The dir is the rest up to the next '/', and the id is everything
// after "?catId=". For example "x.com/cars/list?catId=27" gives dir "cars" and id "27".
bool SplitKijijiSectionUrl(std::string_view url, std::string& dir, std::string& id) {
  // Both are cleared first, so a false return leaves them empty.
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
// These texts serve both as the markers a fetched page must hold and as the points where the
// scanners cut the page.
constexpr std::string_view kStatesMarker = "please click on your state below";
constexpr std::string_view kCitiesMarker = "Please select a city below";

}  // namespace

// For each section title, the first href after it gives the link, and its label gives the name.
// That yields the row {name, id, dir, name}, followed by a row {name, item id, item dir, item
// label} for each subsection before the next title. A title with no href, or with an empty link or
// name, sets broken and returns the rows so far. A link SplitKijijiSectionUrl rejects ends the
// scan without broken. A bad subsection ends only that section's items.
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
    // The cursor, moved to the label's '>', is where the subsection and next-title searches
    // resume.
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

    // The next title bounds this section's items. When there is none it is npos, so every
    // remaining item belongs here.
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

// The list is cut at the catlist div. Each province heading, then each plain or bold list item
// before the next heading, yields {"Canada", province, city, link}. The link is the text between
// the item's first two double quotes, and both link and city have their accents folded.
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
      // Nearer takes whichever item form comes first. An item past the next heading belongs to the
      // next province.
      const std::size_t item = Nearer(list.find("<li><a href=", cursor), list.find("<li><b><a href=", cursor));
      if (item == npos || item > nextHeading) break;
      const std::size_t open = list.find('"', item);
      const std::size_t close = open == npos ? npos : list.find('"', open + 1);
      if (close == npos) break;
      std::string city;
      // Reading the label from the closing quote moves the cursor past this item, so the next
      // search starts after it.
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

// Pairs are (name, link). Only links containing "/state/" count, and the visitor always returns
// true, so every anchor after the marker is looked at.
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

// Every anchor of the cut list counts as a city, with no filtering. The state's name is the one
// found on the front page.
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
  CatalogText out(CatalogId::KjSections);
  std::string page;
  // The site's first page: a failed download's fatal line is the caller's.
  if (!FetchOrReport(kKijijiLosAngelesHost, "/", "<h2 class=\"title\"", HttpRedirect::Follow, userAgent,
                     FatalLine::Deferred, page)) {
    return false;
  }
  // The rows read before a break are still added and logged. A broken scan then ends the run with
  // the Plain line, and no file is written.
  KijijiSectionScan scan = ScanKijijiSections(page);
  out.Add(scan.rows);
  Log(scan.log);
  if (scan.broken) {
    ReportFailedDownload(kKijijiLosAngelesHost, "/", FatalLine::Plain);
    return false;
  }
  return FinishStep(out, FatalLine::Plain, "Output written to KJsectlist.csv\r\n\r\n");
}

namespace {

// A state page's link: host and path (an "https://" stays on the host). A link on the site itself ("/state/...") is taken on the US
// host.
void SplitStateLink(const std::string& link, std::string& host, std::string& path) {
  // A site-relative link is asked on the US host as it stands.
  if (!link.empty() && link[0] == '/') {
    host = kKijijiUsHost;
    path = link;
    return;
  }
  WebAddress address;
  // Only pages of the site itself are read: another host's link leads nowhere.
  if (ParseWebLink(link, address) && SiteOfHost(address.host) == SiteId::Kijiji) {
    host = HostText(address);
    path = address.path;
  } else {
    host.clear();
    path.clear();
  }
  // A link with no path gets "/", as does a rejected link, whose host is left empty.
  if (path.empty()) path = "/";
}

}  // namespace

// Reads Canada, then the US front page for its states, then each state page in turn. Any failed
// fetch ends the run with the Plain line, so the file is written only after every state has been
// read.
bool KijijiCitiesStep(const std::string& userAgent) {
  ShowStepTitle("Grabbing KJ Cities");
  CatalogText out(CatalogId::KjCities);
  Log("Processing Kijiji City Data\r\n");

  Log("Canada\r\n");
  std::string page;
  if (!FetchOrReport(kKijijiCanadaHost, "/", "<div class=\"catlist\">", HttpRedirect::Follow, userAgent,
                     FatalLine::Plain, page)) {
    return false;
  }
  PageScan canada = ScanKijijiCanada(page);
  out.Add(canada.rows);
  Log(canada.log);

  // No line break here: the state count, or the "\r\n" on failure, finishes this log line.
  Log("United States");
  // FetchGoodPage is called rather than FetchOrReport so that the open log line is ended before
  // the failure is reported.
  if (!FetchGoodPage(kKijijiUsHost, "/", kStatesMarker, HttpRedirect::Follow, userAgent, page)) {
    Log("\r\n");
    ReportFailedDownload(kKijijiUsHost, "/", FatalLine::Plain);
    return false;
  }
  const auto states = ScanKijijiStates(page);
  Log(" (Found " + std::to_string(states.size()) + " states)\r\n");
  for (const auto& [stateName, link] : states) {
    Log("  " + stateName + "\r\n");
    std::string host;
    std::string path;
    SplitStateLink(link, host, path);
    // Each state page must hold the cities marker. One state failing ends the whole step, and the
    // rows of earlier states are not written.
    if (!FetchOrReport(host, path, kCitiesMarker, HttpRedirect::Follow, userAgent, FatalLine::Plain, page)) {
      return false;
    }
    PageScan cities = ScanKijijiStateCities(page, stateName);
    out.Add(cities.rows);
    Log(cities.log);
  }

  return FinishStep(out, FatalLine::Plain, "Output written to KJcitylist.csv\r\n\r\n");
}

}  // namespace catalogs
}  // namespace vemtrix
