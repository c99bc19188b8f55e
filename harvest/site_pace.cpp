#include "harvest/site_pace.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "core/settings.h"
#include "core/text.h"
#include "core/web_address.h"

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
  if (paceMs == kUnpaced) {
    held_ = true;
    return;
  }
  key_ = HostKey(host);
  Gates& gates = TheGates();
  std::unique_lock<std::mutex> guard(gates.lock);
  Gate& gate = gates.byHost[key_];
  for (;;) {
    if (stop && stop()) {
      key_.clear();
      return;
    }
    const Clock::time_point now = Clock::now();
    Clock::time_point due = std::max(gate.holdUntil, gate.started ? gate.lastStart + std::chrono::milliseconds(paceMs)
                                                                  : Clock::time_point{});
    if (!gate.busy && now >= due) break;
    // Woken when a turn ends; otherwise every 100 ms to ask stop.
    const Clock::time_point wake = gate.busy ? now + std::chrono::milliseconds(100)
                                             : std::min(due, now + std::chrono::milliseconds(100));
    gates.changed.wait_until(guard, wake);
  }
  gate.busy = true;
  gate.started = true;
  gate.lastStart = Clock::now();
  held_ = true;
}

PaceTurn::~PaceTurn() {
  if (key_.empty()) return;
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

int TooManyRequestsWait(const HttpOutcome& outcome) {
  return outcome.retryAfterSeconds >= 0 ? outcome.retryAfterSeconds : kTooManyRequestsWaitSeconds;
}

namespace {

// One request (a redirect returned as it is) at the host's pace, asked again
// after each 429 that waitOut waits out; see PacedHttpGet.
std::string PacedRequest(int paceMs, const std::function<bool(int seconds)>& waitOut, const std::string& host,
                         const std::string& path, HttpDisplay display, const std::string& userAgent,
                         HttpOutcome& result, std::size_t maxBytes, const std::function<bool()>& stop) {
  for (;;) {
    std::string response;
    {
      const PaceTurn turn(host, paceMs, stop);
      if (!turn.Held()) break;
      response = HttpGet(host, path, HttpRedirect::Return, display, userAgent, &result, maxBytes, stop);
      if (result.status != 429) return response;
      // Nobody asks the site again before its wait is over.
      HoldOffHost(host, TooManyRequestsWait(result));
    }
    if (!waitOut) return response;
    if (!waitOut(TooManyRequestsWait(result))) break;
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
  if (paceMs == kUnpaced) return HttpGet(host, path, redirect, display, userAgent, &result, maxBytes, stop);
  std::string response = PacedRequest(paceMs, waitOut, host, path, display, userAgent, result, maxBytes, stop);
  if (redirect != HttpRedirect::Follow) return response;
  // The redirect HttpGet would follow, asked in a turn of its own.
  WebAddress to;
  if (HttpRedirectTarget(response, to) && HttpRedirectAllowed(host, to)) {
    if (to.path.empty()) to.path = "/";
    response = PacedRequest(paceMs, waitOut, HostText(to), to.path, display, userAgent, result, maxBytes, stop);
    if (result.end != HttpReadEnd::Stopped) result.redirectedTo = WebLinkText(to);
  }
  result.redirectLeft = IsHttpRedirectStatus(result.status);
  return response;
}

}  // namespace vemtrix
