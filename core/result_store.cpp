#include "core/result_store.h"

#include <cstdio>

#include "core/character_references.h"
#include "core/frontend.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "core/web_address.h"
#include "platform/platform.h"

namespace vemtrix {

// Counts the rows added as news in this run; it grows with each news append and shrinks when a
// deep-scanned text shows a leave-out word, never below zero there.
std::atomic<std::int32_t> NewThisRun{0};
// Set to 1 here after each add, price change, repost or stored deep-scan text.
std::atomic<std::int32_t> Dirty{0};
std::atomic<std::int32_t> OverflowsReported{0};

namespace {

const char kOverflowSpeech[] = "Oh no! The results list has over-flowed!";

// The full text a row takes from its search list: the feed's description,
// marked, when it is kept and says something; else nothing.
std::string FeedText(const AppendOptions& options, std::string_view description) {
  // A description of 25 bytes or fewer, measured before trimming, counts as saying nothing. The
  // kRssMarker prefix is what HoldsFeedText and the repost code look for to tell feed text from a
  // fetched page's text.
  if (!options.keepFeedText || description.size() <= 25) return std::string();
  return std::string(kRssMarker) + std::string(Trim(description));
}

// A title as reposts are compared: character references decoded, letter
// case folded, and only letters and digits kept (blanks and punctuation go).
std::string FoldedTitle(std::string_view title) {
  // Because the text is folded first, only small ASCII letters and digits need keeping among
  // ASCII; bytes from 0x80 up stay, so letters written in UTF-8 survive. For example, "Blue Bike -
  // 26in!" and "blue bike 26 in" both give "bluebike26in".
  std::string folded = FoldCase(DecodeCharacterReferences(title));
  std::erase_if(folded, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && !((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  });
  return folded;
}

// Maps keyed by this hash can put two different looks together, which is why ResolveReposts
// compares each held row's full look again.
std::uint64_t LookHash(const std::string& look) { return std::hash<std::string>{}(look); }

// The host of a link, in lower case: ads of one site and city share it.
std::string_view LinkHost(std::string_view link) {
  const std::size_t scheme = link.find("://");
  if (scheme != std::string_view::npos) link.remove_prefix(scheme + 3);
  return link.substr(0, link.find('/'));
}

}  // namespace

// Decoding and folding happen once here, so HoldsLeaveOutWord can compare against text folded the
// same way. Blank words and repeats are dropped and the order is kept: "Car, car ,, Boat" gives
// "car" and "boat".
std::vector<std::string> ParseLeaveOutWords(std::string_view words) {
  std::vector<std::string> out;
  const std::string folded = FoldCase(DecodeCharacterReferences(words));
  std::string_view rest = folded;
  for (;;) {
    const std::size_t comma = rest.find(',');
    const std::string_view word = Trim(rest.substr(0, comma));
    if (!word.empty() && std::find(out.begin(), out.end(), word) == out.end()) out.emplace_back(word);
    // The part after the last comma has been handled above, so a trailing comma only adds a blank
    // word, which is dropped.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

// A word matches anywhere inside the folded text, not only as a whole word. An empty list or empty
// text returns at once, without decoding or folding.
bool HoldsLeaveOutWord(const std::vector<std::string>& words, std::string_view text) {
  if (words.empty() || text.empty()) return false;
  const std::string folded = FoldCase(DecodeCharacterReferences(text));
  for (const std::string& word : words) {
    if (Contains(folded, word)) return true;
  }
  return false;
}

// Forwards to the non-const overload, which only returns a reference and writes nothing.
const std::string& SearchResult::Field(int field) const {
  return const_cast<SearchResult*>(this)->Field(field);
}

std::string& SearchResult::Field(int field) {
  switch (field) {
    case kFieldDate: return date;
    case kFieldTitle: return title;
    case kFieldCity: return city;
    case kFieldSection: return section;
    case kFieldLink: return link;
    case kFieldFullText: return fullText;
    // Any number not listed, including kFieldNewFlag and out-of-range ones, gives newFlag.
    default: return newFlag;
  }
}

// A page text holding any of the three notices anywhere counts as the ad being gone.
bool SaysPostingGone(std::string_view text) {
  constexpr std::string_view kRemoved[] = {kExpiredNotice, "This posting has been deleted by its author.",
                                           "This posting has been flagged for removal."};
  for (std::string_view notice : kRemoved) {
    if (text.find(notice) != std::string_view::npos) return true;
  }
  return false;
}

// ---------------------------------------------------------------- packed rows

std::string_view ResultStore::PackedRow::Get(int field) const {
  // Field k runs from ends[k-2] (0 for field 1) to ends[k-1] (the data's end for the last field);
  // out-of-range numbers give an empty view. For example, with three fields "ab", "" and "cde",
  // data is "abcde" and ends is {2, 2}, so field 2 is [2, 2) and field 3 is [2, 5).
  if (field < 1 || field > kResultFieldCount) return {};
  std::size_t start = field == 1 ? 0 : ends[field - 2];
  std::size_t end = field == kResultFieldCount ? data.size() : ends[field - 1];
  return std::string_view(data).substr(start, end - start);
}

void ResultStore::PackedRow::Set(const SearchResult& row) {
  std::array<std::string_view, kResultFieldCount> fields;
  for (int f = 1; f <= kResultFieldCount; ++f) fields[static_cast<std::size_t>(f - 1)] = row.Field(f);
  Set(fields);
}

// Only kResultFieldCount - 1 ends are stored, since the last field ends where data does. The total
// size is reserved first so the concatenation allocates once; offsets are 32-bit, so a row's data
// must stay below 4 GiB.
void ResultStore::PackedRow::Set(const std::array<std::string_view, kResultFieldCount>& fields) {
  std::size_t size = 0;
  for (std::string_view field : fields) size += field.size();
  std::string packed;
  packed.reserve(size);
  for (std::size_t f = 0; f < fields.size(); ++f) {
    packed += fields[f];
    if (f + 1 < fields.size()) ends[f] = static_cast<std::uint32_t>(packed.size());
  }
  data = std::move(packed);
}

// Copies every field into owned strings. Callers that change a field Unpack, edit and Set again,
// which rebuilds data and ends; price and selected are not part of the packed text and stay as
// they were.
SearchResult ResultStore::PackedRow::Unpack() const {
  SearchResult row;
  for (int f = 1; f <= kResultFieldCount; ++f) row.Field(f) = std::string(Get(f));
  return row;
}

// ---------------------------------------------------------------- the store

ResultStore::ResultStore()
    : index_([this](std::uint32_t row) { return rows_[row].Get(kFieldLink); }) {}

// A function-local static: one store for the program, built on the first call.
ResultStore& Results() {
  static ResultStore store;
  return store;
}

// Empties the store and every remembered set (removed ads, drops, reposts, held-back ads, looks),
// but keeps the leave-out words. A negative capacity counts as 0. generation_ grows, so anyone
// comparing Generation() can tell the store was created anew.
void ResultStore::CreateWithCapacity(std::int32_t capacity) {
  std::lock_guard<std::mutex> guard(lock_);
  rows_.clear();
  // Releasing the old block first keeps a large old capacity from staying allocated when the new
  // one is smaller.
  rows_.shrink_to_fit();
  capacity_ = capacity < 0 ? 0 : capacity;
  generation_ += 1;
  rows_.reserve(static_cast<std::size_t>(capacity_));
  index_.Clear();
  indexedRows_ = 0;
  emptyHint_ = rssHint_ = 0;
  leftOutAsOld_.clear();
  removed_.clear();
  removedInOrder_.clear();
  keepRemovedInFile_ = false;
  drops_.clear();
  reposted_.clear();
  rescan_.clear();
  removedLooks_.clear();
  heldByLook_.clear();
  removedByLook_.clear();
  foundAgain_.clear();
  heldBack_.clear();
}

namespace {

// Today as YYYY-MM-DD, the day a removed ad is remembered by.
std::string TodayText() {
  const platform::LocalDateTime now = platform::LocalNow();
  char text[48];
  // The buffer is far larger than the ten characters a normal date needs, so any int values still
  // fit.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

}  // namespace

// The link is trimmed and an empty one is ignored. A link remembered before keeps its first date,
// because only a new insert into removed_ appends to removedInOrder_, which keeps the order
// RemovedAds returns. An empty date means today.
void ResultStore::RememberRemoved(std::string_view link, std::string_view date) {
  std::lock_guard<std::mutex> guard(lock_);
  std::string trimmed(Trim(link));
  if (!trimmed.empty() && removed_.insert(trimmed).second) {
    removedInOrder_.push_back({std::move(trimmed), date.empty() ? TodayText() : std::string(date)});
  }
}

bool ResultStore::WasRemoved(std::string_view link) const {
  std::lock_guard<std::mutex> guard(lock_);
  // The emptiness test spares building a string in the usual case of nothing removed.
  return !removed_.empty() && removed_.count(std::string(Trim(link))) != 0;
}

std::vector<ResultStore::RemovedAd> ResultStore::RemovedAds() const {
  std::lock_guard<std::mutex> guard(lock_);
  return removedInOrder_;
}

void ResultStore::KeepRemovedInFile() {
  std::lock_guard<std::mutex> guard(lock_);
  keepRemovedInFile_ = true;
}

bool ResultStore::KeepsRemovedInFile() const {
  std::lock_guard<std::mutex> guard(lock_);
  return keepRemovedInFile_;
}

void ResultStore::RememberLeftOutAsOld(std::string_view link) {
  std::lock_guard<std::mutex> guard(lock_);
  leftOutAsOld_.emplace(Trim(link));
}

bool ResultStore::WasLeftOutAsOld(std::string_view link) const {
  std::lock_guard<std::mutex> guard(lock_);
  return !leftOutAsOld_.empty() && leftOutAsOld_.count(std::string(Trim(link))) != 0;
}

// Rows are 1-based. News means a non-empty new flag and no leave-out word in the title or full
// text, checked now, so new words change the answer for rows already held.
bool ResultStore::IsNews(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  return row >= 1 && row <= static_cast<std::int32_t>(rows_.size()) &&
         !rows_[static_cast<std::size_t>(row - 1)].Get(kFieldNewFlag).empty() &&
         !IsLeftOutLocked(rows_[static_cast<std::size_t>(row - 1)]);
}

void ResultStore::SetLeaveOutWords(std::string_view words) {
  // Parsed before taking the lock, so the decoding and folding do not hold it.
  std::vector<std::string> parsed = ParseLeaveOutWords(words);
  std::lock_guard<std::mutex> guard(lock_);
  leaveOut_ = std::move(parsed);
}

bool ResultStore::HasLeaveOutWords() const {
  std::lock_guard<std::mutex> guard(lock_);
  return !leaveOut_.empty();
}

// The caller must hold lock_.
bool ResultStore::IsLeftOutLocked(const PackedRow& row) const {
  return !leaveOut_.empty() &&
         (HoldsLeaveOutWord(leaveOut_, row.Get(kFieldTitle)) || HoldsLeaveOutWord(leaveOut_, row.Get(kFieldFullText)));
}

bool ResultStore::IsLeftOut(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  return row >= 1 && row <= static_cast<std::int32_t>(rows_.size()) &&
         IsLeftOutLocked(rows_[static_cast<std::size_t>(row - 1)]);
}

void ResultStore::Create() { CreateWithCapacity(AppSettings().MaxResults); }

// NewThisRun is not reset here; the counters show it beside a total of 0.
void ResultStore::Clear() {
  Create();
  WindowUI().ResultListRebuilt();
  UI().ShowResultCounters(NewThisRun.load(), 0);
}

std::int32_t ResultStore::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<std::int32_t>(rows_.size());
}

std::int32_t ResultStore::Capacity() const {
  std::lock_guard<std::mutex> guard(lock_);
  return capacity_;
}

std::uint64_t ResultStore::Generation() const {
  std::lock_guard<std::mutex> guard(lock_);
  return generation_;
}

// Counted and spoken before the message is shown; more is appended after a space when it is not
// empty.
void ResultStore::ReportOverflow(std::int32_t count, bool audioPrompts, const std::string& more) {
  OverflowsReported += 1;
  if (audioPrompts) UI().Speak(kOverflowSpeech);
  UI().ShowMessage("Error",
                   "The results list has overflowed (" + FormatCount(count) +
                       " elements). Please increase max results in the settings." + (more.empty() ? "" : " " + more),
                   MessageIcon::Error, MessageButtons::Ok);
}

// At capacity nothing changes and false is returned, so the caller reports the overflow. The new
// row is not indexed here; callers call EnsureIndexedLocked.
bool ResultStore::AppendLocked(const SearchResult& row, std::int32_t price) {
  if (static_cast<std::int32_t>(rows_.size()) >= capacity_) return false;
  rows_.emplace_back();
  rows_.back().Set(row);
  rows_.back().price = price;
  return true;
}

// Rows are added to the index in row order from indexedRows_ on; after RebuildIndexLocked sets it
// to 0, the next call indexes every row again. Reserving for the full count keeps the exact-match
// table from growing row by row.
void ResultStore::EnsureIndexedLocked() {
  if (indexedRows_ == rows_.size()) return;
  index_.Reserve(rows_.size());
  for (; indexedRows_ < rows_.size(); ++indexedRows_) {
    index_.Add(static_cast<std::uint32_t>(indexedRows_), rows_[indexedRows_].Get(kFieldLink));
  }
}

// Returns false only when the store overflowed; every other case, including ads passed over,
// returns true. The outputs are reset first, so each early return leaves them false and None.
bool ResultStore::AddFromSearch(const AppendOptions& options, std::string_view date, std::string_view title,
                                std::string_view link, std::string_view description, std::int32_t price,
                                std::string_view city, std::string_view section, bool* addedRow, bool* cheaper,
                                AddOutcome* outcome) {
  if (addedRow != nullptr) *addedRow = false;
  if (cheaper != nullptr) *cheaper = false;
  if (outcome != nullptr) *outcome = AddOutcome::None;
  std::string_view trimmedTitle = Trim(title);
  std::string_view trimmedLink = Trim(link);
  // A link that is no web address (a "file:" link, one holding a line break)
  // is no link: the ad is passed over as one without a link.
  if (trimmedTitle.empty() || trimmedLink.empty() || !IsWebLink(trimmedLink)) return true;

  // The row is built fully before the lock is taken; WasLeftOutAsOld takes the lock itself, so it
  // too is called before.
  SearchResult row;
  row.date = std::string(Trim(date));
  // A date never breaks its line in the saved file.
  std::erase_if(row.date, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  row.title = std::string(trimmedTitle);
  // The feed's description is kept only when the options ask for it and it is longer than 25
  // bytes.
  row.fullText = FeedText(options, description);
  row.city = std::string(city);
  row.section = std::string(section);
  row.link = std::string(trimmedLink);
  // An ad a load left out as old, found again, is added but is no news: the
  // new flag is what every counter, output and alert reads as news.
  const bool news = !WasLeftOutAsOld(row.link);
  if (news) row.newFlag = "Yes";
  std::vector<std::string> words;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A copy, so the matching below runs after the lock is released even if SetLeaveOutWords
    // replaces leaveOut_ meanwhile.
    words = leaveOut_;
  }
  // The words are looked for outside the lock; a search without any does
  // exactly what it always did.
  const bool holdsWord =
      !words.empty() && (HoldsLeaveOutWord(words, row.title) || HoldsLeaveOutWord(words, description));

  // added becomes the new 1-based row, or -1 on overflow; total is the row count to show;
  // changedRow is set when a held row's price changed.
  std::int32_t added = 0;
  std::int32_t total = 0;
  std::int32_t changedRow = 0;
  PriceChange change = PriceChange::None;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The duplicate check runs under the lock, so two workers holding the
    // same ad cannot both add it.
    EnsureIndexedLocked();
    // The exact match comes before the substring test, so an ad listed again can update its price
    // rather than count as a plain duplicate.
    const std::uint32_t same = index_.FindExact(row.link);
    if (same != LinkIndex::kNone) {
      // Records that a held ad is still listed in this run, which makes ResolveReposts treat it as
      // not gone.
      if (options.findReposts) foundAgain_.insert(row.link);
      // The same ad again: news only when it got cheaper (and not gone).
      if (!removed_.empty() && removed_.count(row.link) != 0) return true;
      // A held ad whose list text holds a leave-out word does not update its price.
      if (holdsWord) return true;
      change = TakeNewPriceLocked(same, options, row.title, description, price);
      // The same price, or a price missing on either side, means nothing to tell.
      if (change == PriceChange::None) return true;
      changedRow = static_cast<std::int32_t>(same) + 1;
    } else if (index_.ContainsSubstring(row.link, static_cast<std::uint32_t>(rows_.size()))) {
      // The link occurs inside a longer stored link, for instance one that has it followed by more
      // characters, so the ad counts as held already.
      return true;
    } else if (!removed_.empty() && removed_.count(row.link) != 0) {
      return true;  // gone from the site, though its list still shows it
    } else if (holdsWord) {
      // Lets the caller count the ad as left out rather than as a duplicate.
      if (outcome != nullptr) *outcome = AddOutcome::LeftOut;
      return true;
    } else if (options.findReposts && (!heldByLook_.empty() || !removedByLook_.empty()) &&
               AlikeToHeldLocked(LookOfLocked(row.link, row.city, row.title))) {
      // Alike to an ad held or removed: whether that one is gone is known
      // once every list of the run has been read.
      const bool already = std::any_of(heldBack_.begin(), heldBack_.end(),
                                       [&row](const HeldBack& held) { return held.row.link == row.link; });
      // An ad held back twice in one run (the same link from two lists) is kept once. Its look is
      // stored so ResolveReposts need not work it out again.
      if (!already) heldBack_.push_back({row, price, LookOfLocked(row.link, row.city, row.title)});
      if (outcome != nullptr) *outcome = AddOutcome::HeldBack;
      return true;
    } else {
      // Rows are only appended at the end, so the count after a successful append is also the new
      // row's number.
      total = static_cast<std::int32_t>(rows_.size());
      if (!AppendLocked(row, price)) {
        added = -1;
      } else {
        // Indexes the new row at once, so the index stays complete without a catch-up on the next
        // check.
        EnsureIndexedLocked();
        added = total + 1;
        total = added;
        if (news) NewThisRun += 1;
        // The lifetime count in the settings grows with every add, news or not.
        AppSettings().SuperResults += 1;
      }
    }
  }
  // A price change tells the list that a row changed, not that one was added, and leaves the
  // counters alone.
  if (changedRow != 0) {
    Dirty = 1;
    if (cheaper != nullptr) *cheaper = change == PriceChange::Cheaper;
    if (outcome != nullptr) *outcome = change == PriceChange::Cheaper ? AddOutcome::Cheaper : AddOutcome::Changed;
    UI().ResultChanged(changedRow);
    return true;
  }
  // The overflow is reported after the lock is released; false lets the caller stop offering ads.
  if (added < 0) {
    ReportOverflow(total, options.audioPrompts);
    return false;
  }
  Dirty = 1;
  if (addedRow != nullptr) *addedRow = true;
  if (outcome != nullptr) *outcome = AddOutcome::Added;
  UI().ShowResultCounters(NewThisRun.load(), total);
  UI().ResultAddedAtTop(added);
  return true;
}

// Host in lower case, city as given and folded title, joined by line breaks; two ads with the same
// look count as alike. For example, "Blue Bike!" and "blue bike" on the same host and city give
// one look, but cities differing in case do not.
std::string ResultStore::LookOfLocked(std::string_view link, std::string_view city, std::string_view title) const {
  std::string look = ToLower(LinkHost(link));
  look += '\n';
  look += city;
  look += '\n';
  look += FoldedTitle(title);
  return look;
}

// Compares hashes only.
bool ResultStore::AlikeToHeldLocked(const std::string& look) const {
  const std::uint64_t hash = LookHash(look);
  return heldByLook_.count(hash) != 0 || removedByLook_.count(hash) != 0;
}

// Must run before the run's AddFromSearch calls, which read heldByLook_ and removedByLook_. The
// row numbers kept here can go stale if rows are sorted or deleted during the run, which is why
// ResolveReposts checks them again.
void ResultStore::BeginRepostRun() {
  std::lock_guard<std::mutex> guard(lock_);
  heldByLook_.clear();
  removedByLook_.clear();
  foundAgain_.clear();
  heldBack_.clear();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const PackedRow& packed = rows_[i];
    heldByLook_[LookHash(LookOfLocked(packed.Get(kFieldLink), packed.Get(kFieldCity), packed.Get(kFieldTitle)))]
        .push_back(static_cast<std::uint32_t>(i));
  }
  // Removed ads whose rows a load no longer holds: as they looked.
  if (removedLooks_.empty()) return;
  // The index is made complete so FindExact can tell which removed ads still have a row; those are
  // already grouped above.
  EnsureIndexedLocked();
  for (const RemovedAd& ad : removedInOrder_) {
    const auto look = removedLooks_.find(ad.link);
    // A removed ad without a remembered look, or one still held in a row, is skipped.
    if (look == removedLooks_.end() || index_.FindExact(ad.link) != LinkIndex::kNone) continue;
    removedByLook_[LookHash(LookOfLocked(ad.link, look->second.city, look->second.title))].push_back(ad.link);
  }
}

// Called once every list of the run has been read. The run's state is taken out under the lock, so
// a new run starts from empty sets. listAsked tells whether the run read the list an old ad came
// from; aborted means an incomplete run, in which an old ad not found again is not taken as gone.
std::vector<ResultStore::RepostOutcome> ResultStore::ResolveReposts(
    const AppendOptions& options, const std::function<bool(std::string_view city, std::string_view section)>& listAsked,
    bool aborted) {
  std::vector<RepostOutcome> outcomes;
  std::vector<HeldBack> pending;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> byLook;
  std::unordered_map<std::uint64_t, std::vector<std::string>> removedByLook;
  std::unordered_set<std::string> found;
  {
    std::lock_guard<std::mutex> guard(lock_);
    pending.swap(heldBack_);
    byLook.swap(heldByLook_);
    removedByLook.swap(removedByLook_);
    found.swap(foundAgain_);
  }
  // An old ad becomes the original of at most one repost.
  std::unordered_set<std::string> claimed;
  bool overflowed = false;
  // Each held ad is settled under its own hold of the lock, so user-interface calls run between
  // them.
  for (HeldBack& held : pending) {
    RepostOutcome out;
    out.link = held.row.link;
    std::int32_t total = 0;
    bool appended = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      EnsureIndexedLocked();
      const std::int32_t price = held.price;
      std::string chosen;
      std::string lower;
      // lower is the last alike ad priced above the held ad and lowerCount how many there were.
      // For example, with removed alike ads at 300 and 250 and a held ad at 200, lowerCount is 2,
      // nothing is chosen and the ad is appended as new.
      int lowerCount = 0;
      // The ads alike: the held rows that still look so, then the removed
      // ads without a row.
      std::vector<std::string> candidates;
      const std::uint64_t hash = LookHash(held.look);
      if (const auto alike = byLook.find(hash); alike != byLook.end()) {
        for (const std::uint32_t i : alike->second) {
          // The store may have shrunk since BeginRepostRun.
          if (i >= rows_.size()) continue;
          const PackedRow& packed = rows_[i];
          // A stored row number may now point at another ad after a sort or delete, and hashes can
          // collide, so the full look is compared again.
          if (LookOfLocked(packed.Get(kFieldLink), packed.Get(kFieldCity), packed.Get(kFieldTitle)) == held.look) {
            candidates.emplace_back(packed.Get(kFieldLink));
          }
        }
      }
      if (const auto alike = removedByLook.find(hash); alike != removedByLook.end()) {
        candidates.insert(candidates.end(), alike->second.begin(), alike->second.end());
      }
      for (const std::string& old : candidates) {
        // An old ad already claimed, or the held ad's own link, is passed over.
        if (claimed.count(old) != 0 || old == held.row.link) continue;
        const bool removed = removed_.count(old) != 0;
        const std::uint32_t at = index_.FindExact(old);
        std::int32_t was = kNoPrice;
        if (at != LinkIndex::kNone) {
          const PackedRow& packed = rows_[at];
          // Gone: found removed, or not found again on lists the run read.
          if (!removed && (aborted || found.count(old) != 0 ||
                           !listAsked(packed.Get(kFieldCity), packed.Get(kFieldSection)))) {
            // The old ad is still listed, or the run cannot tell: it is not gone, so it is no
            // original. Only an ad whose list was read without finding it, or one found removed,
            // counts as gone.
            continue;
          }
          was = packed.price;
        } else if (removed) {
          const auto look = removedLooks_.find(old);
          if (look == removedLooks_.end()) continue;
          was = look->second.price;
        } else {
          continue;  // deleted since the run began
        }
        // An equal price, including none on both sides, is taken at once, in candidate order.
        if (was == price) {
          chosen = old;
          break;
        }
        // A higher old price counts only when both ads have a price.
        if (price != kNoPrice && was != kNoPrice && was > price) {
          lowerCount += 1;
          lower = old;
        }
      }
      // A lower price is taken for a repost only where no other ad is alike.
      if (chosen.empty() && lowerCount == 1) chosen = lower;
      // at is kNone both when nothing was chosen and when the chosen ad has no row.
      const std::uint32_t at = chosen.empty() ? LinkIndex::kNone : index_.FindExact(chosen);
      std::int32_t was = kNoPrice;
      if (!chosen.empty()) {
        // The repost mark moves from the old link to the new one, and any drop kept for the old
        // link is forgotten.
        claimed.insert(chosen);
        out.repost = true;
        reposted_.erase(chosen);
        reposted_.insert(held.row.link);
        drops_.erase(chosen);
        // An ad chosen without a row passed the removedLooks_ lookup above, so its entry exists.
        was = at != LinkIndex::kNone ? rows_[at].price : removedLooks_[chosen].price;
      }
      if (at != LinkIndex::kNone) {
        // The repost takes the old row's place; the old ad's text stays
        // until the next deep scan reads the new page.
        PackedRow& packed = rows_[at];
        SearchResult fields = packed.Unpack();
        // scanned means the text is a fetched page: not empty, not "Pending", not feed text, and
        // not a row marked expired by its 0000-00-00 date.
        const bool scanned = !fields.fullText.empty() && fields.fullText != "Pending" &&
                             fields.fullText.find(kRssMarker) == std::string::npos && fields.date != "0000-00-00";
        // City and new flag stay the old row's; the city is the same, since the looks are equal.
        fields.link = held.row.link;
        fields.date = held.row.date;
        fields.title = held.row.title;
        fields.section = held.row.section;
        if (!scanned) fields.fullText = held.row.fullText;
        packed.Set(fields);
        // Without a price of its own on the list, the repost has the one the
        // old ad's page text gives under the new title.
        packed.price = price != kNoPrice || !scanned ? price : PriceOfAd(fields.title, fields.fullText);
        // rescan_ makes the deep scan fetch the new page, even though the row has text.
        if (scanned) rescan_.insert(held.row.link);
        // The link changed, so the index is rebuilt; lowering the hints lets the deep scan find
        // this row again.
        RebuildIndexLocked();
        LowerHints(at);
        out.row = static_cast<std::int32_t>(at) + 1;
      } else if (!overflowed) {
        // A new ad, or the repost of an ad whose row a load no longer holds.
        if (out.repost) held.row.newFlag.clear();
        // A repost of an ad without a row had its new flag cleared just above, so it is appended
        // without counting as news.
        total = static_cast<std::int32_t>(rows_.size());
        if (!AppendLocked(held.row, price)) {
          // After an overflow no later held ad is appended; the loop reports it once and stops.
          overflowed = true;
        } else {
          EnsureIndexedLocked();
          out.row = total = total + 1;
          appended = true;
          if (!held.row.newFlag.empty()) NewThisRun += 1;
          AppSettings().SuperResults += 1;
        }
      }
      if (out.row != 0) {
        out.outcome = !out.repost ? AddOutcome::Added : AddOutcome::Changed;
        // Only a repost with both prices known and lower counts as cheaper; the drop is kept under
        // the new link as unseen.
        if (out.repost && was != kNoPrice && price != kNoPrice && price < was) {
          drops_[held.row.link] = PriceDrop{was, true};
          out.outcome = AddOutcome::Cheaper;
        }
      }
    }
    if (overflowed && out.row == 0) {
      ReportOverflow(total, options.audioPrompts);
      break;
    }
    if (out.row == 0) continue;
    Dirty = 1;
    // A replaced row is redrawn; an appended one updates the counters and is added to the list.
    if (!appended) {
      UI().ResultChanged(out.row);
    } else {
      // Count takes the lock itself, which is free here.
      UI().ShowResultCounters(NewThisRun.load(), Count());
      UI().ResultAddedAtTop(out.row);
    }
    outcomes.push_back(std::move(out));
  }
  return outcomes;
}

bool ResultStore::IsReposted(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  return !reposted_.empty() && row >= 1 && row <= static_cast<std::int32_t>(rows_.size()) &&
         reposted_.count(std::string(rows_[static_cast<std::size_t>(row - 1)].Get(kFieldLink))) != 0;
}

// The links come in row order, and only those still held by a row.
std::vector<std::string> ResultStore::RepostedLinks() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> links;
  if (reposted_.empty()) return links;
  for (const PackedRow& packed : rows_) {
    if (reposted_.count(std::string(packed.Get(kFieldLink))) != 0) links.emplace_back(packed.Get(kFieldLink));
  }
  return links;
}

