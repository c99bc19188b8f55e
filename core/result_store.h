// The one in-memory table of harvested ads of the current search: a fixed
// capacity (MaxResults when created), rows 1..count without holes, a
// selection flag and a price per row, and one lock that every read and write
// takes. A row's price is the number its search list gave (the site's scanner
// read it), until a deep scan's text gives another (PriceOfAd of its title and
// that text); a loaded row's is read from its title and full text, else is
// the one its file kept beside them (output/saved_search.h).
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/link_index.h"
#include "core/price.h"

namespace vemtrix {

// Field numbers 1..7, the order other modules address them by.
enum ResultField : int {
  kFieldDate = 1,
  kFieldTitle = 2,
  kFieldCity = 3,
  kFieldSection = 4,
  kFieldLink = 5,
  kFieldFullText = 6,
  kFieldNewFlag = 7,
};
inline constexpr int kResultFieldCount = 7;

struct SearchResult {
  std::string date;
  std::string title;
  std::string city;
  std::string section;
  std::string link;
  std::string fullText;
  std::string newFlag;

  const std::string& Field(int field) const;
  std::string& Field(int field);
};

// Rows added since the last load or new search.
extern std::atomic<std::int32_t> NewThisRun;
// Unsaved changes exist.
extern std::atomic<std::int32_t> Dirty;
// Overflows reported since the program started (results were dropped).
extern std::atomic<std::int32_t> OverflowsReported;

// The marker that starts a full text taken from the search feed.
inline constexpr std::string_view kRssMarker = "<!--RSS-->";
// What an ad page says when the posting is gone.
inline constexpr std::string_view kExpiredNotice = "This posting has expired.";
// Whether an ad's text says its posting is gone: the expiry notice, or a
// removal ("This posting has been deleted by its author.", "This posting has
// been flagged for removal.").
bool SaysPostingGone(std::string_view text);

// What a search run's appends take from the settings (RSSdescription and
// AudioPrompts), copied when the run starts.
struct AppendOptions {
  bool keepFeedText = true;
  bool audioPrompts = false;
  // An ad alike to one the search holds or removed, under another link, is
  // held back until the run's end (ResolveReposts) and may prove a repost;
  // off ("Count reposted ads as new") every new link is a new ad.
  bool findReposts = false;
};

// The words of a search that leave ads out ("word, word"), folded as the
// quick filter folds (FoldCase), character references decoded; empty
// words are dropped.
std::vector<std::string> ParseLeaveOutWords(std::string_view words);
// Whether text holds one of the folded words (any letter case, accents too).
bool HoldsLeaveOutWord(const std::vector<std::string>& words, std::string_view text);

// What an ad added by a search is (AddFromSearch's outcome).
enum class AddOutcome {
  None,       // nothing changed (a duplicate, no link, ...)
  Added,      // a row was added
  Cheaper,    // a held row got cheaper
  Changed,    // a held row took another price (dearer)
  LeftOut,    // its title or list text holds a leave-out word: not added
  HeldBack,   // alike to a held or removed ad: decided at the run's end
};

// A copy of every row's seven fields and price, taken in one step under the
// store's lock (the rows' text in one block, so a million rows copy in a
// blink), to be read on another thread while the store goes on changing.
class ResultRowsCopy {
 public:
  std::int32_t Count() const { return static_cast<std::int32_t>(rows_.size()); }
  // Calls visit(row, fields, price) for every row (1-based) with the seven
  // fields as views (fields[1..7]), valid while the copy lives.
  template <typename Visit>
  void ForEachRow(Visit visit) const {
    std::string_view fields[kResultFieldCount + 1];
    for (std::size_t index = 0; index < rows_.size(); ++index) {
      const Row& row = rows_[index];
      const std::string_view text = std::string_view(text_).substr(row.start, row.size);
      std::size_t from = 0;
      for (int f = 1; f <= kResultFieldCount; ++f) {
        const std::size_t to = f == kResultFieldCount ? text.size() : row.ends[f - 1];
        fields[f] = text.substr(from, to - from);
        from = to;
      }
      visit(static_cast<std::int32_t>(index + 1), static_cast<const std::string_view*>(fields), row.price);
    }
  }

