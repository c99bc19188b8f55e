// The pace of a site that limits how fast one client may ask: Kijiji today
// answers 429 ("too many requests") after a couple of dozen quick requests.
// Requests to a paced host go one at a time, each at least its pace after
// the one before began, whatever the number of workers; a 429 is waited out
// as the site asks and the request asked again, at every site. A site that
// refuses the client (403) is left alone for a while: no request goes to any
// of its hosts until its hold is over.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/search_request.h"
#include "core/site_id.h"
#include "harvest/http_get.h"
#include "core/site_interface.h"

namespace vemtrix {

// The wait after a 429 without a Retry-After, in seconds.
inline constexpr int kTooManyRequestsWaitSeconds = 60;
// How long a site that answered 403 is left alone, in seconds.
inline constexpr int kBlockedHoldSeconds = 60;
// What one request waits out of a site answering 429: at most this many
// answers and this many seconds in all; a single wait asked beyond the
// seconds is not waited at all.
inline constexpr int kMaxTooManyRequestsWaits = 5;
inline constexpr int kMaxTooManyRequestsWaitSeconds = 120;

// The pace of requests to host in milliseconds, or kUnpaced (no pace:
// requests go as they come), by the rule of host's site: a paced site's host
// of today goes at the pace setting of options (at least 0) when options
// read the site at its layout of today.
int RequestPaceMs(const WebAddress& host, const QueryOptions& options);

// A turn at a host. The constructor waits until any wait a 429 asked of the
// host and any hold of its site (HoldOffSite) are over and, at a paced host,
// no other turn at the host is held and paceMs have passed since the last
// one began (an unpaced host has no turns to share; a turn kept for the
// thread, PaceReservation, is its own already); stop, asked at least every
// 100 ms, ends the wait without a turn. The destructor ends it. A host that
// names nothing (an empty or unreadable one) has no gate: its request fails
// without waiting.
class PaceTurn {
 public:
  PaceTurn(const WebAddress& host, int paceMs, const std::function<bool()>& stop = {});
  // The same with the host's site known already (a search job's request):
  // its holds are the site's, not looked up by the host's name.
  PaceTurn(const WebAddress& host, SiteId site, int paceMs, const std::function<bool()>& stop = {});
  ~PaceTurn();
  PaceTurn(const PaceTurn&) = delete;
  PaceTurn& operator=(const PaceTurn&) = delete;
  // True when the turn was taken (or no pace applies).
  bool Held() const { return held_; }

 private:
  std::string key_;  // the paced host whose gate this turn holds
  bool held_ = false;
  bool holdsGate_ = false;
};

// While one lives, the turns its thread takes give way (work in the
// background, such as the catalog walk): such a turn is not taken while
// another thread waits at the gate, nor, once the pace is over, for up to
// kGiveWayMs while a job that looked for a turn since the last one began
// (TryReservePaceTurn) may come for it; and its waiting holds back no job.
// So a search asks between the background's turns, later by at most the
// turn under way.
class PaceTurnsGiveWay {
 public:
  PaceTurnsGiveWay();
  ~PaceTurnsGiveWay();
  PaceTurnsGiveWay(const PaceTurnsGiveWay&) = delete;
  PaceTurnsGiveWay& operator=(const PaceTurnsGiveWay&) = delete;

 private:
  bool before_;
};
inline constexpr int kGiveWayMs = 1000;

// Whether a host may be asked now, and if not, for how long at most it
// waits and what for.
struct PaceReadiness {
  bool ready = false;
  // When not ready: ask again after this at the latest (a change at the
  // gates, WaitForPaceChange, may make it ready sooner).
  int waitMs = 0;
  bool forPace = false;  // the wait is the host's pace (else a hold)
  // A turn at the host is held, kept or waited for: whoever has it is at
  // work in a worker of its own, which it frees when the turn is over.
  bool inUse = false;
};

// A turn at a paced host kept for the request a job begins with: taken by
// TryReservePaceTurn only when the host may be asked now, so that nobody
// takes it meanwhile, and used by the first PaceTurn at that host on the
// thread that called UseOnThisThread, which then does not wait for the pace
// (a hold that began meanwhile is still waited out). Given back unused by
// Release or the destructor, so a job that ends without asking never keeps
// its site waiting.
class PaceReservation {
 public:
  PaceReservation() = default;
  PaceReservation(PaceReservation&& other) noexcept;
  PaceReservation& operator=(PaceReservation&& other) noexcept;
  ~PaceReservation();
  // The calling thread's next PaceTurn at the host takes the kept turn.
  void UseOnThisThread();
  // Gives the turn back unless a PaceTurn took it.
  void Release();
  bool Kept() const { return kept_; }