void ResultStore::RememberReposted(std::string_view link) {
  std::lock_guard<std::mutex> guard(lock_);
  // Stored trimmed; an empty link is ignored. RememberRemovedLook below keeps the same rule.
  if (!Trim(link).empty()) reposted_.emplace(Trim(link));
}

void ResultStore::RememberRemovedLook(std::string_view link, RemovedLook look) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!Trim(link).empty()) removedLooks_[std::string(Trim(link))] = std::move(look);
}

std::unordered_map<std::string, ResultStore::RemovedLook> ResultStore::RemovedLooks() const {
  std::lock_guard<std::mutex> guard(lock_);
  return removedLooks_;
}

// index is 0-based. When either price is missing or the two are equal nothing is touched;
// otherwise the row takes the list's title and the new price.
ResultStore::PriceChange ResultStore::TakeNewPriceLocked(std::size_t index, const AppendOptions& options,
                                                        std::string_view title, std::string_view description,
                                                        std::int32_t now) {
  PackedRow& packed = rows_[index];
  const std::int32_t was = packed.price;
  if (was == kNoPrice || now == kNoPrice || now == was) return PriceChange::None;
  SearchResult fields = packed.Unpack();
  fields.title = std::string(title);
  // A text that still names the old price is the ad as it was: the row takes
  // what the list shows now (a deep scan fetches the page again). A text
  // being downloaded is left to its download.
  if (fields.fullText != "Pending" && PriceOfAd(fields.title, fields.fullText) != now) {
    // For example, a text that reads $300 when the list now shows $250 gives 300, not 250, so the
    // text becomes the feed text, or empty when that is not kept, and the deep scan takes the row
    // again.
    fields.fullText = FeedText(options, description);
  }
  packed.Set(fields);
  packed.price = now;
  // The text may now be empty or feed text, so the deep scan's hints move back to this row.
  LowerHints(index);
  auto known = drops_.find(fields.link);
  if (now > was) {
    // Dearer than the row's price: no drop to tell of, even below a former
    // price (the drop the user saw is over).
    if (known != drops_.end()) drops_.erase(known);
    return PriceChange::Dearer;
  }
  // Drops the user has not seen yet are told from the price last seen.
  const std::int32_t former = known != drops_.end() && known->second.unseen ? known->second.was : was;
  // For example, a row at 300 drops to 250 (former 300, unseen) and then to 200 before the user
  // looks: the former price stays 300. Had the 250 drop been seen, the former price would be 250.
  drops_[fields.link] = PriceDrop{former, true};
  return PriceChange::Cheaper;
}

