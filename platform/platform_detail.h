// What each operating system's implementation provides to the shared part
// (platform_common.cpp). Included only by platform_*.cpp.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vemtrix::platform::detail {

LocalDateTime SystemLocalNow();
void SystemSleepMs(int milliseconds);
std::string SystemProgramDirectory();
// Writes contents to temporary (created or emptied), flushes it to disk and
// moves it over path; on failure temporary is removed and problem says why.
// False when another process is writing temporary, or on any error.
bool SystemReplaceFile(const std::string& path, const std::string& temporary, std::string_view contents,
                       FileProblem& problem);
// The test hook's fault for this step of the file at path (None without one).
FileProblem FileFault(FileStep step, const std::string& path);

// One step of a bounded wait for a socket: true with end set when the
// limit's stop or deadline or the silence at silenceAt has come; otherwise
// false with waitMs, how long the next poll may wait (at least 1; at most
// 100 while a stop may come, so it is asked that often).
bool WaitStepEnded(std::chrono::steady_clock::time_point silenceAt, const WaitLimit& limit, ReceiveEnd& end,
                   long long& waitMs);

}  // namespace vemtrix::platform::detail
