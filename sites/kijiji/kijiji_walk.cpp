// Kijiji's catalogs of today, walked down both filter trees at once: one
// page names a category and a location, and both of its lists are read.
// The walk's state is plain data, so a first run can write what the root
// page gives, keep the state in a file and go on later.
#include <algorithm>
#include <string>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_walk.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "core/web_address.h"
#include "harvest/http_get.h"
#include "harvest/site_pace.h"
#include "platform/platform.h"
#include "sites/kijiji/kijiji.h"

namespace vemtrix {
namespace catalogs {
namespace {

// Nodes at this depth are created already marked asked, so no page is ever fetched for them.
// ReadKijijiWalk also rejects any saved depth above it.
constexpr int kDeepest = 3;  // the trees' third level is listed, never asked
// This must be the first field of the state text's first line, or ReadKijijiWalk refuses the text.
constexpr std::string_view kWalkHeader = "Kijiji walk 1";

// Appends the values whose parent is this node, keeping their order. It skips a value naming the
// parent itself and any id already present, so a page repeating a known node adds no duplicate.
// Depth is the parent's plus one.
void AddChildren(std::vector<KijijiWalkNode>& nodes, const KijijiWalkNode& parent,
                 const std::vector<FilterValue>& values) {
  for (const FilterValue& value : values) {
    if (value.parent != parent.id || value.value == parent.id) continue;
    bool known = false;
    for (const KijijiWalkNode& node : nodes) known = known || node.id == value.value;
    if (known) continue;
    KijijiWalkNode child{value.value, value.parent, value.label, value.seoUrl, parent.depth + 1, false};
    child.asked = child.depth >= kDeepest;
    nodes.push_back(std::move(child));
  }
}

// A node still to ask: it has a page (its address names its slug).
bool Pending(const KijijiWalkNode& node, bool location) {
  // A node whose address yields no slug is never fetched, yet it stays in the tree and is still
  // listed by KijijiWalkRows.
  if (node.asked) return false;
  return !(location ? KijijiLocationSlug(node.seoUrl) : KijijiCategorySlug(node.seoUrl)).empty();
}

// The pointer goes into the vector and is valid only until that vector grows. This is why
// ApplyKijijiWalkPage marks the node and copies it before adding children.
KijijiWalkNode* FirstPending(std::vector<KijijiWalkNode>& nodes, bool location) {
  for (KijijiWalkNode& node : nodes) {
    if (Pending(node, location)) return &node;
  }
  return nullptr;
}

int CountPending(const std::vector<KijijiWalkNode>& nodes, bool location) {
  int count = 0;
  for (const KijijiWalkNode& node : nodes) count += Pending(node, location) ? 1 : 0;
  return count;
}

// Field order matches the child built in AddChildren: label, id as value, parent, seoUrl.
FilterValue ValueOf(const KijijiWalkNode& node) { return {node.label, node.id, node.parent, node.seoUrl}; }

// Visits children in stored order. A node naming itself as its parent is skipped, which keeps
// AddDescendants from recursing on it forever.
template <typename Visit>
void ForEachChild(const std::vector<KijijiWalkNode>& nodes, const std::string& parent, Visit visit) {
  for (const KijijiWalkNode& node : nodes) {
    if (node.parent == parent && node.id != parent) visit(node);
  }
}

// One field of the state file: tabs and line breaks never occur in the
// site's names and addresses; should one, it becomes a space.
std::string Field(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

// n tabs give n+1 fields, so an empty line gives one empty field. For example, "a\tb\t" gives
// {"a", "b", ""}.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.emplace_back(line.substr(0, tab));
    if (tab == std::string_view::npos) break;
    line.remove_prefix(tab + 1);
  }
  return fields;
}

}  // namespace

// The root is a pseudo-node with id "0" and depth 0, so top-level values (parent "0") become depth
// 1. Root values with any other parent are dropped here.
KijijiWalk StartKijijiWalk(const KijijiFilters& root) {
  KijijiWalk walk;
  const KijijiWalkNode all{"0", "", "", "", 0, true};
  AddChildren(walk.categories, all, root.categories);
  AddChildren(walk.locations, all, root.locations);
  return walk;
}

// Pairs the first pending category with the first pending location, so one fetch advances both
// trees. When one tree is done, "canada" and location 0 stand in for it. For example, category 10
// with slug buy-sell and location 1700199 with slug calgary give
// "/b-buy-sell/calgary/c10l1700199"; a location alone gives "/b-calgary/l1700199"; nothing pending
// gives "". The out-pointers must reach ApplyKijijiWalkPage before anything else changes the walk.
std::string NextKijijiWalkPage(KijijiWalk& walk, KijijiWalkNode** category, KijijiWalkNode** location) {
  *category = FirstPending(walk.categories, false);
  *location = FirstPending(walk.locations, true);
  if (*category == nullptr && *location == nullptr) return {};
  const std::string where =
      *location != nullptr ? KijijiLocationSlug((*location)->seoUrl) : std::string("canada");
  const std::string locationId = *location != nullptr ? (*location)->id : std::string("0");
  if (*category == nullptr) return "/b-" + where + "/l" + locationId;
  return "/b-" + KijijiCategorySlug((*category)->seoUrl) + "/" + where + "/c" + (*category)->id + "l" + locationId;
}

// Each non-null node is marked asked and gains the page's values that name it as parent; values
// naming other parents are ignored. pagesAsked grows by one per call, even when both nodes are
// null.
void ApplyKijijiWalkPage(KijijiWalk& walk, KijijiWalkNode* category, KijijiWalkNode* location,
                         const KijijiFilters& filters) {
  // The nodes are copied first: adding children may move the vectors.
  if (category != nullptr) {
    category->asked = true;
    const KijijiWalkNode parent = *category;
    AddChildren(walk.categories, parent, filters.categories);
  }
  if (location != nullptr) {
    location->asked = true;
    const KijijiWalkNode parent = *location;
    AddChildren(walk.locations, parent, filters.locations);
  }
  ++walk.pagesAsked;
}

// Each page serves one node of each tree, so the pages left is the larger pending count. For
// example, 5 categories and 12 locations give 12. Children found later can raise it again.
int KijijiWalkPagesLeft(const KijijiWalk& walk) {
  const int categories = CountPending(walk.categories, false);
  const int locations = CountPending(walk.locations, true);
  return categories > locations ? categories : locations;
}

// Rebuilds both scans from nothing. Categories go down three levels, indented by none, two or four
// spaces under their top-level label. A province not yet asked is its own row. An asked province
// lists each region's cities, or the region itself when it has none, so an asked province with no
// regions leaves only its log line.
void KijijiWalkRows(const KijijiWalk& walk, PageScan& sections, PageScan& cities) {
  sections = PageScan();
  cities = PageScan();
  ForEachChild(walk.categories, "0", [&](const KijijiWalkNode& top) {
    const std::string& master = top.label;
    AddSection(sections, master, ValueOf(top), "");
    ForEachChild(walk.categories, top.id, [&](const KijijiWalkNode& child) {
      AddSection(sections, master, ValueOf(child), "  ");
      ForEachChild(walk.categories, child.id,
                   [&](const KijijiWalkNode& grandchild) { AddSection(sections, master, ValueOf(grandchild), "    "); });
    });
  });
  ForEachChild(walk.locations, "0", [&](const KijijiWalkNode& province) {
    const std::string& state = province.label;
    cities.log += "  " + state + "\r\n";
    if (!province.asked) {
      AddCity(cities, state, ValueOf(province));
      return;
    }
    ForEachChild(walk.locations, province.id, [&](const KijijiWalkNode& region) {
      bool any = false;
      ForEachChild(walk.locations, region.id, [&](const KijijiWalkNode& city) {
        AddCity(cities, state, ValueOf(city));
        any = true;
      });
      if (!any) AddCity(cities, state, ValueOf(region));
    });
  });
}

namespace {

// The address of a location's row, as its catalog row holds it, without
// scheme, case or last slash (as saved searches and ticks compare it).
std::string PlaceIdentity(std::string_view address) {
  // Lowercases the address, drops the scheme through WithoutScheme, then drops one trailing slash,
  // so addresses differing only in these compare equal.
  std::string identity(WithoutScheme(ToLower(address)));
  if (!identity.empty() && identity.back() == '/') identity.pop_back();
  return identity;
}

// Takes the address from the fourth column that AddCity writes, so a node's address is exactly
// what its catalog row would hold.
std::string PlaceAddress(const KijijiWalkNode& node) {
  PageScan scan;
  AddCity(scan, "", ValueOf(node));
  return scan.rows.front()[3];
}

// Depth-first: each child's address comes before those of its own children.
void AddDescendants(const std::vector<KijijiWalkNode>& nodes, const std::string& id, std::vector<std::string>& out) {
  ForEachChild(nodes, id, [&](const KijijiWalkNode& child) {
    out.push_back(PlaceAddress(child));
    AddDescendants(nodes, child.id, out);
  });
}

}  // namespace

// Only the first location whose address matches is expanded. No match, or a match without
// children, gives an empty list.
std::vector<std::string> KijijiWalkPlacesBelow(const KijijiWalk& walk, std::string_view address) {
  std::vector<std::string> below;
  const std::string identity = PlaceIdentity(address);
  for (const KijijiWalkNode& node : walk.locations) {
    if (PlaceIdentity(PlaceAddress(node)) != identity) continue;
    AddDescendants(walk.locations, node.id, below);
    break;
  }
  return below;
}

// The header carries pagesAsked. Then comes one CRLF line per node, categories before locations,
// with fields kind, depth, asked (1/0), id, parent, label and seoUrl. For example:
// "L\t2\t1\t1700199\t9003\tCalgary\t...".
std::string KijijiWalkText(const KijijiWalk& walk) {
  std::string text = std::string(kWalkHeader) + "\t" + std::to_string(walk.pagesAsked) + "\r\n";
  const auto add = [&text](const char* kind, const KijijiWalkNode& node) {
    text += std::string(kind) + "\t" + std::to_string(node.depth) + "\t" + (node.asked ? "1" : "0") + "\t" +
            Field(node.id) + "\t" + Field(node.parent) + "\t" + Field(node.label) + "\t" + Field(node.seoUrl) + "\r\n";
  };
  for (const KijijiWalkNode& node : walk.categories) add("C", node);
  for (const KijijiWalkNode& node : walk.locations) add("L", node);
  return text;
}

// Parses into a fresh walk and replaces the caller's walk only on success, so bad text leaves it
// untouched. LF or CRLF line ends are accepted and blank lines after the header are skipped. Any
// malformed line fails the whole read; since atoi gives 0 for non-numbers, a depth of "x" fails
// the depth check.
bool ReadKijijiWalk(std::string_view text, KijijiWalk& walk) {
  KijijiWalk read;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string> fields = SplitTabs(line);
    if (first) {
      if (fields.size() != 2 || fields[0] != kWalkHeader) return false;
      read.pagesAsked = std::atoi(fields[1].c_str());
      first = false;
      continue;
    }
    if (line.empty()) continue;
    if (fields.size() != 7 || (fields[0] != "C" && fields[0] != "L")) return false;
    KijijiWalkNode node{fields[3], fields[4], fields[5], fields[6], std::atoi(fields[1].c_str()), fields[2] == "1"};
    if (node.id.empty() || node.depth < 1 || node.depth > kDeepest) return false;
    (fields[0] == "C" ? read.categories : read.locations).push_back(std::move(node));
  }
  // Still true only when the text held no line at all.
  if (first) return false;
  walk = std::move(read);
  return true;
}

}  // namespace catalogs