// row is 1-based. A former price is returned only while it is above the row's price: a drop from
// 300 on a row now priced 320 gives kNoPrice.
std::int32_t ResultStore::FormerPriceLocked(std::int32_t row) const {
  if (drops_.empty() || row < 1 || row > static_cast<std::int32_t>(rows_.size())) return kNoPrice;
  const PackedRow& packed = rows_[static_cast<std::size_t>(row - 1)];
  auto found = drops_.find(std::string(packed.Get(kFieldLink)));
  // A former price is told only above the price now (a text stored since
  // may have given the row another).
  if (found == drops_.end() || packed.price == kNoPrice || found->second.was <= packed.price) return kNoPrice;
  return found->second.was;
}

std::int32_t ResultStore::FormerPrice(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  return FormerPriceLocked(row);
}

// Empty for a row without a price; otherwise the sign and the count, with "(was ...)" added only
// while FormerPriceLocked gives one.
std::string ResultStore::PriceShown(std::int32_t row, std::string_view sign) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (row < 1 || row > static_cast<std::int32_t>(rows_.size())) return std::string();
  const std::int32_t price = rows_[static_cast<std::size_t>(row - 1)].price;
  if (price == kNoPrice) return std::string();
  const std::int32_t former = FormerPriceLocked(row);
  const std::string shown = std::string(sign) + FormatCount(price);
  return former == kNoPrice ? shown : shown + " (was " + std::string(sign) + FormatCount(former) + ")";
}

