// One text against one quick filter, as the filter's output judges each record.
#pragma once

#include <string_view>

#include "core/text_encoding.h"
#include "output/record_scope.h"

namespace vemtrix::testing {

inline bool QuickFilterMatches(std::string_view text, std::string_view filter) {
  return RuleMatchesLower(ParseQuickFilter(filter), FoldCase(text));
}

}  // namespace vemtrix::testing
