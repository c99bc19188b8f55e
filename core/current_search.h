// The current search as the window shows and edits it: its name (the name
// box) and its terms (the terms box). Its chosen cities and sections are the
// catalogs' selection marks; its results are the result store.
#pragma once

#include <cstdint>
#include <string>

namespace vemtrix {

// A load that stopped because the results list was full: which file's
// results the store holds only in part, how many of how many, and the
// store's generation (ResultStore::Generation) that holds them.
struct PartialLoad {
  std::string name;  // the cleaned name of the search loaded
  std::int32_t loaded = 0;
  std::int64_t inFile = 0;
  std::uint64_t storeGeneration = 0;
};

struct SearchDefinition {
  std::string name = "default";
  std::string terms;
  // The words that leave ads out ("word, word", as typed): never sent to a
  // site; an ad holding one is not added (ResultStore::SetLeaveOutWords).
  std::string leaveOut;
  PartialLoad partial;  // inFile 0: the last load was whole
  // The file this search was last read from or written to (its path); empty
  // for a search that has none yet (New, a name with no file).
  std::string file;
  // The file of this very search that could not be read (its path) and why,
  // in words: until it is read, it is never written over, and a watched run
  // of it does not start. Empty when there is none.
  std::string unreadFile;
  std::string unreadReason;
};

// The current search, shown and edited by the window (window thread only).
SearchDefinition& CurrentSearch();

}  // namespace vemtrix