// 0 when no row holds the link; otherwise its 1-based row.
std::int32_t ResultStore::RowOfLink(std::string_view link) {
  std::lock_guard<std::mutex> guard(lock_);
  EnsureIndexedLocked();
  const std::uint32_t found = index_.FindExact(Trim(link));
  return found == LinkIndex::kNone ? 0 : static_cast<std::int32_t>(found) + 1;
}

// A former price other than kNoPrice means the row is in range and drops_ holds its link, so the
// lookup below finds it.
bool ResultStore::IsUnseenDrop(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (FormerPriceLocked(row) == kNoPrice) return false;
  return drops_.find(std::string(rows_[static_cast<std::size_t>(row - 1)].Get(kFieldLink)))->second.unseen;
}

std::vector<std::int32_t> ResultStore::UnseenDropRows() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::int32_t> rows;
  if (drops_.empty()) return rows;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    auto found = drops_.find(std::string(rows_[i].Get(kFieldLink)));
    if (found != drops_.end() && found->second.unseen && FormerPriceLocked(static_cast<std::int32_t>(i + 1)) != kNoPrice) {
      rows.push_back(static_cast<std::int32_t>(i + 1));
    }
  }
  return rows;
}

// Returns whether any drop was still unseen; the drops stay, all marked seen.
bool ResultStore::MarkDropsSeen() {
  std::lock_guard<std::mutex> guard(lock_);
  bool any = false;
  for (auto& [link, drop] : drops_) {
    any = any || drop.unseen;
    drop.unseen = false;
  }
  return any;
}

