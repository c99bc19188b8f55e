#include "output/saved_search.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "catalogs/catalog_files.h"
#include "catalogs/catalog_walk.h"
#include "core/csv_fields.h"
#include "core/frontend.h"
#include "core/price.h"
#include "core/result_store.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {
namespace {

// A saved search holds eight lists of chosen catalog rows: the cities of the
// four sites in site order, then their sections.
constexpr int kListCount = 2 * kSiteCount;

struct SavedList {
  std::string key;  // as written, e.g. "CLcityList"
  CatalogId table;
  std::array<int, 2> identity;  // columns, as JoinedColumns takes them
};

SavedList ListAt(int index) {
  const SiteInfo& site = *AllSites()[index % kSiteCount];
  const SiteCatalogs& tables = *CatalogsOfSite(site.id);
  if (index < kSiteCount) return {std::string(site.code) + "cityList", tables.cities, {tables.cityKey, 0}};
  return {std::string(site.code) + "sectionList", tables.sections, tables.savedSection};
}

// A row's text as the file holds it: a row a deep scan was working on when
// the search was saved (by an older version: "Pending") is not yet scanned.
std::string_view StoredFullText(std::string_view text) { return text == "Pending" ? std::string_view() : text; }

// CR, LF and form feed: each ends a line of the file or, escaped, reads back
// as a line break.
bool HoldsLineBreak(std::string_view text) { return text.find_first_of("\r\n\f") != std::string_view::npos; }

// Whether a result's date, city, section or link holds a line break. Only the
// title and the full text may: a line break in the others would be read back
// into a link the program opens or asks for, or (written as it stands) break
// the result's line.
bool BreaksItsLine(std::string_view date, std::string_view city, std::string_view section, std::string_view link) {
  return HoldsLineBreak(date) || HoldsLineBreak(city) || HoldsLineBreak(section) || HoldsLineBreak(link);
}

// The header key of the links of ads a deep scan found removed (a watched
// search's): older versions pass over it as any key they do not know.
constexpr std::string_view kRemovedKey = "RemovedAds";
// The header key of the ads that got cheaper, each as its link and the price
// it had; older versions pass over it too, and show the new price.
constexpr std::string_view kDropsKey = "PriceDrops";
// The search's words that leave ads out, as typed; the links of the rows
// that are reposts; and how the removed ads looked (link, city, price,
// title), so a repost of one is known after a load. Older versions pass
// over all three.
constexpr std::string_view kLeaveOutKey = "LeaveOut";
constexpr std::string_view kRepostsKey = "Reposts";
constexpr std::string_view kRemovedLooksKey = "RemovedAdLooks";

// Whether text is a day as the file writes one: YYYY-MM-DD.
bool IsDateText(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A list of quoted, escaped fields ("a","b") as a header key's value.
void AppendQuotedList(std::string& out, const std::vector<std::string>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += '"';
    EscapeCsvTextTo(out, items[i]);
    out += '"';
  }
}

// The price a saved row keeps beside its six fields: the list's, when the
// title and full text give none and the row's site is read as it is today
// (so a search of the 2009 layouts is written as it always was); empty
// otherwise.
std::string ListedPriceField(const std::string_view* f, std::int32_t price, const std::vector<SiteId>& today) {
  if (price == kNoPrice || PriceOfAd(f[kFieldTitle], f[kFieldFullText]) != kNoPrice ||
      std::find(today.begin(), today.end(), SiteOfLink(f[kFieldLink])) == today.end()) {
    return std::string();
  }
  return PriceText(price);
}

int ListIndex(SiteId site, bool sections) { return static_cast<int>(site) - 1 + (sections ? kSiteCount : 0); }

std::string ChosenList(const SavedList& list) {
  const CatalogTable& table = Catalog(list.table);
  std::string out;
  for (int row = 1; row <= table.Count(); ++row) {
    if (!table.Mark(row)) continue;
    if (!out.empty()) out += ',';
    out += JoinedColumns(table, row, list.identity);
  }
  return out;
}

// A place the list names (of a site whose cities the catalog walk reads:
// Kijiji) whose row the walk has since replaced by the places below it (a
// province by its regions or cities): the list names those instead, so the
// search covers the same ground.
std::string WithPlacesBelowGone(const SavedList& list, const std::string& chosen) {
  const SiteCatalogs* site = CatalogsOfSite(list.table->site);
  const bool walked = site != nullptr && site->citiesWalked && list.table == site->cities;
  return walked ? WithCatalogWalkPlacesBelow(chosen) : chosen;
}

void ApplyList(const SavedList& list, const std::string& given) {
  CatalogTable& table = Catalog(list.table);
  const std::string chosen = WithPlacesBelowGone(list, given);
  const std::string haystack = "," + chosen + ",";
  for (int row = 1; row <= table.Count(); ++row) {
    table.SetMark(row, haystack.find("," + JoinedColumns(table, row, list.identity) + ",") != std::string::npos);
  }
}

}  // namespace

