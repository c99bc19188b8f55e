#include "harvest/site_pace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "core/settings.h"
#include "core/text.h"
#include "core/web_address.h"
#include "harvest/sites.h"

namespace vemtrix {
namespace {

using Clock = std::chrono::steady_clock;

// Each paced host's gate: whether a turn is held (or kept for a job about
// to start), how many threads wait for one, when the last began and until
// when a 429 holds every turn back.
struct Gate {
  bool busy = false;
  int waiting = 0;
  Clock::time_point lastStart{};
  Clock::time_point holdUntil{};
  bool started = false;
  // When a job last looked for a turn it could not have yet.
  Clock::time_point wantedAt{};
};

struct Gates {
  std::mutex lock;
  std::condition_variable changed;
  std::uint64_t changes = 0;
  std::map<std::string, Gate> byHost;
  std::map<SiteId, Clock::time_point> siteHeldUntil;
  int blockedHoldMs = 0;  // 0: kBlockedHoldSeconds
  int holdSecondMs = 0;   // 0: 1000
};

// Wakes every waiter; the gates' lock is held.
void NotifyLocked(Gates& gates) {
  gates.changes += 1;
  gates.changed.notify_all();
}

// The turn the calling thread's next PaceTurn at its host takes.
thread_local PaceReservation* threadKept = nullptr;
// The calling thread's turns give way (PaceTurnsGiveWay).
thread_local bool threadGivesWay = false;

// Never destroyed: detached workers may still hold a turn at process exit.
Gates& TheGates() {
  static Gates& gates = *new Gates;
  return gates;
}

// A host's gate is its name's: the same in any letter case, on any port.
std::string HostKey(const WebAddress& host) { return ToLower(host.host); }

}  // namespace

int RequestPaceMs(const WebAddress& host, const QueryOptions& options) {
  const SiteId id = SiteOfAddress(host);
  const SiteInfo& site = Site(id);
  return site.search->requestPaceMs != nullptr ? site.search->requestPaceMs(host, SiteLayout(options, id), options.KijijiPaceMs)
                                       : kUnpaced;
}

PaceTurn::PaceTurn(const WebAddress& host, int paceMs, const std::function<bool()>& stop)
    : PaceTurn(host, SiteOfHost(HostKey(host)), paceMs, stop) {}

PaceTurn::PaceTurn(const WebAddress& host, SiteId site, int paceMs, const std::function<bool()>& stop) {
  const std::string key = HostKey(host);
  // Nothing will be asked of a host that names nothing: no gate to wait at.
  if (key.empty()) {
    held_ = true;
    return;
  }
  Gates& gates = TheGates();
  std::unique_lock<std::mutex> guard(gates.lock);
  const bool paced = paceMs != kUnpaced;
  // The turn kept for this thread at this host holds the gate already; from
  // now on this turn ends it, whatever happens.
  const bool kept = threadKept != nullptr && threadKept->kept_ && threadKept->key_ == key;
  if (kept) {
    threadKept->kept_ = false;
    threadKept = nullptr;
    key_ = key;
    holdsGate_ = true;
  }
  // Most hosts are unpaced and never held: no gate is made for them.
  if (!paced && !kept && gates.byHost.count(key) == 0 && gates.siteHeldUntil.count(site) == 0) {
    held_ = true;
    return;
  }
  Gate& gate = gates.byHost[key];
  // A thread waiting here goes before any job not started yet, unless its
  // turns give way.
  const bool givesWay = paced && !kept && threadGivesWay;
  const bool counted = paced && !kept && !givesWay;
  if (counted) gate.waiting += 1;
  for (;;) {
    if (stop && stop()) {
      if (counted) gate.waiting -= 1;
      return;
    }
    const Clock::time_point now = Clock::now();
    Clock::time_point due = gate.holdUntil;
    if (const auto held = gates.siteHeldUntil.find(site); held != gates.siteHeldUntil.end())
      due = std::max(due, held->second);
    if (paced && gate.started) {
      Clock::time_point paceOver = gate.lastStart + std::chrono::milliseconds(paceMs);
      // A job that looked for a turn since the last began comes for the next.
      if (givesWay && gate.wantedAt >= gate.lastStart) paceOver += std::chrono::milliseconds(kGiveWayMs);
      due = std::max(due, paceOver);
    }
    const bool busy = paced && !kept && (gate.busy || (givesWay && gate.waiting > 0));
    if (!busy && now >= due) break;
    // Woken when a turn ends; otherwise every 100 ms to ask stop.
    const Clock::time_point wake = busy ? now + std::chrono::milliseconds(100)
                                        : std::min(due, now + std::chrono::milliseconds(100));
    gates.changed.wait_until(guard, wake);
  }
  if (counted) gate.waiting -= 1;
  held_ = true;
  if (!paced) {
    // A turn kept at a host asked unpaced after all: nothing to hold.
    if (kept) {
      gate.busy = false;
      holdsGate_ = false;
      NotifyLocked(gates);
    }
    return;
  }
  key_ = key;
  holdsGate_ = true;
  gate.busy = true;
  gate.started = true;
  gate.lastStart = Clock::now();
}

PaceTurnsGiveWay::PaceTurnsGiveWay() : before_(threadGivesWay) { threadGivesWay = true; }

PaceTurnsGiveWay::~PaceTurnsGiveWay() { threadGivesWay = before_; }

PaceTurn::~PaceTurn() {
  if (!holdsGate_) return;
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  gates.byHost[key_].busy = false;
  NotifyLocked(gates);
}

PaceReservation::PaceReservation(PaceReservation&& other) noexcept
    : key_(std::move(other.key_)), kept_(std::exchange(other.kept_, false)) {
  if (threadKept == &other) threadKept = this;
}

PaceReservation& PaceReservation::operator=(PaceReservation&& other) noexcept {
  if (this == &other) return *this;
  Release();
  key_ = std::move(other.key_);
  kept_ = std::exchange(other.kept_, false);
  if (threadKept == &other) threadKept = this;
  return *this;
}

PaceReservation::~PaceReservation() { Release(); }

void PaceReservation::UseOnThisThread() { threadKept = this; }

void PaceReservation::Release() {
  if (threadKept == this) threadKept = nullptr;
  if (!kept_) return;
  kept_ = false;
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  gates.byHost[key_].busy = false;
  NotifyLocked(gates);
}

PaceReadiness TryReservePaceTurn(const WebAddress& host, int paceMs, PaceReservation& reservation) {
  return TryReservePaceTurn(host, SiteOfHost(HostKey(host)), paceMs, reservation);
}

PaceReadiness TryReservePaceTurn(const WebAddress& host, SiteId site, int paceMs, PaceReservation& reservation) {
  reservation.Release();
  PaceReadiness readiness;
  const std::string key = HostKey(host);
  // A host that names nothing is never asked: its job fails at once.
  if (key.empty()) {
    readiness.ready = true;
    return readiness;
  }
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  const bool paced = paceMs != kUnpaced;
  const auto gateAt = gates.byHost.find(key);
  const auto siteHeld = gates.siteHeldUntil.find(site);
  if (!paced && gateAt == gates.byHost.end() && siteHeld == gates.siteHeldUntil.end()) {
    readiness.ready = true;
    return readiness;
  }
  const Clock::time_point now = Clock::now();
  Clock::time_point heldUntil{};
  Clock::time_point paceDue{};
  bool busy = false;
  if (gateAt != gates.byHost.end()) {
    const Gate& gate = gateAt->second;
    heldUntil = gate.holdUntil;
    if (paced && gate.started) paceDue = gate.lastStart + std::chrono::milliseconds(paceMs);
    busy = paced && (gate.busy || gate.waiting > 0);
  }
  if (siteHeld != gates.siteHeldUntil.end()) heldUntil = std::max(heldUntil, siteHeld->second);
  const auto msUntil = [now](Clock::time_point when) {
    return static_cast<int>(std::max<long long>(
        std::chrono::ceil<std::chrono::milliseconds>(when - now).count(), 1));
  };
  if (heldUntil > now) {
    readiness.waitMs = msUntil(heldUntil);
    return readiness;
  }
  if (busy || paceDue > now) {
    if (gateAt != gates.byHost.end()) gateAt->second.wantedAt = now;
    readiness.forPace = true;
    readiness.inUse = busy;
    // A turn held past its pace ends when its request does, and says so.
    readiness.waitMs = paceDue > now ? msUntil(paceDue) : kPaceLookAgainMs;
    return readiness;
  }
  readiness.ready = true;
  if (paced) {
    gates.byHost[key].busy = true;
    reservation.key_ = key;
    reservation.kept_ = true;
  }
  return readiness;
}

std::uint64_t PaceChangeCount() {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  return gates.changes;
}

std::string WaitingForPaceText(SiteId site) {
  return "Waiting for " + std::string(Site(site).webName) + " (pace)";
}

void WakePaceWaiters() {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  NotifyLocked(gates);
}

void UnpacedWorkTimes::Note(int milliseconds) {
  milliseconds = std::max(milliseconds, 0);
  int typical = typicalMs_.load();
  // Three parts the past, one part the newest: a site that slows down or
  // speeds up moves it within a few pieces of work.
  while (!typicalMs_.compare_exchange_weak(typical, typical < 0 ? milliseconds : (3 * typical + milliseconds) / 4)) {
  }
}

bool UnpacedWorkTimes::KeepLastWorkerFor(int dueMs) const {
  const int typical = typicalMs_.load();
  return typical >= 0 && dueMs < typical;
}

void WaitForPaceChange(std::uint64_t seen, int milliseconds, const std::function<bool()>& stop) {
  Gates& gates = TheGates();
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  std::unique_lock<std::mutex> guard(gates.lock);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (gates.changes != seen || now >= until) return;
    // stop is asked outside the gates' lock: it may ask a run's record.
    if (stop) {
      guard.unlock();
      const bool stopped = stop();
      guard.lock();
      if (stopped) return;
    }
    gates.changed.wait_until(guard, stop ? std::min(until, now + std::chrono::milliseconds(100)) : until,
                             [&gates, seen] { return gates.changes != seen; });
  }
}