// ---------------------------------------------------------------- the walk after the first run

namespace {

std::string WalkFilePath() { return platform::ProgramDirectory() + kCatalogWalkFileName; }

// The second catalog is written only if the first write succeeded; the result is true only when
// both were written.
bool WriteWalkCatalogs(const catalogs::KijijiWalk& walk) {
  catalogs::PageScan sections;
  catalogs::PageScan cities;
  catalogs::KijijiWalkRows(walk, sections, cities);
  catalogs::CatalogText sectionsOut(&kKjSections);
  sectionsOut.Add(sections.rows);
  catalogs::CatalogText citiesOut(&kKjCities);
  citiesOut.Add(cities.rows);
  return platform::WriteWholeFile(CatalogFilePath(&kKjSections), FileBytesFor(sectionsOut.Text())) &&
         platform::WriteWholeFile(CatalogFilePath(&kKjCities), FileBytesFor(citiesOut.Text()));
}

}  // namespace

// A walk under way is marked only by its state file existing.
bool CatalogWalkPending() { return platform::FileExists(WalkFilePath()); }

void ForgetCatalogWalk() {
  if (CatalogWalkPending()) platform::DeleteFileAt(WalkFilePath());
}

// An empty folder means the program directory. A file that cannot be read or parsed is skipped,
// and the first non-empty result wins.
std::vector<std::string> CatalogWalkPlacesBelow(const std::string& address, const std::string& folder) {
  const std::string in = folder.empty() ? platform::ProgramDirectory() : folder;
  // The walk under way first: a finished one's file may be an earlier download's.
  for (const char* name : {kCatalogWalkFileName, kCatalogWalkDoneFileName}) {
    std::string text;
    catalogs::KijijiWalk walk;
    if (!platform::ReadWholeFile(in + name, text) || !catalogs::ReadKijijiWalk(text, walk)) continue;
    std::vector<std::string> below = catalogs::KijijiWalkPlacesBelow(walk, address);
    if (!below.empty()) return below;
  }
  return {};
}