std::string CleanSearchName(std::string_view name) {
  std::string clean(name);
  for (char& c : clean) {
    // The six the program always replaced, and what else Windows refuses in
    // a file name (":" would write into a hidden stream).
    if (std::string_view(".*?/\\\":<>|").find(c) != std::string_view::npos ||
        static_cast<unsigned char>(c) < 32) {
      c = ' ';
    }
  }
  return ReplaceAll(clean, "  ", "");
}

std::string SearchFilePath(const std::string& cleanName) {
  return platform::ProgramDirectory() + cleanName + ".vem";
}

namespace {

// The lines before the results: the name, the terms, the chosen catalog
// rows, the words that leave ads out and the ads found removed.
std::string SavedSearchHead(const std::string& cleanName, const std::string& terms, const std::string& leaveOut) {
  std::string out = "Vemtrix Saved Search\r\nCurrentSearchname: " + cleanName + "\r\nSearchTerms: " + terms + "\r\n";
  for (int k = 0; k < kListCount; ++k) {
    const SavedList list = ListAt(k);
    out += list.key + ": " + ChosenList(list) + "\r\n";
  }
  // A line break would end the line early: the words stand on one line.
  std::string words(Trim(leaveOut));
  std::replace_if(words.begin(), words.end(), [](char c) { return c == '\r' || c == '\n' || c == '\f'; }, ' ');
  if (!words.empty()) out += std::string(kLeaveOutKey) + ": " + words + "\r\n";
  // A watched search remembers the ads found removed, so that a later run
  // does not announce them again; as always, their rows are not written.
  // A file that held them keeps them, however it is saved.
  if (AppSettings().RepeatSearch != 0 || Results().KeepsRemovedInFile()) {
    // Each with the day it was found removed; those older than the two
    // months a load keeps are forgotten, so the line stays short.
    const std::string cutoff = DiscardCutoffDate();
    std::vector<std::string> removed;
    std::vector<std::string> looks;
    const auto looked = Results().RemovedLooks();
    for (const ResultStore::RemovedAd& ad : Results().RemovedAds()) {
      if (ad.date < cutoff) continue;
      removed.push_back(ad.link);
      removed.push_back(ad.date);
      const auto look = looked.find(ad.link);
      if (look == looked.end() || HoldsLineBreak(ad.link)) continue;
      looks.insert(looks.end(), {ad.link, look->second.city,
                                 look->second.price == kNoPrice ? std::string() : PriceText(look->second.price),
                                 look->second.title});
    }
    if (!removed.empty()) {
      out += std::string(kRemovedKey) + ": ";
      AppendQuotedList(out, removed);
      out += "\r\n";
    }
    if (!looks.empty()) {
      out += std::string(kRemovedLooksKey) + ": ";
      AppendQuotedList(out, looks);
      out += "\r\n";
    }
  }
  return out;
}

// The file text of the search's lines and rows (the store, or a copy of
// it), or false with the title of the first result that would break its line
// (nothing is then to be written).
template <typename Rows>
bool FormatSavedSearch(const SavedSearchLines& lines, const Rows& rows, std::string& out, std::string& refusedTitle) {
  out = lines.head;
  auto written = [](const std::string_view* f) {
    return !Trim(f[kFieldTitle]).empty() && f[kFieldDate] != "0000-00-00";
  };
  // One pass for the size, so the text is built without regrowing, for a
  // result the file cannot hold, and for the former prices of the rows written.
  const auto& drops = lines.drops;
  std::vector<std::string> dropped;
  std::size_t size = out.size();
  rows.ForEachRow([&](std::int32_t, const std::string_view* f, std::int32_t) {
    for (int i = 1; i <= 6; ++i) size += f[i].size() + 3;
    size += 16 + f[kFieldTitle].size() / 8 + f[kFieldFullText].size() / 8;
    if (!written(f)) return;
    if (refusedTitle.empty() && BreaksItsLine(f[kFieldDate], f[kFieldCity], f[kFieldSection], f[kFieldLink])) {
      refusedTitle = Trim(f[kFieldTitle]);
    }
    if (drops.empty()) return;
    const auto drop = drops.find(std::string(f[kFieldLink]));
    if (drop != drops.end() && !HoldsLineBreak(drop->first)) {
      dropped.push_back(drop->first);
      dropped.push_back(PriceText(drop->second.was));
    }
  });
  if (!refusedTitle.empty()) return false;
  if (!dropped.empty()) {
    out += std::string(kDropsKey) + ": ";
    AppendQuotedList(out, dropped);
    out += "\r\n";
  }
  if (!lines.reposts.empty()) {
    out += std::string(kRepostsKey) + ": ";
    AppendQuotedList(out, lines.reposts);
    out += "\r\n";
  }
  out.reserve(size);
  // Every field gets the escapes the reader undoes in all six: date, city,
  // section and link, which hold no backslash or double quote in practice,
  // are then written as they stand, and one that does cannot end its field
  // early.
  // The list's price, when kept, is a seventh field, which older versions
  // do not read.
  rows.ForEachRow([&](std::int32_t, const std::string_view* f, std::int32_t price) {
    if (!written(f)) return;
    out += "Result: ";
    const std::string listed = ListedPriceField(f, price, lines.sitesReadAsToday);
    if (listed.empty()) {
      AppendCsvRow(out, {{f[kFieldDate], CsvText::Escaped},
                         {f[kFieldTitle], CsvText::Escaped},
                         {f[kFieldCity], CsvText::Escaped},
                         {f[kFieldSection], CsvText::Escaped},
                         {f[kFieldLink], CsvText::Escaped},
                         {StoredFullText(f[kFieldFullText]), CsvText::Escaped}});
    } else {
      AppendCsvRow(out, {{f[kFieldDate], CsvText::Escaped},
                         {f[kFieldTitle], CsvText::Escaped},
                         {f[kFieldCity], CsvText::Escaped},
                         {f[kFieldSection], CsvText::Escaped},
                         {f[kFieldLink], CsvText::Escaped},
                         {StoredFullText(f[kFieldFullText]), CsvText::Escaped},
                         {listed, CsvText::AsIs}});
    }
  });
  // A page may hold a NUL byte; in the file it would make the search
  // unreadable (LooksLikeSavedSearch), so it is written as a space.
  std::replace(out.begin(), out.end(), '\0', ' ');
  return true;
}

// A title short enough for a message box.
std::string ShortTitle(const std::string& title) {
  constexpr std::size_t kLongest = 60;
  return title.size() <= kLongest ? title : title.substr(0, kLongest - 3) + "...";
}

}  // namespace