void HoldOffHost(const WebAddress& host, int seconds) {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  Gate& gate = gates.byHost[HostKey(host)];
  const int secondMs = gates.holdSecondMs > 0 ? gates.holdSecondMs : 1000;
  gate.holdUntil = std::max(gate.holdUntil,
                            Clock::now() + std::chrono::milliseconds(std::int64_t{std::max(seconds, 0)} * secondMs));
  NotifyLocked(gates);
}

void SetHoldSecondMs(int milliseconds) {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  gates.holdSecondMs = std::max(milliseconds, 0);
}

void HoldOffSite(SiteId site, int milliseconds) {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  Clock::time_point& until = gates.siteHeldUntil[site];
  until = std::max(until, Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0)));
  NotifyLocked(gates);
}

int BlockedHoldMs() {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  return gates.blockedHoldMs > 0 ? gates.blockedHoldMs : kBlockedHoldSeconds * 1000;
}

void SetBlockedHoldMs(int milliseconds) {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  gates.blockedHoldMs = std::max(milliseconds, 0);
}

int TooManyRequestsWait(const HttpOutcome& outcome) {
  return outcome.retryAfterSeconds >= 0 ? outcome.retryAfterSeconds : kTooManyRequestsWaitSeconds;
}

namespace {

// What an answer asks of the requests after it: a 403 leaves the host's
// site alone for a while; a 429 holds the host back for its wait.
void HeedAnswer(const WebAddress& host, SiteId site, const HttpOutcome& result) {
  if (result.status == 403 && site != SiteId::None) HoldOffSite(site, BlockedHoldMs());
  // A wait longer than any the program waits out holds nothing back.
  if (result.status == 429 && TooManyRequestsWait(result) <= kMaxTooManyRequestsWaitSeconds)
    HoldOffHost(host, TooManyRequestsWait(result));
}

// One request at the host's pace (at a paced host a redirect returned as it
// is), asked again after each 429 that waitOut waits out; see PacedHttpGet.
std::string PacedRequest(int paceMs, const std::function<bool(int seconds)>& waitOut, const WebAddress& page,
                         SiteId site, HttpRedirect redirect, HttpDisplay display,
                         const std::string& userAgent, HttpOutcome& result, std::size_t maxBytes,
                         const std::function<bool()>& stop) {
  int waits = 0;
  int waited = 0;
  result.waitRefusedSeconds = 0;
  result.tooManyWaits = false;
  for (;;) {
    std::string response;
    {
      const PaceTurn turn(page, site, paceMs, stop);
      if (!turn.Held()) break;
      response = HttpGet(page, redirect, display, userAgent, &result, maxBytes, stop);
      // Nobody asks again before the site's wait is over.
      HeedAnswer(page, site, result);
    }
    if (result.status != 429 || !waitOut) return response;
    const int seconds = TooManyRequestsWait(result);
    if (seconds > kMaxTooManyRequestsWaitSeconds) {
      result.waitRefusedSeconds = seconds;
      return response;
    }
    if (++waits > kMaxTooManyRequestsWaits || waited + seconds > kMaxTooManyRequestsWaitSeconds) {
      result.tooManyWaits = true;
      return response;
    }
    waited += seconds;
    if (!waitOut(seconds)) break;
  }
  result = HttpOutcome();
  result.end = HttpReadEnd::Stopped;
  return std::string();
}

// PacedHttpGet with the site of each page asked: known (a search job's
// request, whose followed redirect stays on its site's hosts) or, when null,
// read from each page's host name.
std::string PacedGet(int paceMs, const std::function<bool(int seconds)>& waitOut, const WebAddress& page,
                     const SiteId* known, HttpRedirect redirect, HttpDisplay display, const std::string& userAgent,
                     HttpOutcome* outcome, std::size_t maxBytes, const std::function<bool()>& stop) {
  const auto siteOf = [known](const WebAddress& at) { return known != nullptr ? *known : SiteOfHost(HostKey(at)); };
  HttpOutcome local;
  HttpOutcome& result = outcome != nullptr ? *outcome : local;
  // Unpaced, HttpGet follows the redirect itself.
  if (paceMs == kUnpaced)
    return PacedRequest(paceMs, waitOut, page, siteOf(page), redirect, display, userAgent, result, maxBytes, stop);
  WebAddress asked = page;
  if (asked.path.empty()) asked.path = "/";
  std::string response = PacedRequest(paceMs, waitOut, asked, siteOf(asked), HttpRedirect::Return, display, userAgent,
                                      result, maxBytes, stop);
  if (redirect != HttpRedirect::Follow) return response;
  // The redirect HttpGet would follow, asked in a turn of its own.
  WebAddress to;
  if (HttpRedirectToFollow(asked, response, to)) {
    response = PacedRequest(paceMs, waitOut, to, siteOf(to), HttpRedirect::Return, display, userAgent, result,
                            maxBytes, stop);
    if (result.end != HttpReadEnd::Stopped) result.redirectedTo = WebLinkText(to);
  }
  result.redirectLeft = IsHttpRedirectStatus(result.status);
  return response;
}

}  // namespace

std::string PacedHttpGet(int paceMs, const std::function<bool(int seconds)>& waitOut, const WebAddress& page,
                         HttpRedirect redirect, HttpDisplay display,
                         const std::string& userAgent, HttpOutcome* outcome, std::size_t maxBytes,
                         const std::function<bool()>& stop) {
  return PacedGet(paceMs, waitOut, page, nullptr, redirect, display, userAgent, outcome, maxBytes, stop);
}

std::string PacedHttpGet(const SearchRequest& request, const std::function<bool(int seconds)>& waitOut,
                         HttpRedirect redirect, HttpDisplay display, HttpOutcome* outcome, std::size_t maxBytes,
                         const std::function<bool()>& stop) {
  return PacedGet(request.paceMs, waitOut, request.Page(), &request.site, redirect, display,
                  request.options.UserAgent, outcome, maxBytes, stop);
}

}  // namespace vemtrix
