// An ad's price, read from its text: the first money amount of its title, or,
// when the title has none, of its description. A site's scanner reads it once
// from the search list; the store reads it from an ad page's text and from a
// loaded row's, and keeps it beside the row in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vemtrix {

// The price of an ad without one.
inline constexpr std::int32_t kNoPrice = -1;

// The whole currency units (cents dropped, no conversion) of the first money
// amount in text, after character references are decoded; kNoPrice when it
// holds none. An amount is a dollar sign, maybe after a country's letters
// ("$45", "$ 45", "C$300", "CA$ 300", "US$5"), followed by a number, or a
// number followed by a dollar sign that no number follows ("300$", "300 $").
// A number is digits, with "," between groups of three ("1,200") and an
// optional fraction (".00"; after the number "300,00 $" too). Before its
// dollar sign the groups may be set apart the French way, by a space or a
// no-break space ("1 200 $", "1 200,00 $"). Amounts of two
// thousand million and more are not read as prices.
std::int32_t ReadPrice(std::string_view text);

// The price of an ad: ReadPrice of its title, else of its full text (the
// feed's description or the ad page's text).
std::int32_t PriceOfAd(std::string_view title, std::string_view fullText);

// The price of an ad on a search list that shows it in a field of its own:
// ReadPrice of its title, else of that field, else of the rest of its text.
std::int32_t PriceOfListedAd(std::string_view title, std::string_view priceField, std::string_view text);

// A price as plain decimal digits, empty for kNoPrice (the CSV cell and the
// HTML template's **ITEMPRICE**).
std::string PriceText(std::int32_t price);

// The quick filter's price range: each bound is kNoPrice (none) or a price;
// both bounds belong to the range. With a bound set, an ad without a price
// is outside it.
struct PriceRange {
  std::int32_t from = kNoPrice;
  std::int32_t to = kNoPrice;

  bool Bounded() const { return from != kNoPrice || to != kNoPrice; }
  bool Admits(std::int32_t price) const {
    if (!Bounded()) return true;
    if (price == kNoPrice) return false;
    return (from == kNoPrice || price >= from) && (to == kNoPrice || price <= to);
  }
};

// A bound as typed in a box: blank gives kNoPrice; a whole number (blanks
// around it, an optional "$" before or after it, "," between thousands and a
// fraction allowed) gives that number. False, and bound untouched, for
// anything else.
bool ParsePriceBound(std::string_view text, std::int32_t& bound);

}  // namespace vemtrix
