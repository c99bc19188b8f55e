// The jobs of a search plan that the dispatcher has not started yet, queued
// by the host their first request goes to. A look for the next job goes over
// the hosts in the order of their first waiting job and asks each host's
// readiness once, so it costs the hosts that are not ready, never the jobs:
// a plan of any size is dispatched in time proportional to its size.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "core/site_id.h"
#include "core/web_address.h"
#include "harvest/search_run.h"
#include "harvest/site_pace.h"

namespace vemtrix {

// What a look over the queue found when no job may start: how long until
// one may, the site whose pace the first one waits for (None for a hold),
// and whether a job that could start was held back for a paced site's turn.
struct QueueWait {
  int waitMs = kPaceLookAgainMs;
  SiteId pacedSite = SiteId::None;
  bool keptForPace = false;
};

// A job the queue handed out: its index in the plan's jobs and what its
// first request is.
struct DispatchedJob {
  std::size_t index = 0;
  bool asksNothing = false;  // it fails at once: no request
  int paceMs = kUnpaced;
  SiteId site = SiteId::None;
};

class DispatchQueue {
 public:
  // siteGivenUp: whether a site's jobs fail without asking (a job of such a
  // site is ready at once).
  // Each job is queued by its request (SearchJob::request), as the plan
  // resolved it.
  DispatchQueue(const SearchPlan& plan, std::function<bool(SiteId)> siteGivenUp);

  bool Empty() const { return order_.empty(); }
  // The plan index of the first job not started (the queue is not empty).
  std::size_t FirstWaiting() const { return order_.begin()->first; }

  // Takes the first job (in the plan's order) whose host may be asked now,
  // its turn at a paced host kept in kept; a host's jobs start in the plan's
  // order. With lastSlot (the dispatcher's last free slot, others busy), a
  // paced host's job goes before the unpaced ones, and an unpaced job does
  // not start when a paced host's turn comes before it would likely end
  // (unpacedTimes) unless a worker of that host is at work, which frees its
  // own. False (wait filled in) when none may start now.
  bool TakeReady(bool lastSlot, const UnpacedWorkTimes& unpacedTimes, PaceReservation& kept, QueueWait& wait,
                 DispatchedJob& job);

 private:
  struct Host {
    WebAddress address;
    bool asksNothing = false;
    bool paced = false;
    int paceMs = kUnpaced;
    SiteId site = SiteId::None;
    std::vector<std::size_t> jobs;  // plan indexes, in order
    std::size_t next = 0;           // the first of jobs not taken
  };
  using Entry = std::pair<std::size_t, std::size_t>;  // (plan index of the host's first waiting job, host)

  DispatchedJob Take(std::size_t host);

  std::vector<Host> hosts_;
  std::set<Entry> order_;        // every host with jobs waiting
  std::set<Entry> pacedOrder_;   // the paced ones among them
  std::function<bool(SiteId)> siteGivenUp_;
};

}  // namespace vemtrix