// Entries found in the city catalog's key column stay as they are. Any other entry, such as a
// province the walk replaced with its cities, keeps its place and has the addresses below it
// appended. An address already named in the growing list is not added again. For example, "X" with
// places A and B below gives "X,A,B".
std::string WithCatalogWalkPlacesBelow(const std::string& cities, const std::string& folder) {
  std::vector<std::string> entries;
  // Using <= keeps empty entries: "" gives one empty entry, and "a," gives "a" and "".
  for (std::size_t start = 0; start <= cities.size();) {
    const std::size_t comma = std::min(cities.find(',', start), cities.size());
    entries.push_back(cities.substr(start, comma - start));
    start = comma + 1;
  }
  const CatalogTable& table = CityCatalog(SiteId::Kijiji);
  const int key = CatalogsOfSite(SiteId::Kijiji)->cityKey;
  std::string out = cities;
  const auto named = [&out](const std::string& address) {
    return ("," + out + ",").find("," + address + ",") != std::string::npos;
  };
  for (const std::string& entry : entries) {
    bool listed = entry.empty();
    for (int row = 1; row <= table.Count() && !listed; ++row) listed = table.Field(row, key) == entry;
    if (listed) continue;
    for (const std::string& address : CatalogWalkPlacesBelow(entry, folder)) {
      if (!named(address)) out += (out.empty() ? "" : ",") + address;
    }
  }
  return out;
}

