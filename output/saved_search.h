// The saved-search file: a whole search in one text file beside the program,
// with its name, terms, the chosen cities and sections of every site (the
// catalogs' marks) and its results (the result store). Loading and saving
// the current search are the commands LoadSearch and SaveSearch
// (commands/search_commands.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/result_store.h"
#include "core/site_id.h"
#include "platform/platform.h"

namespace vemtrix {

// The name as it may stand in a file name: characters a file name cannot
// hold become spaces, then pairs of spaces are removed.
std::string CleanSearchName(std::string_view name);

// The file of a search: ProgramDirectory() + name + ".vem".
std::string SearchFilePath(const std::string& cleanName);

// Writes the search of that name and terms to path (replacing it whole): the
// marked rows of the catalogs and the stored results (blank and expired rows
// left out). A row of a site read as it is today whose price came from its
// search list (its title and text give none) keeps that price as a seventh
// field; a watched search (RepeatSearch on) also writes the links of the ads
// a deep scan found removed, on a line of their own ("RemovedAds: "); the
// rows whose ad got cheaper have their former prices on one more line
// ("PriceDrops: " link, price, link, price...). Older versions read none of
// these, and show such a row at its new price. A stored result whose date, city, section or link holds a line
// break (CR, LF or form feed) cannot be written on its line: then nothing is
// written, and an error box names the ad. An error box also says when the
// file could not be written, and why (quiet: no box; why, when given, gets
// the reason in words). Either way any old file is untouched and false is
// returned.
// The search's leave-out words go on a line of their own ("LeaveOut: "),
// when there are any, and the reposts' links on another ("Reposts: ").
bool WriteSavedSearch(const std::string& path, const std::string& cleanName, const std::string& terms,
                      bool quiet = false, std::string* why = nullptr, const std::string& leaveOut = std::string());

// What a save writes besides the rows, taken from memory: the lines before
// the results (name, terms, the catalogs' chosen rows, the ads found
// removed), the former prices, and the sites read as they are today.
struct SavedSearchLines {
  std::string head;
  std::unordered_map<std::string, ResultStore::PriceDrop> drops;
  std::vector<SiteId> sitesReadAsToday;
  std::vector<std::string> reposts;  // the links of the rows that are reposts
};

// A save taken from memory at once, the rows as a copy (quick even for a
// million), so that the file can be made and written on another thread
// while the results, the catalogs and the settings go on changing.
struct SavedSearchSnapshot {
  std::string path;
  SavedSearchLines lines;
  ResultRowsCopy rows;
};
SavedSearchSnapshot TakeSavedSearchSnapshot(const std::string& path, const std::string& cleanName,
                                            const std::string& terms, const std::string& leaveOut = std::string());
// Writes the snapshot as WriteSavedSearch writes the search, quietly, on any
// thread: false, with why, when not (any old file untouched).
bool WriteSavedSearchSnapshot(const SavedSearchSnapshot& snapshot, std::string* why);

// The cut-off date for loading: today moved back two months.
std::string DiscardCutoffDate();

struct SavedSearchHeader {
  std::string name;
  std::string terms;
  std::int32_t loaded = 0;   // results the store took
  std::int64_t inFile = 0;   // results the file holds (loaded < inFile: the store was full)
  std::int64_t leftOutAsOld = 0;  // results dated before DiscardCutoffDate(), with discardOld
  bool read = true;  // false: the file could not be read, and nothing was taken from it
  std::string leaveOut;  // the words that leave ads out, as typed
};

// The longest search name: a name is a file name with ".vem" after it, and a
// file name holds at most 255 characters.
inline constexpr std::size_t kMaxSearchNameLength = 251;

// Whether a file's bytes can be a saved search at all. Text never holds a
// NUL byte, and the first line is the header or (in the older layouts) the
// search's name; a file that breaks either rule is something else and is not
// read.
bool LooksLikeSavedSearchText(std::string_view bytes);

// Reads a saved search's bytes (the keyed layout or either older one): its
// results are appended to the result store as they are read (with
// discardOld, those dated before DiscardCutoffDate() are left out, and the
// store remembers their links: ResultStore::WasLeftOutAsOld; a row's kept
// list price is its price when its title and text give none; the removed
// ads' links are remembered: ResultStore::WasRemoved), and every catalog row
// is marked exactly when the file lists it; the former prices are remembered
// (ResultStore::RememberPriceDrop). A result whose date, city, section or
// link holds a line break is left out, as one with a blank title is; a row
// saved while a deep scan held it ("Pending") reads as not yet scanned. The
// name is fallbackName unless the file names itself. When the store fills
// up, the rest of the file is only counted; nothing is reported (the caller
// does).
SavedSearchHeader ReadSavedSearchText(std::string_view bytes, const std::string& fallbackName, bool discardOld);

// The same from the file at path, read whole first: a file that cannot be
// read (problem says why) changes nothing, and the header's read is false.
SavedSearchHeader ReadSavedSearch(const std::string& path, const std::string& fallbackName, bool discardOld,
                                  platform::FileProblem* problem = nullptr);

// The number of results a load of the file would take (blank titles, line
// breaks where the file holds none and, with discardOld, old results left
// out); -1 when it cannot be read (problem says why).
std::int64_t CountSavedResults(const std::string& path, bool discardOld, platform::FileProblem* problem = nullptr);

}  // namespace vemtrix