 private:
  friend class ResultStore;
  struct Row {
    std::size_t start = 0;
    std::uint32_t ends[kResultFieldCount - 1] = {};
    std::uint32_t size = 0;
    std::int32_t price = kNoPrice;
  };
  std::string text_;
  std::vector<Row> rows_;
};

class ResultStore {
 public:
  ResultStore();

  // Empties the table and sets its capacity to the current MaxResults.
  void Create();
  // Same as Create, then the results list is rebuilt (empty).
  void Clear();
  // For tests and tools: a table of the given capacity.
  void CreateWithCapacity(std::int32_t capacity);

  std::int32_t Count() const;
  std::int32_t Capacity() const;
  // Goes up each time the table is created afresh (Create, Clear), so a
  // record about the rows of one load can tell that they are gone.
  std::uint64_t Generation() const;

  // The run-time append of a search worker. Skips ads with a blank title or
  // link and ads whose trimmed link occurs in a stored link. Returns false
  // only after an overflow (the worker then stops its page and job).
  // added (when given) tells whether a row was added.
  //
  // price is the ad's price as its list gave it (kNoPrice: none); the
  // description is its text there, kept as the row's feed text and never read
  // for a price.
  //
  // An ad whose link equals a stored row's, listed at another price than the
  // row's, takes the ad's title and price (and its feed text, unless the
  // row's text already gives the new price). A lower price is a drop: the
  // price it had is remembered as the row's former price (PriceDrop), not
  // yet seen, and cheaper (when given) tells so; every drop below the
  // price now counts, the second as well as the first. A higher price
  // forgets the row's former price. An equal price, or none on either side,
  // changes nothing.
  //
  // An ad whose title or list text holds one of the leave-out words is not
  // added (leftOut, when given, tells so); a held row it matches stays.
  bool AddFromSearch(const AppendOptions& options, std::string_view date, std::string_view title, std::string_view link,
                     std::string_view description, std::int32_t price, std::string_view city, std::string_view section,
                     bool* added = nullptr, bool* cheaper = nullptr, AddOutcome* outcome = nullptr);

  // ---- words that leave ads out (the current search's; kept through
  // Create and Clear, set by a load and by Go!)
  void SetLeaveOutWords(std::string_view words);
  bool HasLeaveOutWords() const;
  // Whether row `row` holds a leave-out word in its title or full text (a
  // deep scan found one in its text, say): drawn grey, never news.
  bool IsLeftOut(std::int32_t row) const;

  // ---- reposts: an ad put up again under a new link
  // A run begins: the rows held now are the ones a repost may replace.
  void BeginRepostRun();
  // What the run's end made of an ad held back.
  struct RepostOutcome {
    std::string link;
    AddOutcome outcome = AddOutcome::None;  // Added (a new ad), Cheaper or Changed (a repost), None
    bool repost = false;
    std::int32_t row = 0;
  };
  // At a run's end: each ad held back is a repost when an ad alike to it
  // (the same host, city and title with case, blanks and punctuation
  // folded, at the same price or a higher one) is gone: a held row this run
  // did not find again on lists it did ask (listAsked), or an ad a deep
  // scan found removed within the last two months. Every old ad is taken
  // for one repost at most, and one at a higher price only when it is the
  // only one alike. A repost takes the old row's place (its link, date and
  // title; the row's text stays until the next deep scan reads it again),
  // is no news, and a lower price is a drop. Any other ad held back is
  // added as a new one. aborted: only removed ads count as gone.
  std::vector<RepostOutcome> ResolveReposts(const AppendOptions& options,
                                            const std::function<bool(std::string_view city, std::string_view section)>& listAsked,
                                            bool aborted);
  // Whether row `row` is a repost ("reposted" after its date).
  bool IsReposted(std::int32_t row) const;
  // The links of the reposts, in store order (a saved search keeps them).
  std::vector<std::string> RepostedLinks() const;
  void RememberReposted(std::string_view link);
  // What a removed ad looked like (its city, price and title), so a repost
  // of it is known after a load; kept with the removed links.
  struct RemovedLook {
    std::string city;
    std::int32_t price = kNoPrice;
    std::string title;
  };
  void RememberRemovedLook(std::string_view link, RemovedLook look);
  std::unordered_map<std::string, RemovedLook> RemovedLooks() const;
  // The load path: appends a row as it stands (no duplicate check). False
  // after an overflow, which has been reported.
  bool AppendLoaded(const SearchResult& row);
  // The same from field views (1..7 at index 0..6), without a copy in between.
  bool AppendLoaded(const std::array<std::string_view, kResultFieldCount>& fields);
  // The same without the report: false when the table is full. listedPrice
  // (the price the search list showed, from the file) is the row's price
  // when its title and full text give none.
  bool AppendLoadedQuietly(const std::array<std::string_view, kResultFieldCount>& fields,
                           std::int32_t listedPrice = kNoPrice);