// For example, 3 asked of 40 gives "Kijiji's sections and cities: 3 of 40 pages".
std::string CatalogWalkStatusText(const CatalogWalkProgress& progress) {
  return "Kijiji's sections and cities: " + std::to_string(progress.asked) + " of " + std::to_string(progress.total) +
         " pages";
}

namespace catalogs {

// Each step runs only if the one before it succeeded. A finished walk writes the done file, then
// the catalogs, then deletes the state file. An unfinished walk writes its state, then the
// catalogs.
bool SaveKijijiWalk(const KijijiWalk& walk) {
  if (KijijiWalkPagesLeft(walk) == 0) {
    // The finished walk is kept (before its catalogs): a province or region
    // a saved search names is still found by the rows that replaced it.
    return platform::WriteWholeFile(platform::ProgramDirectory() + kCatalogWalkDoneFileName, KijijiWalkText(walk)) &&
           WriteWalkCatalogs(walk) && (!platform::FileExists(WalkFilePath()) || platform::DeleteFileAt(WalkFilePath()));
  }
  // The state first: catalogs ahead of their state would be walked again, never lost.
  return platform::WriteWholeFile(WalkFilePath(), KijijiWalkText(walk)) && WriteWalkCatalogs(walk);
}

// Tries up to kFetchAttempts times, each request paced. Success needs status 200 and at least one
// non-empty filter list; a page with none counts as a failure and is tried again. It waits between
// attempts but not after the last, and a stop before an attempt or during a wait returns false.
bool FetchKijijiWalkPage(const std::string& path, const std::string& userAgent, const std::function<bool()>& stop,
                         KijijiFilters& filters) {
  const WebAddress host = SecurePage(kKijijiTodayHost, "");
  const int pace = KijijiRequestPaceMs(host, kLayout2026, AppSettings().KijijiPaceMs);
  // The pacing wait asks in seconds, and the sleep takes milliseconds.
  const auto waitOut = [&stop](int seconds) { return platform::SleepMsUnless(seconds * 1000, stop); };
  for (int attempt = 1; attempt <= kFetchAttempts && !stop(); ++attempt) {
    HttpOutcome outcome;
    const std::string page =
        ResponseInUtf8(PacedHttpGet(pace, waitOut, AtPath(host, path), HttpRedirect::Follow, HttpDisplay::Quiet,
                                    userAgent, &outcome, kHttpMaxResponseBytes, stop),
                       PageCharset::Utf8);
    if (!HttpFailed(outcome) && outcome.status == 200) {
      filters = ScanKijijiFilters(page);
      if (!filters.locations.empty() || !filters.categories.empty()) return true;
    }
    if (attempt < kFetchAttempts && !platform::SleepMsUnless(kFetchRetryWaitMs, stop)) break;
  }
  return false;
}

}  // namespace catalogs