// A drop remembered this way is seen already; an empty link or a missing price is ignored.
void ResultStore::RememberPriceDrop(std::string_view link, std::int32_t was) {
  std::lock_guard<std::mutex> guard(lock_);
  std::string trimmed(Trim(link));
  if (!trimmed.empty() && was != kNoPrice) drops_[trimmed] = PriceDrop{was, false};
}

std::unordered_map<std::string, ResultStore::PriceDrop> ResultStore::PriceDrops() const {
  std::lock_guard<std::mutex> guard(lock_);
  return drops_;
}

bool ResultStore::AppendLoaded(const SearchResult& row) {
  std::array<std::string_view, kResultFieldCount> fields;
  for (int f = 1; f <= kResultFieldCount; ++f) fields[static_cast<std::size_t>(f - 1)] = row.Field(f);
  return AppendLoaded(fields);
}

// The price comes from the title, else the full text, else listedPrice. At capacity nothing is
// added and false is returned.
bool ResultStore::AppendLoadedLocked(const std::array<std::string_view, kResultFieldCount>& fields,
                                     std::int32_t listedPrice) {
  if (static_cast<std::int32_t>(rows_.size()) >= capacity_) return false;
  rows_.emplace_back();
  PackedRow& packed = rows_.back();
  packed.Set(fields);
  packed.price = PriceOfAd(fields[kFieldTitle - 1], fields[kFieldFullText - 1]);
  if (packed.price == kNoPrice) packed.price = listedPrice;
  return true;
}

