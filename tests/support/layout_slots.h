// Finding one control's place in a layout the window's logic made.
#pragma once

#include <vector>

#include "ui/logic/main_layout.h"

namespace vemtrix::testing {

// The placement of control id in layout; nullptr when it is not listed.
inline const DluRect* FindSlot(const std::vector<LayoutSlot>& layout, int id) {
  for (const LayoutSlot& slot : layout) {
    if (slot.id == id) return &slot.rect;
  }
  return nullptr;
}

}  // namespace vemtrix::testing