  // The link of a result a load left out as older than two months. Found
  // again by a later run, that ad is added like any other but is no news:
  // its new flag stays empty and NewThisRun does not count it (IsNews).
  // Forgotten when the table is created afresh (a load, New, Clear).
  void RememberLeftOutAsOld(std::string_view link);
  bool WasLeftOutAsOld(std::string_view link) const;
  // Whether row `row` is news: added by a search run since the last load or
  // new search, and not an ad a load left out as old (its new flag is set).
  // The one meaning of "new" for the counters, the outputs and the alerts.
  bool IsNews(std::int32_t row) const;

  // The links of ads a deep scan found removed by their site. A run that
  // finds such an ad on a list again (the list pages lag behind) does not add
  // it: it is no news. Kept with a watched search in its file
  // (output/saved_search.h); forgotten when the table is created afresh.
  // date: the day it was found removed (YYYY-MM-DD); empty for today.
  void RememberRemoved(std::string_view link, std::string_view date = {});
  bool WasRemoved(std::string_view link) const;
  struct RemovedAd {
    std::string link;
    std::string date;  // the day it was found removed
  };
  // In the order they were found.
  std::vector<RemovedAd> RemovedAds() const;
  // Whether the removed links go into the saved file whatever the settings
  // say: set by a load of a file that kept them (a watched search's file
  // keeps them however it is saved next) and by a watch from the command
  // line; cleared when the table is created afresh.
  void KeepRemovedInFile();
  bool KeepsRemovedInFile() const;

  // ---- price drops, by link; forgotten when the table is created afresh
  // or the row is deleted.
  struct PriceDrop {
    std::int32_t was = kNoPrice;  // the price before the drop
    bool unseen = false;          // found by a run and not yet shown to the user
  };
  // The former price of row `row`; kNoPrice when its price never dropped,
  // or the former price is not above the price now.
  std::int32_t FormerPrice(std::int32_t row) const;
  // The price as the user reads it: with thousands separators ("1,200"),
  // "450 (was 500)" for an ad that got cheaper, empty for none. With sign
  // (a currency sign), before every amount: "$450 (was $500)".
  std::string PriceShown(std::int32_t row, std::string_view sign = {}) const;
  // The row whose link equals link; 0 when none.
  std::int32_t RowOfLink(std::string_view link);
  // Whether row `row` got cheaper and the user has not seen it yet.
  bool IsUnseenDrop(std::int32_t row) const;
  // The rows with an unseen drop, in store order.
  std::vector<std::int32_t> UnseenDropRows() const;
  // Every drop counts as seen; false when none was unseen.
  bool MarkDropsSeen();
  // A drop as a saved search keeps it (loaded drops count as seen).
  void RememberPriceDrop(std::string_view link, std::int32_t was);
  // Every drop by link.
  std::unordered_map<std::string, PriceDrop> PriceDrops() const;