// Needs a readable state file left by an earlier run, otherwise it returns false. Each turn picks
// a page, fetches it, applies it, saves, then reports {asked, asked + left}. A failed fetch or a
// stop returns false with the last saved state kept and the failed page still pending, so the next
// call resumes there.
bool ContinueCatalogWalk(const std::string& userAgent, const std::function<bool()>& stop,
                         const std::function<void(const CatalogWalkProgress&)>& progress) {
  using namespace catalogs;
  std::string text;
  KijijiWalk walk;
  if (!platform::ReadWholeFile(WalkFilePath(), text) || !ReadKijijiWalk(text, walk)) return false;
  // A search's requests to the site go between the walk's.
  const PaceTurnsGiveWay giveWay;
  while (!stop()) {
    KijijiWalkNode* category = nullptr;
    KijijiWalkNode* location = nullptr;
    const std::string path = NextKijijiWalkPage(walk, &category, &location);
    // Nothing pending, for example a state that was already complete: saving writes the finished
    // files.
    if (path.empty()) return SaveKijijiWalk(walk);
    KijijiFilters filters;
    if (!FetchKijijiWalkPage(path, userAgent, stop, filters)) return false;
    ApplyKijijiWalkPage(walk, category, location, filters);
    if (!SaveKijijiWalk(walk)) return false;
    if (progress) progress({walk.pagesAsked, walk.pagesAsked + KijijiWalkPagesLeft(walk)});
    // The save just before this has already stored the finished walk as the done file and removed
    // the state file.
    if (KijijiWalkPagesLeft(walk) == 0) return true;
  }
  return false;
}

}  // namespace vemtrix