bool ResultStore::AppendLoadedQuietly(const std::array<std::string_view, kResultFieldCount>& fields,
                                      std::int32_t listedPrice) {
  std::lock_guard<std::mutex> guard(lock_);
  return AppendLoadedLocked(fields, listedPrice);
}

// The overflow is reported after the lock is released, with audio as the setting says.
bool ResultStore::AppendLoaded(const std::array<std::string_view, kResultFieldCount>& fields) {
  std::int32_t total = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (AppendLoadedLocked(fields)) return true;
    total = static_cast<std::int32_t>(rows_.size());
  }
  ReportOverflow(total, AppSettings().AudioPrompts != 0);
  return false;
}

// Only empties the index; EnsureIndexedLocked then indexes every row on its next call, which costs
// time in proportion to the row count.
void ResultStore::RebuildIndexLocked() {
  // Rebuilt when the next duplicate check needs it.
  index_.Clear();
  indexedRows_ = 0;
}

// Row numbers are 1-based; repeated and out-of-range ones are ignored. A chosen row is emptied,
// which empties its date, and the pass below drops every row whose date is empty, chosen or not.
void ResultStore::DeleteRows(const std::vector<std::int32_t>& rows) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::int32_t row : rows) {
      if (row >= 1 && row <= static_cast<std::int32_t>(rows_.size())) {
        rows_[static_cast<std::size_t>(row - 1)].Set(SearchResult());
      }
    }
    // Rows with an empty date are removed, later rows move up in order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].Get(kFieldDate).empty()) continue;
      // Moves rows up in order, keeping their relative order.
      if (kept != i) rows_[kept] = std::move(rows_[i]);
      ++kept;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
    // A deleted ad found again is a new one, with no former price.
    if (!drops_.empty() || !reposted_.empty() || !rescan_.empty()) {
      std::unordered_set<std::string_view> links;
      for (const PackedRow& row : rows_) links.insert(row.Get(kFieldLink));
      std::erase_if(drops_, [&links](const auto& drop) { return links.count(drop.first) == 0; });
      std::erase_if(reposted_, [&links](const std::string& link) { return links.count(link) == 0; });
      std::erase_if(rescan_, [&links](const std::string& link) { return links.count(link) == 0; });
    }
    // Row numbers shifted, so the index is rebuilt and both hints start from the first row.
    RebuildIndexLocked();
    emptyHint_ = rssHint_ = 0;
  }
  WindowUI().ResultListRebuilt();
  UI().ShowResultCounters(NewThisRun.load(), Count());
}

