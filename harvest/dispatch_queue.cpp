/*
 * Groups a plan's jobs into per-host queues, so that readiness is asked once per host rather than
 * once per job. Host 0 collects every job that asks nothing. order_ keys each host with jobs
 * waiting by the plan index of its first waiting job, and pacedOrder_ holds the paced subset.
 * TakeReady walks order_ from the front, and Take advances the chosen host and re-keys its entries
 * in both sets.
 */
#include "harvest/dispatch_queue.h"

#include <algorithm>
#include <map>
#include <string>


namespace vemtrix {

DispatchQueue::DispatchQueue(const SearchPlan& plan, std::function<bool(SiteId)> siteGivenUp)
    : siteGivenUp_(std::move(siteGivenUp)) {
  // Every job that asks nothing shares one queue: each is ready at once.
  hosts_.push_back(Host{});
  hosts_[0].asksNothing = true;
  std::map<std::string, std::size_t> byHost;
  for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
    const SearchRequest& request = plan.jobs[i].job.request;
    std::size_t at = 0;
    if (request.Asks()) {
      // Jobs with equal HostText share one host, whose pace and site come from the first such job.
      // A new host's index is hosts_.size() before the push, so it lands where byHost points.
      const auto [known, added] = byHost.emplace(HostText(request.host), hosts_.size());
      if (added) {
        Host entry;
        entry.address = request.host;
        entry.paceMs = request.paceMs;
        entry.paced = entry.paceMs != kUnpaced;
        entry.site = request.site;
        hosts_.push_back(std::move(entry));
      }
      at = known->second;
    }
    hosts_[at].jobs.push_back(i);
  }
  for (std::size_t h = 0; h < hosts_.size(); ++h) {
    // A host with no jobs never enters order_, so an empty plan, or one in which every job asks,
    // leaves host 0 out.
    if (hosts_[h].jobs.empty()) continue;
    order_.emplace(hosts_[h].jobs.front(), h);
    if (hosts_[h].paced) pacedOrder_.emplace(hosts_[h].jobs.front(), h);
  }
}

DispatchedJob DispatchQueue::Take(std::size_t h) {
  Host& host = hosts_[h];
  const std::size_t index = host.jobs[host.next];
  order_.erase({index, h});
  if (host.paced) pacedOrder_.erase({index, h});
  // The host's entry moves to its next job: for jobs {2, 5}, (2, h) becomes (5, h). After its last
  // job, the host leaves both sets.
  if (++host.next < host.jobs.size()) {
    order_.emplace(host.jobs[host.next], h);
    if (host.paced) pacedOrder_.emplace(host.jobs[host.next], h);
  }
  return DispatchedJob{index, host.asksNothing, host.paceMs, host.site};
}

bool DispatchQueue::TakeReady(bool lastSlot, const UnpacedWorkTimes& unpacedTimes, PaceReservation& kept,
                              QueueWait& wait, DispatchedJob& job) {
  int pacedDueMs = -1;
  // One host's readiness, noting what a host that is not ready waits for.
  const auto ready = [&](Host& host, bool first) {
    const PaceReadiness readiness = TryReservePaceTurn(host.address, host.site, host.paceMs, kept);
    if (readiness.ready) return true;
    wait.waitMs = std::min(wait.waitMs, readiness.waitMs);
    if (host.paced && readiness.forPace && !readiness.inUse)
      pacedDueMs = pacedDueMs < 0 ? readiness.waitMs : std::min(pacedDueMs, readiness.waitMs);
    if (first && readiness.forPace) wait.pacedSite = host.site;
    return false;
  };
  std::size_t unpacedReady = 0;
  std::size_t unpacedFront = 0;
  for (auto at = order_.begin(); at != order_.end(); ++at) {
    Host& host = hosts_[at->second];
    // A job that cannot be asked, or of a site given up, fails without
    // asking: nothing to wait for.
    if (host.asksNothing || siteGivenUp_(host.site) || ready(host, at == order_.begin())) {
      if (host.asksNothing || host.paced || !lastSlot || siteGivenUp_(host.site)) {
        job = Take(at->second);
        return true;
      }
      unpacedReady = at->second;
      unpacedFront = at->first;
      break;
    }
  }
  // Zero works as "none" here because host 0 asks nothing and would already have been taken.
  if (unpacedReady == 0) return false;
  // Past an unpaced job that may start, only the paced hosts' are looked at.
  for (auto at = pacedOrder_.upper_bound({unpacedFront, hosts_.size()}); at != pacedOrder_.end(); ++at) {
    Host& host = hosts_[at->second];
    if (siteGivenUp_(host.site) || ready(host, false)) {
      job = Take(at->second);
      return true;
    }
  }
  // Only paced hosts waiting for their pace, and not in use, set pacedDueMs.
  if (pacedDueMs >= 0 && unpacedTimes.KeepLastWorkerFor(pacedDueMs)) {
    wait.keptForPace = true;
    return false;
  }
  job = Take(unpacedReady);
  return true;
}

}  // namespace vemtrix