namespace {

// What a save writes besides the rows, as it stands now.
SavedSearchLines TakeLines(const std::string& cleanName, const std::string& terms, const std::string& leaveOut) {
  SavedSearchLines lines;
  lines.head = SavedSearchHead(cleanName, terms, leaveOut);
  for (int number = 1; number <= kSiteCount; ++number) {
    const SiteId site = static_cast<SiteId>(number);
    if (SiteLayout(AppSettings(), site) == kLayout2026) lines.sitesReadAsToday.push_back(site);
  }
  lines.drops = Results().PriceDrops();
  lines.reposts = Results().RepostedLinks();
  std::erase_if(lines.reposts, [](const std::string& link) { return HoldsLineBreak(link); });
  return lines;
}

// Makes the file and writes it; false with refusedTitle (a row that would
// break its line: nothing written) or problem (the write failed: any old
// file untouched).
template <typename Rows>
bool WriteLinesAndRows(const std::string& path, const SavedSearchLines& lines, const Rows& rows,
                       std::string& refusedTitle, platform::FileProblem& problem) {
  std::string text;
  if (!FormatSavedSearch(lines, rows, text, refusedTitle)) return false;
  return platform::WriteWholeFile(path, FileBytesFor(std::move(text)), &problem);
}

std::string LineBreakReason(const std::string& refusedTitle) {
  return "the ad \"" + ShortTitle(refusedTitle) + "\" has a line break in its link";
}

}  // namespace

