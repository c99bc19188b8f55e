/*
 * Keeps the front end in use in one atomic pointer, which CurrentFrontend, UI and WindowUI read; a
 * silent NullFrontend answers while that pointer is null. Also formats counts with thousands
 * separators.
 */
#include "core/frontend.h"

#include <atomic>
#include <string>

namespace vemtrix {
namespace {

NullFrontend& Silent() {
  static NullFrontend silent;
  return silent;
}

std::atomic<Frontend*> current{nullptr};

}  // namespace

Frontend& CurrentFrontend() {
  Frontend* frontend = current.load(std::memory_order_acquire);
  return frontend != nullptr ? *frontend : Silent();
}

WorkerFrontend& UI() { return CurrentFrontend(); }

WindowFrontend& WindowUI() { return CurrentFrontend(); }

void SetFrontend(Frontend* frontend) { current.store(frontend, std::memory_order_release); }

}  // namespace vemtrix

namespace vemtrix {

std::string FormatCount(std::int64_t value) {
  bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the lowest int64 value whole. A comma then goes before
  // each digit that has a multiple of three digits after it, so 1234567 gives 1,234,567.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

}  // namespace vemtrix
