/*
 * Turns clock readings into seconds on one UTC scale and keeps the repeat state. A run's end or
 * the program's start sets waiting and dueSecond. Each timer tick compares the clock with
 * dueSecond and says what to do. The status text turns dueSecond back into the local time of now.
 * Start and Stopped both clear waiting, so a due run is started only once.
 */
#include "commands/repeat_schedule.h"

#include <algorithm>
#include <cstdio>

#include "catalogs/search_plan.h"
#include "core/text.h"
#include "commands/command_checks.h"
#include "core/current_search.h"

namespace vemtrix {
namespace {

// Counting from the Julian day number keeps the seconds continuous across month and year ends:
// 00:00:30 on a day is the day number times 86400, plus 30.
std::int64_t LocalSecond(const platform::LocalDateTime& t) {
  return JulianDayNumber(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

std::int64_t ClockSecond(const platform::LocalDateTime& time) {
  // A reading of 10:00 at an offset of 120 minutes gives 7200 seconds less than its local count,
  // the same value as 08:00 at offset 0.
  return LocalSecond(time) - static_cast<std::int64_t>(time.utcOffsetMinutes) * 60;
}

void ScheduleAfterRun(RepeatSchedule& schedule, const Settings& settings, bool aborted) {
  schedule.waiting = settings.RepeatSearch != 0 && !aborted;
  if (!schedule.waiting) return;
  // An out-of-range setting is held to the limits rather than refused, so a RepeatMinutes of 0
  // waits kMinRepeatMinutes.
  const std::int64_t minutes = std::clamp(settings.RepeatMinutes, kMinRepeatMinutes, kMaxRepeatMinutes);
  schedule.dueSecond = ClockSecond(platform::LocalNow()) + minutes * 60;
}

bool ResumeWatchAtStart(RepeatSchedule& schedule, const Settings& settings, bool searchRead) {
  if (settings.RepeatSearch == 0 || !searchRead) return false;
  // A search Go! would refuse waits for the user: no box at start-up.
  const SearchDefinition& search = CurrentSearch();
  // Either check reporting a refusal leaves the watch off; waiting is set only once both pass.
  if (CheckGoNameAndTerms(Trim(search.name), Trim(search.terms))) return false;
  if (CheckGoSelections(SelectionsFromCatalogs(std::string(Trim(search.terms)), settings))) return false;
  schedule.waiting = true;
  schedule.dueSecond = ClockSecond(platform::LocalNow());
  return true;
}

void StopRepeating(RepeatSchedule& schedule) { schedule.waiting = false; }

RepeatStep RepeatTick(RepeatSchedule& schedule, const Settings& settings, const RepeatHold& hold) {
  if (!schedule.waiting) return RepeatStep::Idle;
  // The setting turned off, or the window closing, ends the wait even while a run or box would
  // hold it back.
  if (settings.RepeatSearch == 0 || hold.closing) {
    schedule.waiting = false;
    return RepeatStep::Stopped;
  }
  // A held run stays waiting: once past due, it starts on the first tick that has no hold.
  if (hold.runActive || hold.boxOpen || ClockSecond(platform::LocalNow()) < schedule.dueSecond) {
    return RepeatStep::Wait;
  }
  schedule.waiting = false;
  return RepeatStep::Start;
}

std::string NextSearchText(const RepeatSchedule& schedule) {
  if (!schedule.waiting) return std::string();
  // Shown in the local time of now, so a change of daylight saving time
  // during the wait shows the due time as the clock on the wall will read.
  const std::int64_t local = schedule.dueSecond + platform::LocalNow().utcOffsetMinutes * 60LL;
  // The double modulo keeps ofDay in 0..86399 even when local is negative: -60 gives 86340, shown
  // as 23:59.
  const std::int64_t ofDay = ((local % 86400) + 86400) % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "Next search at %02d:%02d", static_cast<int>(ofDay / 3600),
                static_cast<int>(ofDay / 60 % 60));
  return text;
}

}  // namespace vemtrix