SavedSearchSnapshot TakeSavedSearchSnapshot(const std::string& path, const std::string& cleanName,
                                            const std::string& terms, const std::string& leaveOut) {
  SavedSearchSnapshot snapshot;
  snapshot.path = path;
  snapshot.lines = TakeLines(cleanName, terms, leaveOut);
  snapshot.rows = Results().CopyRows();
  return snapshot;
}

bool WriteSavedSearchSnapshot(const SavedSearchSnapshot& snapshot, std::string* why) {
  std::string refusedTitle;
  platform::FileProblem problem = platform::FileProblem::None;
  if (WriteLinesAndRows(snapshot.path, snapshot.lines, snapshot.rows, refusedTitle, problem)) return true;
  if (why != nullptr) {
    *why = !refusedTitle.empty() ? LineBreakReason(refusedTitle) : platform::WriteProblemText(snapshot.path, problem);
  }
  return false;
}

bool WriteSavedSearch(const std::string& path, const std::string& cleanName, const std::string& terms, bool quiet,
                      std::string* why, const std::string& leaveOut) {
  std::string refusedTitle;
  platform::FileProblem problem = platform::FileProblem::None;
  if (WriteLinesAndRows(path, TakeLines(cleanName, terms, leaveOut), Results(), refusedTitle, problem)) return true;
  if (!refusedTitle.empty()) {
    if (why != nullptr) *why = LineBreakReason(refusedTitle);
    if (quiet) return false;
    UI().ShowMessage("Error",
                     "The search was not saved: the ad \"" + ShortTitle(refusedTitle) +
                         "\" has a line break in its date, city, section or link, which a saved search cannot "
                         "hold. Delete that ad from the list and save again. Nothing was written to \"" + path +
                         "\", and your results are still here.",
                     MessageIcon::Error, MessageButtons::Ok);
    return false;
  }
  if (why != nullptr) *why = platform::WriteProblemText(path, problem);
  if (quiet) return false;
  UI().ShowMessage("Error",
                   "The search could not be saved: " + platform::WriteProblemText(path, problem) +
                       ". Your results are still here.",
                   MessageIcon::Error, MessageButtons::Ok);
  return false;
}

std::string DiscardCutoffDate() {
  platform::LocalDateTime today = platform::LocalNow();
  int month = today.month - 2;
  int year = today.year;
  if (month < 1) {
    month += 12;
    year -= 1;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, today.day);
  return text;
}

namespace {

// Calls line(text) for each line of a file's bytes in UTF-8 (without its
// LF, and without a CR before it): a file that begins with a byte-order mark
// is UTF-8; without one each line is read as UndeclaredTextInUtf8 reads it.
// Stops early when line returns false.
void ForEachTextLine(std::string_view bytes, const std::function<bool(std::string_view)>& line) {
  const bool utf8 = bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
  if (utf8) bytes.remove_prefix(kUtf8ByteOrderMark.size());
  std::string decoded;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view text = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (IsAscii(text)) {
      if (!line(text)) return;
      continue;
    }
    decoded = utf8 ? ValidUtf8(text) : UndeclaredTextInUtf8(text);
    if (!line(decoded)) return;
  }
}