std::string ResultStore::Field(std::int32_t row, int field) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (row < 1 || row > static_cast<std::int32_t>(rows_.size())) return std::string();
  return std::string(rows_[static_cast<std::size_t>(row - 1)].Get(field));
}

SearchResult ResultStore::Row(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (row < 1 || row > static_cast<std::int32_t>(rows_.size())) return SearchResult();
  return rows_[static_cast<std::size_t>(row - 1)].Unpack();
}

std::int32_t ResultStore::Price(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (row < 1 || row > static_cast<std::int32_t>(rows_.size())) return kNoPrice;
  return rows_[static_cast<std::size_t>(row - 1)].price;
}

// The new text sets the price from the title and text alone; the row's earlier price is not kept
// when they give none.
bool ResultStore::SetFullText(std::int32_t row, std::string_view text) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (row < 1 || row > static_cast<std::int32_t>(rows_.size())) return false;
    PackedRow& packed = rows_[static_cast<std::size_t>(row - 1)];
    SearchResult fields = packed.Unpack();
    fields.fullText = std::string(text);
    packed.Set(fields);
    packed.price = PriceOfAd(fields.title, fields.fullText);
    LowerHints(static_cast<std::size_t>(row - 1));
  }
  UI().ResultChanged(row);
  return true;
}

// ---------------------------------------------------------------- deep scan

namespace {

bool HoldsFeedText(std::string_view fullText) { return fullText.find(kRssMarker) != std::string_view::npos; }

}  // namespace

// The hints only move back. Each marks where takeFirst starts looking, so a row changed before a
// hint must lower it or the deep scan would skip it.
void ResultStore::LowerHints(std::size_t index) {
  if (index < emptyHint_) emptyHint_ = index;
  if (index < rssHint_) rssHint_ = index;
}

// Counts rows whose text is shorter than 50 bytes (so "Pending" and short texts count), feed text
// when overrideRss is set, and rows waiting for a rescan.
std::int32_t ResultStore::CountRowsForDeepScan(bool overrideRss) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::int32_t needed = 0;
  for (const PackedRow& row : rows_) {
    std::string_view text = row.Get(kFieldFullText);
    needed += text.size() < 50 || (overrideRss && HoldsFeedText(text)) ||
              (!rescan_.empty() && rescan_.count(std::string(row.Get(kFieldLink))) != 0);
  }
  return needed;
}

// Unlike the count above, only empty texts count here, besides feed text and rescans.
std::int32_t ResultStore::CountRowsNeedingText(bool overrideRss) const {
  std::lock_guard<std::mutex> guard(lock_);
  std::int32_t needed = 0;
  for (const PackedRow& row : rows_) {
    std::string_view text = row.Get(kFieldFullText);
    needed += text.empty() || (overrideRss && HoldsFeedText(text)) ||
              (!rescan_.empty() && rescan_.count(std::string(row.Get(kFieldLink))) != 0);
  }
  return needed;
}

// The taken row's text becomes "Pending", which the tests below do not accept, so a later call
// does not take it again.
ResultStore::TakenRow ResultStore::TakeRowForDeepScan(bool overrideRss,
                                                      const std::function<bool(std::string_view link)>& mayTake,
                                                      const std::function<bool(std::string_view link)>& skip) {
  std::lock_guard<std::mutex> guard(lock_);
  TakenRow taken;
  auto take = [&](std::size_t i) {
    SearchResult fields = rows_[i].Unpack();
    taken.row = static_cast<std::int32_t>(i + 1);
    taken.link = fields.link;
    taken.previousText = fields.fullText;
    fields.fullText = "Pending";
    // The row keeps its price while its text is being downloaded.
    rows_[i].Set(fields);
  };
  // Takes the first row from hint on that needs and mayTake accepts; the
  // hint stops at the first row turned down, which a later call asks again.
  auto takeFirst = [&](std::size_t& hint, auto needs) {
    // firstDown starts at the row count, meaning no row was turned down.
    std::size_t firstDown = rows_.size();
    for (std::size_t i = hint; i < rows_.size(); ++i) {
      if (!needs(rows_[i])) continue;
      if (skip && skip(rows_[i].Get(kFieldLink))) {
        firstDown = std::min(firstDown, i);  // a later scan takes it
        continue;
      }
      if (mayTake && !mayTake(rows_[i].Get(kFieldLink))) {
        firstDown = std::min(firstDown, i);
        taken.turnedDown = true;
        continue;
      }
      take(i);
      // For example, with the hint at 0, row 2 turned down and row 5 taken, the hint becomes 2 so
      // the next call asks about row 2 again.
      hint = std::min(firstDown, i + 1);
      return true;
    }
    hint = firstDown;
    return false;
  };
  // A repost whose text is the old ad's is read again with the empty rows.
  const auto empty = [this](const PackedRow& row) {
    return row.Get(kFieldFullText).empty() ||
           (!rescan_.empty() && row.Get(kFieldFullText) != "Pending" && rescan_.count(std::string(row.Get(kFieldLink))) != 0);
  };
  // Empty rows and rescans come first; feed-text rows are taken only when none of those was taken
  // and overrideRss is set.
  if (takeFirst(emptyHint_, empty)) return taken;
  if (overrideRss) takeFirst(rssHint_, [](const PackedRow& row) { return HoldsFeedText(row.Get(kFieldFullText)); });
  return taken;
}