 private:
  friend class PaceTurn;
  friend PaceReadiness TryReservePaceTurn(const WebAddress& host, SiteId site, int paceMs,
                                          PaceReservation& reservation);
  std::string key_;
  bool kept_ = false;
};

// Never waits: whether host may be asked now at paceMs (no hold of the host
// or its site; at a paced host no turn held or waited for, and its pace over
// since the last began). When it may, a paced host's turn is kept in
// reservation (left empty at an unpaced one).
PaceReadiness TryReservePaceTurn(const WebAddress& host, int paceMs, PaceReservation& reservation);
// The same with the host's site known already (a search job's request).
PaceReadiness TryReservePaceTurn(const WebAddress& host, SiteId site, int paceMs, PaceReservation& reservation);

// How long a look that found nothing ready waits at most for a change
// before it looks again: a turn that ends, a hold that begins and a worker
// freed each wake it, and a pace or hold that ends is waited for by its end.
inline constexpr int kPaceLookAgainMs = 1000;

// Counts the changes at the gates (a turn ended, a hold began, a kept turn
// given back). WaitForPaceChange waits up to milliseconds for the count to
// pass seen (read before asking TryReservePaceTurn, so no change is missed),
// or until stop, asked every 100 ms: for whoever waits for a host to become
// ready, without looking over its work again while nothing changed.
std::uint64_t PaceChangeCount();
void WaitForPaceChange(std::uint64_t seen, int milliseconds, const std::function<bool()>& stop = {});

// What the status bar says while every job left waits for site's pace:
// "Waiting for kijiji.ca (pace)".
std::string WaitingForPaceText(SiteId site);

// Wakes whoever waits in WaitForPaceChange: a worker was freed, so work
// kept back for the last free worker may go to another one now.
void WakePaceWaiters();

// How long the work at unpaced sites (a search, an ad page) took lately. A
// paced site whose turn comes while every worker is busy with such work
// begins late by up to its length, and over a run that the pace sets those
// delays add up; so the last free worker is kept for a paced site's turn
// that comes before unpaced work started now would end.
class UnpacedWorkTimes {
 public:
  void Note(int milliseconds);
  void Reset() { typicalMs_ = -1; }
  // True when a paced site's turn due in dueMs comes before unpaced work
  // started now would end (never while none has ended yet: at a run's
  // start the workers are not all at work, and a guess would idle one).
  bool KeepLastWorkerFor(int dueMs) const;

 private:
  std::atomic<int> typicalMs_{-1};  // a running mean; -1 while none is known
};

// Holds every turn at host back for seconds from now (a 429's wait).
void HoldOffHost(const WebAddress& host, int seconds);
// How long a second of that hold lasts, in milliseconds: 1000, or what
// SetHoldSecondMs set (0 restores it). The program never sets it; tests
// do, so as not to wait out minutes that a site asked for.
void SetHoldSecondMs(int milliseconds);

// Holds every turn at every host of site back for milliseconds from now.
void HoldOffSite(SiteId site, int milliseconds);
// The hold after a 403 in milliseconds: kBlockedHoldSeconds, or what
// SetBlockedHoldMs set (0 restores it). The program never sets it; tests
// do, so as not to wait a minute.
int BlockedHoldMs();
void SetBlockedHoldMs(int milliseconds);

// The wait a 429 asks for: its Retry-After in seconds, else 60 s.
int TooManyRequestsWait(const HttpOutcome& outcome);

// HttpGet through the host's pace: every request (at a paced host a
// followed redirect's too) takes a turn of its own. A 429 holds the host
// back for its wait and, when waitOut is given, calls waitOut(seconds) (the
// countdown a worker shows) and asks again, without counting it as a failed
// attempt, up to kMaxTooManyRequestsWaits answers and
// kMaxTooManyRequestsWaitSeconds in all (then the outcome's
// tooManyWaits is set); a wait asked beyond kMaxTooManyRequestsWaitSeconds
// is neither waited nor held (the outcome's waitRefusedSeconds says how
// long it was). A 403 holds the host's site back for BlockedHoldMs. waitOut
// returning false, or stop during the wait for a turn, ends it with the
// outcome Stopped and no response. Unpaced, with no hold and no 429, it is
// HttpGet.
std::string PacedHttpGet(int paceMs, const std::function<bool(int seconds)>& waitOut, const WebAddress& page,
                         HttpRedirect redirect, HttpDisplay display,
                         const std::string& userAgent, HttpOutcome* outcome = nullptr,
                         std::size_t maxBytes = kHttpMaxResponseBytes, const std::function<bool()>& stop = {});
// The same for a search job's request: its page at its pace, with its
// site's holds and its options' user agent.
std::string PacedHttpGet(const SearchRequest& request, const std::function<bool(int seconds)>& waitOut,
                         HttpRedirect redirect, HttpDisplay display, HttpOutcome* outcome = nullptr,
                         std::size_t maxBytes = kHttpMaxResponseBytes, const std::function<bool()>& stop = {});

}  // namespace vemtrix