bool StartsWithResultKey(std::string_view line) {
  static const char kKey[] = "result:";
  if (line.size() < 7) return false;
  for (std::size_t i = 0; i < 7; ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != kKey[i]) return false;
  }
  return true;
}

// Reads the lines of a saved search as they come: the header (keyed, or one
// of the two older layouts) and then the results, straight into the store.
class SearchFileReader {
 public:
  // With countOnly, results are counted and nothing goes into the store.
  SearchFileReader(bool discardOld, bool countOnly)
      : discard_(discardOld), cutoff_(DiscardCutoffDate()), countOnly_(countOnly), full_(countOnly) {
    for (int k = 0; k < kListCount; ++k) listKeys_[static_cast<std::size_t>(k)] = ToLower(ListAt(k).key);
  }

  bool Line(std::string_view line) {
    std::size_t i = index_++;
    if (inResults_) return Result(line);
    if (i == 0) {
      keyed_ = ToLower(Trim(line)) == "vemtrix saved search";
      if (!keyed_) name = std::string(line);
      return true;
    }
    if (keyed_) {
      std::size_t colon = line.find(':');
      std::string key = ToLower(line.substr(0, colon));
      std::string value(colon == std::string_view::npos || colon + 2 > line.size() ? std::string_view()
                                                                                   : line.substr(colon + 2));
      if (key == "result") {
        inResults_ = true;
        return Result(line);
      }
      if (key == "currentsearchname") name = value;
      else if (key == "searchterms") terms = value;
      else if (key == ToLower(kLeaveOutKey)) leaveOut = value;
      if (key == ToLower(kRepostsKey) && !countOnly_) {
        for (const std::string& link : ReadAllEscapedFields(value)) Results().RememberReposted(link);
      }
      if (key == ToLower(kRemovedLooksKey) && !countOnly_) {
        const std::vector<std::string> items = ReadAllEscapedFields(value);
        for (std::size_t k = 0; k + 3 < items.size(); k += 4) {
          std::int32_t price = kNoPrice;
          if (!ParsePriceBound(items[k + 2], price)) price = kNoPrice;
          Results().RememberRemovedLook(items[k], {items[k + 1], price, items[k + 3]});
        }
      }
      if (key == ToLower(kRemovedKey) && !countOnly_) {
        // Each link with the day it was found removed; a file of an older
        // version gives links alone, remembered from today.
        const std::vector<std::string> items = ReadAllEscapedFields(value);
        for (std::size_t k = 0; k < items.size(); ++k) {
          const bool dated = k + 1 < items.size() && IsDateText(items[k + 1]);
          const std::string date = dated ? items[k + 1] : std::string();
          if (!dated || date >= cutoff_) Results().RememberRemoved(items[k], date);
          if (dated) ++k;
        }
        Results().KeepRemovedInFile();
      }
      if (key == ToLower(kDropsKey) && !countOnly_) {
        const std::vector<std::string> items = ReadAllEscapedFields(value);
        for (std::size_t k = 0; k + 1 < items.size(); k += 2) {
          std::int32_t was = kNoPrice;
          if (ParsePriceBound(items[k + 1], was) && was != kNoPrice) Results().RememberPriceDrop(items[k], was);
        }
      }
      for (std::size_t k = 0; k < listKeys_.size(); ++k) {
        if (key == listKeys_[k]) lists[k] = value;
      }
      return true;
    }
    // Older layouts: name, Craigslist cities, Craigslist sections, terms,
    // then (unless the cities line was already a quoted result) the Kijiji
    // cities and sections; results follow.
    switch (i) {
      case 1:
        quotedOld_ = !line.empty() && line[0] == '"';
        if (!quotedOld_) lists[ListIndex(SiteId::Craigslist, false)] = std::string(line);
        return true;
      case 2:
        if (!quotedOld_) lists[ListIndex(SiteId::Craigslist, true)] = std::string(line);
        return true;
      case 3:
        terms = std::string(line);
        return true;
      case 4:
        if (quotedOld_) break;
        lists[ListIndex(SiteId::Kijiji, false)] = std::string(line);
        return true;
      case 5:
        if (quotedOld_) break;
        lists[ListIndex(SiteId::Kijiji, true)] = std::string(line);
        return true;
      default:
        break;
    }
    inResults_ = true;
    return Result(line);
  }