// Puts the previous text back only while the row is still "Pending" with the same link; a row
// deleted, sorted away or replaced meanwhile is left alone.
void ResultStore::ReturnTakenRow(const TakenRow& taken) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t i = static_cast<std::size_t>(taken.row - 1);
    if (taken.row < 1 || i >= rows_.size() || rows_[i].Get(kFieldFullText) != "Pending" ||
        rows_[i].Get(kFieldLink) != taken.link) {
      return;
    }
    SearchResult fields = rows_[i].Unpack();
    fields.fullText = taken.previousText;
    rows_[i].Set(fields);  // at the price it held while pending
    LowerHints(i);
  }
  UI().ResultChanged(taken.row);
}

// Finds the row by linkPart: the taken row if its link holds it, else the first row whose link
// does. Returns that 1-based row, or 0 when none does.
std::int32_t ResultStore::StoreDeepScanText(const TakenRow& taken, std::string_view linkPart,
                                            std::string_view text, std::string_view date) {
  std::int32_t found = 0;
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t i = static_cast<std::size_t>(taken.row - 1);
    if (taken.row >= 1 && i < rows_.size() && rows_[i].Get(kFieldLink).find(linkPart) != std::string_view::npos) {
      found = taken.row;
    } else {
      for (std::size_t r = 0; r < rows_.size() && found == 0; ++r) {
        if (rows_[r].Get(kFieldLink).find(linkPart) != std::string_view::npos) found = static_cast<std::int32_t>(r + 1);
      }
    }
    if (found == 0) return 0;
    PackedRow& packed = rows_[static_cast<std::size_t>(found - 1)];
    SearchResult fields = packed.Unpack();
    // The price the row had (its list's, or an earlier text's) stays when
    // the ad's text gives none.
    const std::int32_t listed = packed.price;
    if (!date.empty()) fields.date = std::string(date);
    fields.fullText = std::string(text);
    if (SaysPostingGone(text)) {
      // As it looked, so that a repost of it is known after a load too.
      if (removed_.insert(fields.link).second) removedInOrder_.push_back({fields.link, TodayText()});
      removedLooks_[fields.link] = RemovedLook{fields.city, listed, fields.title};
      fields.fullText = "This posting has expired and will be removed shortly.";
      fields.date = "0000-00-00";
    }
    // A rescan is done once a text is stored.
    rescan_.erase(fields.link);
    packed.Set(fields);
    // The price comes from the new text; the earlier price stays when the text gives none.
    packed.price = PriceOfAd(fields.title, fields.fullText);
    if (packed.price == kNoPrice) packed.price = listed;
    // A text that holds a leave-out word leaves the row out of the news.
    if (IsLeftOutLocked(packed)) {
      if (!fields.newFlag.empty()) {
        fields.newFlag.clear();
        packed.Set(fields);
        if (NewThisRun > 0) NewThisRun -= 1;
      }
      // An ad left out tells no price drop.
      drops_.erase(fields.link);
    }
    // The page's price at or above the former one: the drop is over.
    if (!drops_.empty()) {
      auto drop = drops_.find(fields.link);
      if (drop != drops_.end() && packed.price != kNoPrice && drop->second.was <= packed.price) drops_.erase(drop);
    }
  }
  Dirty = 1;
  UI().ResultChanged(found);
  return found;
}

// With its link set to "Error" the ad no longer counts as held, so a list that offers it again
// adds a new row.
void ResultStore::MarkRowError(std::int32_t row) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (row < 1 || row > static_cast<std::int32_t>(rows_.size())) return;
    PackedRow& packed = rows_[static_cast<std::size_t>(row - 1)];
    SearchResult fields = packed.Unpack();
    fields.link = "Error";
    fields.fullText = "Error";
    packed.Set(fields);
    packed.price = ReadPrice(fields.title);  // its text is gone: only the title can give one
    RebuildIndexLocked();
  }
  UI().ResultChanged(row);
}

// 0 for a row out of range.
std::int32_t ResultStore::selected(std::int32_t row) const {
  std::lock_guard<std::mutex> guard(lock_);
  if (row < 1 || row > static_cast<std::int32_t>(rows_.size())) return 0;
  return rows_[static_cast<std::size_t>(row - 1)].selected;
}

void ResultStore::SetSelected(std::int32_t row, std::int32_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  if (row >= 1 && row <= static_cast<std::int32_t>(rows_.size())) {
    rows_[static_cast<std::size_t>(row - 1)].selected = value;
  }
}

void ResultStore::ClearSelection() {
  std::lock_guard<std::mutex> guard(lock_);
  for (PackedRow& row : rows_) row.selected = 0;
}

// One text buffer holds every row's data back to back, and each copied row keeps its start, ends,
// size and price; the exact total is reserved so the buffer allocates once. The lock is held
// throughout, so the copy is one consistent state.
ResultRowsCopy ResultStore::CopyRows() const {
  ResultRowsCopy copy;
  std::lock_guard<std::mutex> guard(lock_);
  std::size_t bytes = 0;
  for (const PackedRow& row : rows_) bytes += row.data.size();
  copy.text_.reserve(bytes);
  copy.rows_.resize(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const PackedRow& row = rows_[i];
    ResultRowsCopy::Row& out = copy.rows_[i];
    out.start = copy.text_.size();
    std::copy(std::begin(row.ends), std::end(row.ends), std::begin(out.ends));
    out.size = static_cast<std::uint32_t>(row.data.size());
    out.price = row.price;
    copy.text_ += row.data;
  }
  return copy;
}

std::size_t ResultStore::MemoryBytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  // The index is completed first so its size is counted.
  const_cast<ResultStore*>(this)->EnsureIndexedLocked();
  std::size_t bytes = rows_.capacity() * sizeof(PackedRow) + index_.MemoryBytes();
  for (const PackedRow& row : rows_) {
    // A string whose capacity is 15 or less is counted as held inside the row itself; a larger one
    // adds its capacity plus one for the terminator.
    if (row.data.capacity() > 15) bytes += row.data.capacity() + 1;
  }
  return bytes;
}

}  // namespace vemtrix
