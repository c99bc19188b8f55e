// Every step of a window benchmark has an end: the benchmark says what it
// waits for next and for how long at most (a few seconds past what the step
// should take), and a watchdog thread gives up on the step when that time
// is over, whatever the benchmark's own threads are doing (waiting for a
// window that never comes, or for an answer to a message the window never
// answers). Giving up says what was awaited and which windows were on the
// display, saves a screenshot of the display beside the benchmark's program
// (PROGRAM_gave_up.png in build/win/bench/win), ends
// the program the benchmark started, if any, and ends the benchmark with
// status 1.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/ui_driver.h"

namespace vemtrix::bench {

struct WatchedStep {
  std::mutex lock;
  std::string program;
  std::string what;
  std::chrono::steady_clock::time_point end = std::chrono::steady_clock::time_point::max();
  double seconds = 0;
  HANDLE child = nullptr;  // a program the benchmark started, ended on giving up
};

inline WatchedStep& CurrentStep() {
  static WatchedStep& step = *new WatchedStep;
  return step;
}

// From now on the benchmark waits for what, at most seconds.
inline void Expect(const std::string& what, double seconds) {
  WatchedStep& step = CurrentStep();
  std::lock_guard<std::mutex> guard(step.lock);
  step.what = what;
  step.seconds = seconds;
  step.end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// The program the benchmark runs now (nullptr: none), ended if it gives up.
inline void WatchChild(HANDLE process) {
  WatchedStep& step = CurrentStep();
  std::lock_guard<std::mutex> guard(step.lock);
  step.child = process;
}

// Nothing more to wait for.
inline void ExpectNothing() {
  WatchedStep& step = CurrentStep();
  std::lock_guard<std::mutex> guard(step.lock);
  step.end = std::chrono::steady_clock::time_point::max();
}

[[noreturn]] inline void GiveUp(const std::string& program, const std::string& what, double seconds, HANDLE child) {
  std::vector<std::string> shown;
  EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        char caption[128] = {};
        if (IsWindowVisible(window) && GetWindowTextA(window, caption, sizeof caption) > 0)
          reinterpret_cast<std::vector<std::string>*>(found)->push_back(caption);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&shown));
  std::string windows;
  for (const std::string& caption : shown) windows += (windows.empty() ? "\"" : ", \"") + caption + "\"";
  std::fprintf(stderr, "%s: gave up after %.0f s waiting for %s\n", program.c_str(), seconds, what.c_str());
  std::fprintf(stderr, "%s: windows on the display: %s\n", program.c_str(),
               windows.empty() ? "none" : windows.c_str());
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string picture = self;
  picture = picture.substr(0, picture.find_last_of("\\/") + 1) + program + "_gave_up.png";
  if (uitest::SaveWindowPng(GetDesktopWindow(), picture))
    std::fprintf(stderr, "%s: the display is in %s\n", program.c_str(), picture.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  if (child != nullptr) TerminateProcess(child, 1);
  ExitProcess(1);
}

// Starts the watchdog of program (its name in the messages).
inline void StartWatchdog(const std::string& program) {
  {
    WatchedStep& step = CurrentStep();
    std::lock_guard<std::mutex> guard(step.lock);
    step.program = program;
  }
  std::thread([] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      WatchedStep& step = CurrentStep();
      std::lock_guard<std::mutex> guard(step.lock);
      if (std::chrono::steady_clock::now() > step.end) GiveUp(step.program, step.what, step.seconds, step.child);
    }
  }).detach();
}

}  // namespace vemtrix::bench