  // The overflow report (speech, then the error box), with more (when given)
  // after the standard text; counted in OverflowsReported.
  static void ReportOverflow(std::int32_t count, bool audioPrompts, const std::string& more = std::string());

  // Empties the given rows (1-based), then removes every row with an empty
  // date, keeping order; the results list is rebuilt.
  void DeleteRows(const std::vector<std::int32_t>& rows);

  // Sorts the rows by field `field` (1..7) as text, byte by byte (letters
  // folded to lower case with ignoreCase), ascending or descending; rows with
  // equal keys keep their order, selection flags move with their rows. The
  // results list is rebuilt.
  void SortByColumn(int field, bool descending, bool ignoreCase);
  // Sorts the rows by price, lowest first or (descending) highest first; rows
  // without a price come last either way. Equal prices keep their order.
  void SortByPrice(bool descending);

  // Field `field` (1..7) of row `row` (1..count); empty outside the table.
  std::string Field(std::int32_t row, int field) const;
  SearchResult Row(std::int32_t row) const;
  // The price of row `row`; kNoPrice for a row without one or outside the table.
  std::int32_t Price(std::int32_t row) const;
  // Sets the full text of a row; false when the row does not exist.
  bool SetFullText(std::int32_t row, std::string_view text);

  // ---- deep scan
  // Rows a deep-scan command would work on: full text shorter than 50
  // characters, or, with overrideRss, holding feed text; and reposts whose
  // text is the old ad's.
  std::int32_t CountRowsForDeepScan(bool overrideRss) const;
  // Rows a deep-scan worker still has to do: empty full text, or, with
  // overrideRss, feed text.
  std::int32_t CountRowsNeedingText(bool overrideRss) const;
  struct TakenRow {
    std::int32_t row = 0;  // 0 = nothing left, or nothing mayTake accepted
    std::string link;
    std::string previousText;
    bool turnedDown = false;  // mayTake turned a row down
  };
  // In one step: the first row with an empty full text (else, with
  // overrideRss, the first holding feed text) gets "Pending". With mayTake,
  // only a row whose link it accepts; the rows it turns down stay as they are.
  // Rows whose link skip names are passed over as if done (not turned down).
  TakenRow TakeRowForDeepScan(bool overrideRss, const std::function<bool(std::string_view link)>& mayTake = {},
                              const std::function<bool(std::string_view link)>& skip = {});
  // Gives a taken row its old full text back (when it still reads "Pending").
  void ReturnTakenRow(const TakenRow& taken);
  // Stores a downloaded text in the row whose link contains linkPart (the
  // taken row when it still matches, else the first such row). A found date
  // replaces the row's date; an expired posting gets the expiry text and the
  // date "0000-00-00", and its link is remembered as removed (WasRemoved).
  // A text that gives no price leaves the row its price (the list's).
  // Returns the row, 0 when none matched.
  std::int32_t StoreDeepScanText(const TakenRow& taken, std::string_view linkPart, std::string_view text,
                                 std::string_view date);
  // A row without a link: link and full text become "Error".
  void MarkRowError(std::int32_t row);

  std::int32_t selected(std::int32_t row) const;
  void SetSelected(std::int32_t row, std::int32_t value);
  void ClearSelection();

  // Every row as it stands now, in one step (see ResultRowsCopy).
  ResultRowsCopy CopyRows() const;

  // Bytes the table holds (rows, text, index), for the benchmark.
  std::size_t MemoryBytes() const;

  // Calls visit(row, fields) for rows first..last (1-based) with the seven
  // fields as views (fields[1..7]), a batch at a time under the lock; the
  // views are valid only during the call. A visitor taking a third argument
  // gets the row's price too.
  template <typename Visit>
  void ForEachRow(Visit visit) const {
    for (std::int32_t first = 1;; first += kVisitBatch) {
      std::lock_guard<std::mutex> guard(lock_);
      std::int32_t count = static_cast<std::int32_t>(rows_.size());
      if (first > count) return;
      std::int32_t last = std::min(count, first + kVisitBatch - 1);
      std::string_view fields[kResultFieldCount + 1];
      for (std::int32_t row = first; row <= last; ++row) {
        const PackedRow& packed = rows_[static_cast<std::size_t>(row - 1)];
        for (int f = 1; f <= kResultFieldCount; ++f) fields[f] = packed.Get(f);
        if constexpr (std::is_invocable_v<Visit&, std::int32_t, const std::string_view*, std::int32_t>) {
          visit(row, static_cast<const std::string_view*>(fields), packed.price);
        } else {
          visit(row, static_cast<const std::string_view*>(fields));
        }
      }
    }
  }
  static constexpr std::int32_t kVisitBatch = 4096;

