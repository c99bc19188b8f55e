// A benchmark's short form: VEMTRIX_BENCH_SHORT=1 in the environment runs
// the same steps at a small size, in seconds, so that the test run sees
// every benchmark still run to its end and report. Its figures mean nothing.
#pragma once

#include <cstdlib>
#include <cstring>

namespace vemtrix::bench {

inline bool ShortForm() {
  static const bool on = [] {
    const char* value = std::getenv("VEMTRIX_BENCH_SHORT");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
  }();
  return on;
}

// full in the full form, small in the short one.
template <typename T>
T FullOrShort(T full, T small) {
  return ShortForm() ? small : full;
}

}  // namespace vemtrix::bench
