#include "harvest/site_pace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "core/settings.h"
#include "core/text.h"
#include "core/web_address.h"
#include "harvest/sites.h"

namespace vemtrix {
namespace {

using Clock = std::chrono::steady_clock;

// Each paced host's gate: whether a turn is held, when the last began and
// until when a 429 holds every turn back.
struct Gate {
  bool busy = false;
  Clock::time_point lastStart{};
  Clock::time_point holdUntil{};
  bool started = false;
};

struct Gates {
  std::mutex lock;
  std::condition_variable changed;
  std::map<std::string, Gate> byHost;
  std::map<SiteId, Clock::time_point> siteHeldUntil;
  int blockedHoldMs = 0;  // 0: kBlockedHoldSeconds
};

// Never destroyed: detached workers may still hold a turn at process exit.
Gates& TheGates() {
  static Gates& gates = *new Gates;
  return gates;
}

std::string HostKey(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) ? ToLower(address.host) : std::string();
}

}  // namespace

int RequestPaceMs(std::string_view host, int kijijiLayout, int kijijiPaceMs) {
  if (kijijiLayout != kLayout2026 || HostKey(host) != "www.kijiji.ca") return kUnpaced;
  return std::max(kijijiPaceMs, 0);
}

PaceTurn::PaceTurn(std::string_view host, int paceMs, const std::function<bool()>& stop) {
  const std::string key = HostKey(host);
  // Nothing will be asked of a host that names nothing: no gate to wait at.
  if (key.empty()) {
    held_ = true;
    return;
  }
  const SiteId site = SiteOfHost(key);
  Gates& gates = TheGates();
  std::unique_lock<std::mutex> guard(gates.lock);
  // Most hosts are unpaced and never held: no gate is made for them.
  const bool paced = paceMs != kUnpaced;
  if (!paced && gates.byHost.count(key) == 0 && gates.siteHeldUntil.count(site) == 0) {
    held_ = true;
    return;
  }
  Gate& gate = gates.byHost[key];
  for (;;) {
    if (stop && stop()) return;
    const Clock::time_point now = Clock::now();
    Clock::time_point due = gate.holdUntil;
    if (const auto held = gates.siteHeldUntil.find(site); held != gates.siteHeldUntil.end())
      due = std::max(due, held->second);
    if (paced && gate.started) due = std::max(due, gate.lastStart + std::chrono::milliseconds(paceMs));
    const bool busy = paced && gate.busy;
    if (!busy && now >= due) break;
    // Woken when a turn ends; otherwise every 100 ms to ask stop.
    const Clock::time_point wake = busy ? now + std::chrono::milliseconds(100)
                                        : std::min(due, now + std::chrono::milliseconds(100));
    gates.changed.wait_until(guard, wake);
  }
  held_ = true;
  if (!paced) return;
  key_ = key;
  holdsGate_ = true;
  gate.busy = true;
  gate.started = true;
  gate.lastStart = Clock::now();
}

PaceTurn::~PaceTurn() {
  if (!holdsGate_) return;
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  gates.byHost[key_].busy = false;
  gates.changed.notify_all();
}

void HoldOffHost(std::string_view host, int seconds) {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  Gate& gate = gates.byHost[HostKey(host)];
  gate.holdUntil = std::max(gate.holdUntil, Clock::now() + std::chrono::seconds(std::max(seconds, 0)));
  gates.changed.notify_all();
}

void HoldOffSite(SiteId site, int milliseconds) {
  Gates& gates = TheGates();
  std::lock_guard<std::mutex> guard(gates.lock);
  Clock::time_point& until = gates.siteHeldUntil[site];
  until = std::max(until, Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0)));
  gates.changed.notify_all();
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
void HeedAnswer(const std::string& host, const HttpOutcome& result) {
  if (result.status == 403) {
    const SiteId site = SiteOfHost(HostKey(host));
    if (site != SiteId::None) HoldOffSite(site, BlockedHoldMs());
  }
  // A wait longer than any the program waits out holds nothing back.
  if (result.status == 429 && TooManyRequestsWait(result) <= kMaxTooManyRequestsWaitSeconds)
    HoldOffHost(host, TooManyRequestsWait(result));
}

// One request at the host's pace (at a paced host a redirect returned as it
// is), asked again after each 429 that waitOut waits out; see PacedHttpGet.
std::string PacedRequest(int paceMs, const std::function<bool(int seconds)>& waitOut, const std::string& host,
                         const std::string& path, HttpRedirect redirect, HttpDisplay display,
                         const std::string& userAgent, HttpOutcome& result, std::size_t maxBytes,
                         const std::function<bool()>& stop) {
  int waits = 0;
  int waited = 0;
  result.waitRefusedSeconds = 0;
  result.tooManyWaits = false;
  for (;;) {
    std::string response;
    {
      const PaceTurn turn(host, paceMs, stop);
      if (!turn.Held()) break;
      response = HttpGet(host, path, redirect, display, userAgent, &result, maxBytes, stop);
      // Nobody asks again before the site's wait is over.
      HeedAnswer(host, result);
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

}  // namespace

std::string PacedHttpGet(int paceMs, const std::function<bool(int seconds)>& waitOut, const std::string& host,
                         const std::string& path, HttpRedirect redirect, HttpDisplay display,
                         const std::string& userAgent, HttpOutcome* outcome, std::size_t maxBytes,
                         const std::function<bool()>& stop) {
  HttpOutcome local;
  HttpOutcome& result = outcome != nullptr ? *outcome : local;
  // Unpaced, HttpGet follows the redirect itself.
  if (paceMs == kUnpaced)
    return PacedRequest(paceMs, waitOut, host, path, redirect, display, userAgent, result, maxBytes, stop);
  std::string response =
      PacedRequest(paceMs, waitOut, host, path, HttpRedirect::Return, display, userAgent, result, maxBytes, stop);
  if (redirect != HttpRedirect::Follow) return response;
  // The redirect HttpGet would follow, asked in a turn of its own.
  WebAddress to;
  if (HttpRedirectToFollow(host, path, response, to)) {
    response = PacedRequest(paceMs, waitOut, HostText(to), to.path, HttpRedirect::Return, display, userAgent, result,
                            maxBytes, stop);
    if (result.end != HttpReadEnd::Stopped) result.redirectedTo = WebLinkText(to);
  }
  result.redirectLeft = IsHttpRedirectStatus(result.status);
  return response;
}

}  // namespace vemtrix
