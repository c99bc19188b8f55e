/*
 * Wraps three built-in arrays of subdivision names and postal codes in SubdivisionTable values
 * that carry their country and entry count, and answers lookups on them. Index-based access goes
 * through EntryAt, the one bounds check, which SubdivisionName and SubdivisionCode share;
 * SubdivisionCodeOfName scans through those accessors. SubdivisionConvert reads the raw entries of
 * the US and Canadian tables directly.
 */
#include "catalogs/subdivisions.h"

#include "core/text.h"

namespace vemtrix {
namespace {

// Position here is the 1-based index the accessors use: Alabama is entry 1 and District of
// Columbia entry 9, for 51 entries in all.
constexpr Subdivision kUsStates[] = {
    {"Alabama", "AL"}, {"Alaska", "AK"}, {"Arizona", "AZ"}, {"Arkansas", "AR"}, {"California", "CA"},
    {"Colorado", "CO"}, {"Connecticut", "CT"}, {"Delaware", "DE"}, {"District of Columbia", "DC"},
    {"Florida", "FL"}, {"Georgia", "GA"}, {"Hawaii", "HI"}, {"Idaho", "ID"}, {"Illinois", "IL"},
    {"Indiana", "IN"}, {"Iowa", "IA"}, {"Kansas", "KS"}, {"Kentucky", "KY"}, {"Louisiana", "LA"},
    {"Maine", "ME"}, {"Maryland", "MD"}, {"Massachusetts", "MA"}, {"Michigan", "MI"}, {"Minnesota", "MN"},
    {"Mississippi", "MS"}, {"Missouri", "MO"}, {"Montana", "MT"}, {"Nebraska", "NE"}, {"Nevada", "NV"},
    {"New Hampshire", "NH"}, {"New Jersey", "NJ"}, {"New Mexico", "NM"}, {"New York", "NY"},
    {"North Carolina", "NC"}, {"North Dakota", "ND"}, {"Ohio", "OH"}, {"Oklahoma", "OK"}, {"Oregon", "OR"},
    {"Pennsylvania", "PA"}, {"Rhode Island", "RI"}, {"South Carolina", "SC"}, {"South Dakota", "SD"},
    {"Tennessee", "TN"}, {"Texas", "TX"}, {"Utah", "UT"}, {"Vermont", "VT"}, {"Virginia", "VA"},
    {"Washington", "WA"}, {"West Virginia", "WV"}, {"Wisconsin", "WI"}, {"Wyoming", "WY"},
};

// Not alphabetical; the index follows this order, so Ontario is entry 1 and Northwest Territories
// entry 13.
constexpr Subdivision kCanadianProvinces[] = {
    {"Ontario", "ON"}, {"Quebec", "QC"}, {"Nova Scotia", "NS"}, {"New Brunswick", "NB"}, {"Manitoba", "MB"},
    {"British Columbia", "BC"}, {"Prince Edward Island", "PE"}, {"Saskatchewan", "SK"}, {"Alberta", "AB"},
    {"Newfoundland and Labrador", "NL"}, {"Yukon Territory", "YT"}, {"Nunavut", "NU"},
    {"Northwest Territories", "NT"},
};

// Only reachable by index through kAustralianStateTable or kSubdivisionTables, never by
// SubdivisionConvert.
constexpr Subdivision kAustralianStates[] = {
    {"New South Wales", "NSW"}, {"Queensland", "QLD"}, {"South Australia", "SA"}, {"Tasmania", "TAS"},
    {"Victoria", "VIC"}, {"Western Australia", "WA"}, {"Australian Capital Territory", "ACT"},
    {"Northern Territory", "NT"},
};

// N is deduced from the array's type, so each table's count follows its array when a pair is added
// or removed.
template <int N>
constexpr int CountOf(const Subdivision (&)[N]) {
  return N;
}

// Maps 1-based i onto the 0-based array; 0, negatives and anything past count give nullptr, e.g. i
// = 52 on the US table.
const Subdivision* EntryAt(const SubdivisionTable& table, int i) {
  if (i < 1 || i > table.count) return nullptr;
  return &table.entries[i - 1];
}

}  // namespace

// Built from constant expressions, so these hold their values before any dynamic initialisation
// elsewhere reads them; the country text is what SubdivisionConvert returns with wantCountry.
const SubdivisionTable kUsStateTable = {"United States", kUsStates, CountOf(kUsStates)};
const SubdivisionTable kCanadianProvinceTable = {"Canada", kCanadianProvinces, CountOf(kCanadianProvinces)};
const SubdivisionTable kAustralianStateTable = {"Australia", kAustralianStates, CountOf(kAustralianStates)};
const SubdivisionTable* const kSubdivisionTables[kSubdivisionTableCount] = {
    &kUsStateTable, &kCanadianProvinceTable, &kAustralianStateTable};

int SubdivisionCount(const SubdivisionTable& table) { return table.count; }

std::string SubdivisionName(const SubdivisionTable& table, int i) {
  const Subdivision* entry = EntryAt(table, i);
  return entry ? entry->name : "";
}

std::string SubdivisionCode(const SubdivisionTable& table, int i) {
  const Subdivision* entry = EntryAt(table, i);
  return entry ? entry->code : "";
}

// Exact, case-sensitive comparison, first match wins; the "--" for no match differs from the empty
// text the accessors give out of range.
std::string SubdivisionCodeOfName(const SubdivisionTable& table, const std::string& name) {
  for (int i = 1; i <= SubdivisionCount(table); ++i) {
    if (SubdivisionName(table, i) == name) return SubdivisionCode(table, i);
  }
  return "--";
}

std::string SubdivisionConvert(std::string_view subdivision, bool wantCountry) {
  // Only the length decides: "on" is taken as a code and "Ohio" as a name.
  const bool isCode = subdivision.size() == 2;
  const std::string key = isCode ? ToUpper(subdivision) : ToLower(subdivision);
  // The Australian table is not consulted: its codes would clash ("WA", "NT").
  for (const SubdivisionTable* table : {&kUsStateTable, &kCanadianProvinceTable}) {
    for (int i = 1; i <= table->count; ++i) {
      const Subdivision& entry = table->entries[i - 1];
      // Trace: "wa" becomes "WA", matches Washington in the US table first and gives "Washington",
      // or "United States" with wantCountry; a name such as "ontario" is lowered and compared with
      // each lowered entry name, giving "ON".
      if (isCode ? key == entry.code : key == ToLower(entry.name)) {
        if (wantCountry) return table->country;
        return isCode ? entry.name : entry.code;
      }
    }
  }
  return "Error";
}

}  // namespace vemtrix