 private:
  // One row's seven fields in one block: ends[i] is where field i+1 ends (the
  // last field ends with the block), then the selection flag and the price;
  // 64 bytes with the string.
  struct PackedRow {
    std::string data;
    std::uint32_t ends[kResultFieldCount - 1] = {};
    std::int32_t selected = 0;
    std::int32_t price = kNoPrice;

    std::string_view Get(int field) const;
    // Sets the fields; the price stays as it was (each change says what
    // becomes of it).
    void Set(const SearchResult& row);
    void Set(const std::array<std::string_view, kResultFieldCount>& fields);
    SearchResult Unpack() const;
  };
  // The price costs a row no bytes: it sits where the seventh end would be.
  static_assert(sizeof(PackedRow) == sizeof(std::string) + 32, "a row is its text and 32 bytes");

  void RebuildIndexLocked();
  // Adds the rows not yet in the index (loaded rows are indexed only when a
  // duplicate check first needs them).
  void EnsureIndexedLocked();
  std::size_t indexedRows_ = 0;
  // Appends a row found by a search, at its list's price.
  bool AppendLocked(const SearchResult& row, std::int32_t price);
  bool AppendLoadedLocked(const std::array<std::string_view, kResultFieldCount>& fields,
                          std::int32_t listedPrice = kNoPrice);

  // No row before these may be empty / hold feed text (deep-scan search hints).
  std::size_t emptyHint_ = 0;
  std::size_t rssHint_ = 0;
  void LowerHints(std::size_t index);

  mutable std::mutex lock_;
  std::vector<PackedRow> rows_;
  std::int32_t capacity_ = 0;
  std::uint64_t generation_ = 0;
  LinkIndex index_;
  std::unordered_set<std::string> leftOutAsOld_;
  std::unordered_set<std::string> removed_;
  std::vector<RemovedAd> removedInOrder_;
  bool keepRemovedInFile_ = false;
  std::unordered_map<std::string, PriceDrop> drops_;
  std::vector<std::string> leaveOut_;  // folded
  std::unordered_set<std::string> reposted_;
  std::unordered_set<std::string> rescan_;  // reposts whose text is the old ad's
  std::unordered_map<std::string, RemovedLook> removedLooks_;
  // A run's reposts: the held rows by their look, those found again, the
  // ads held back.
  // By the hash of their look: the held rows (indices; a row is checked
  // against the look before it counts) and the removed ads without a row.
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> heldByLook_;
  std::unordered_map<std::uint64_t, std::vector<std::string>> removedByLook_;
  std::unordered_set<std::string> foundAgain_;
  struct HeldBack {
    SearchResult row;
    std::int32_t price = kNoPrice;  // its list's
    std::string look;
  };
  std::vector<HeldBack> heldBack_;
  std::string LookOfLocked(std::string_view link, std::string_view city, std::string_view title) const;
  bool AlikeToHeldLocked(const std::string& look) const;
  bool IsLeftOutLocked(const PackedRow& row) const;
  // Takes the new price of an ad found again at rows_[index] (see AddFromSearch).
  enum class PriceChange { None, Cheaper, Dearer };
  PriceChange TakeNewPriceLocked(std::size_t index, const AppendOptions& options, std::string_view title,
                                 std::string_view description, std::int32_t now);
  std::int32_t FormerPriceLocked(std::int32_t row) const;
};

// The process-wide store.
ResultStore& Results();

}  // namespace vemtrix
