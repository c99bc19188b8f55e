// The catalog scanner tests' row lookup.
#pragma once

#include <string>
#include <vector>

#include "catalogs/harvest_steps.h"

namespace vemtrix::testing {

using Rows = std::vector<catalogs::Row>;

inline bool HasRow(const Rows& rows, const catalogs::Row& row) {
  for (const catalogs::Row& r : rows) {
    if (r == row) return true;
  }
  return false;
}

}  // namespace vemtrix::testing