  std::string name;
  std::string terms;
  std::string leaveOut;
  std::array<std::string, kListCount> lists;
  std::int64_t results = 0;  // the file's results that pass the filters
  std::int32_t loaded = 0;   // of those, the ones the store took
  std::int64_t leftOutAsOld = 0;

 private:
  bool Result(std::string_view line) {
    if (StartsWithResultKey(line)) line.remove_prefix(std::min<std::size_t>(8, line.size()));
    ReadEscapedFieldsInto(line, fields_.data(), fields_.size());
    // A line break escaped into a link, date, city or section is nothing this
    // program wrote: such a result is left out like one without a title.
    if (fields_[1].empty() || BreaksItsLine(fields_[0], fields_[2], fields_[3], fields_[4])) return true;
    if (discard_ && fields_[0] < cutoff_) {
      leftOutAsOld += 1;
      // A run that finds the ad again must not take it for news.
      if (!countOnly_) Results().RememberLeftOutAsOld(fields_[4]);
      return true;
    }
    results += 1;
    if (full_) return true;  // once the store is full the rest is only counted
    std::array<std::string_view, kResultFieldCount> row;
    for (std::size_t f = 0; f < 6; ++f) row[f] = fields_[f];
    row[kFieldFullText - 1] = StoredFullText(row[kFieldFullText - 1]);
    std::int32_t listed = kNoPrice;
    if (!fields_[6].empty() && !ParsePriceBound(fields_[6], listed)) listed = kNoPrice;
    if (Results().AppendLoadedQuietly(row, listed)) {
      loaded += 1;
    } else {
      full_ = true;
    }
    return true;
  }

  const bool discard_;
  const std::string cutoff_;
  const bool countOnly_;
  std::size_t index_ = 0;
  bool keyed_ = false;
  bool quotedOld_ = false;
  bool inResults_ = false;
  bool full_;
  std::array<std::string, 7> fields_;  // the six, then the list's price when kept
  std::array<std::string, kListCount> listKeys_;  // lower case
};

}  // namespace

SavedSearchHeader ReadSavedSearchText(std::string_view bytes, const std::string& fallbackName, bool discardOld) {
  SearchFileReader reader(discardOld, false);
  reader.name = fallbackName;  // kept unless the file names itself
  ForEachTextLine(bytes, [&reader](std::string_view line) { return reader.Line(line); });
  for (int k = 0; k < kListCount; ++k) ApplyList(ListAt(k), reader.lists[static_cast<std::size_t>(k)]);
  SavedSearchHeader header;
  header.name = reader.name;
  header.terms = reader.terms;
  header.loaded = reader.loaded;
  header.inFile = reader.results;
  header.leftOutAsOld = reader.leftOutAsOld;
  header.leaveOut = reader.leaveOut;
  return header;
}

SavedSearchHeader ReadSavedSearch(const std::string& path, const std::string& fallbackName, bool discardOld,
                                  platform::FileProblem* problem) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, problem)) {
    SavedSearchHeader none;
    none.name = fallbackName;
    none.read = false;
    return none;
  }
  return ReadSavedSearchText(bytes, fallbackName, discardOld);
}

bool LooksLikeSavedSearchText(std::string_view bytes) {
  bool first = true;
  bool fits = true;
  ForEachTextLine(bytes, [&first, &fits](std::string_view line) {
    fits = (!first || line.size() <= kMaxSearchNameLength) && line.find('\0') == std::string_view::npos;
    first = false;
    return fits;
  });
  return fits;
}

std::int64_t CountSavedResults(const std::string& path, bool discardOld, platform::FileProblem* problem) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes, problem)) return -1;
  SearchFileReader reader(discardOld, true);
  ForEachTextLine(bytes, [&reader](std::string_view line) { return reader.Line(line); });
  return reader.results;
}

}  // namespace vemtrix
