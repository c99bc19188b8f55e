// Steps 5 to 7 of the catalog download: Craigslist's sections (from the
// Toronto site's section lists), its host-to-state table (from the geography
// pages of every US state, Canadian province and Australian state) and its
// cities (from the geography page of every country).
#include <algorithm>
#include <string>

#include "catalogs/catalog_harvest.h"
#include "catalogs/state_codes.h"
#include "harvest/http_get.h"
#include "catalogs/subdivisions.h"
#include "core/frontend.h"
#include "core/json_reader.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/web_address.h"
#include "sites/craigslist/craigslist.h"

namespace vemtrix {

// Each entry is a two-letter code, one space, then the name, so callers take entry.substr(0, 2) as
// the code and entry.substr(3) as the name. The cities step walks the entries in this order.
// CountryPosition returns an entry's index, which becomes the sort key for areas read from the
// reference list.
const char* const CountryCodeList[kCountryCodeCount] = {
    "AD Andorra", "AE United Arab Emirates", "AF Afghanistan", "AG Antigua and Barbuda", "AI Anguilla",
    "AL Albania", "AM Armenia", "AN Netherlands Antilles", "AO Angola", "AQ Antarctica", "AR Argentina",
    "AS American Samoa", "AT Austria", "AU Australia", "AW Aruba", "AX \xC3\x85land Islands", "AZ Azerbaijan",
    "BA Bosnia and Herzegovina", "BB Barbados", "BD Bangladesh", "BE Belgium", "BF Burkina Faso", "BG Bulgaria",
    "BH Bahrain", "BI Burundi", "BJ Benin", "BL Saint Barth\xC3\xA9lemy", "BM Bermuda", "BN Brunei Darussalam",
    "BO Bolivia", "BR Brazil", "BS Bahamas", "BT Bhutan", "BV Bouvet Island", "BW Botswana", "BY Belarus",
    "BZ Belize", "CA Canada", "CC Cocos (Keeling) Islands", "CD Congo, the Democratic Republic of the",
    "CF Central African Republic", "CG Congo", "CH Switzerland", "CI C\xC3\xB4te d'Ivoire", "CK Cook Islands",
    "CL Chile", "CM Cameroon", "CN China", "CO Colombia", "CR Costa Rica", "CU Cuba", "CV Cape Verde",
    "CX Christmas Island", "CY Cyprus", "CZ Czech Republic", "DE Germany", "DJ Djibouti", "DK Denmark",
    "DM Dominica", "DO Dominican Republic", "DZ Algeria", "EC Ecuador", "EE Estonia", "EG Egypt",
    "EH Western Sahara", "ER Eritrea", "ES Spain", "ET Ethiopia", "FI Finland", "FJ Fiji",
    "FK Falkland Islands (Malvinas)", "FM Micronesia, Federated States of", "FO Faroe Islands", "FR France",
    "GA Gabon", "GB United Kingdom", "GD Grenada", "GE Georgia", "GF French Guiana", "GG Guernsey", "GH Ghana",
    "GI Gibraltar", "GL Greenland", "GM Gambia", "GN Guinea", "GP Guadeloupe", "GQ Equatorial Guinea",
    "GR Greece", "GS South Georgia and the South Sandwich Islands", "GT Guatemala", "GU Guam",
    "GW Guinea-Bissau", "GY Guyana", "HK Hong Kong", "HM Heard Island and McDonald Islands", "HN Honduras",
    "HR Croatia", "HT Haiti", "HU Hungary", "ID Indonesia", "IE Ireland", "IL Israel", "IM Isle of Man",
    "IN India", "IO British Indian Ocean Territory", "IQ Iraq", "IR Iran, Islamic Republic of", "IS Iceland",
    "IT Italy", "JE Jersey", "JM Jamaica", "JO Jordan", "JP Japan", "KE Kenya", "KG Kyrgyzstan", "KH Cambodia",
    "KI Kiribati", "KM Comoros", "KN Saint Kitts and Nevis", "KP Korea, Democratic People's Republic of",
    "KR Korea, Republic of", "KW Kuwait", "KY Cayman Islands", "KZ Kazakhstan",
    "LA Lao People's Democratic Republic", "LB Lebanon", "LC Saint Lucia", "LI Liechtenstein", "LK Sri Lanka",
    "LR Liberia", "LS Lesotho", "LT Lithuania", "LU Luxembourg", "LV Latvia", "LY Libyan Arab Jamahiriya",
    "MA Morocco", "MC Monaco", "MD Moldova, Republic of", "ME Montenegro", "MF Saint Martin", "MG Madagascar",
    "MH Marshall Islands", "MK Macedonia, the former Yugoslav Republic of", "ML Mali", "MM Myanmar",
    "MN Mongolia", "MO Macao", "MP Northern Mariana Islands", "MQ Martinique", "MR Mauritania", "MS Montserrat",
    "MT Malta", "MU Mauritius", "MV Maldives", "MW Malawi", "MX Mexico", "MY Malaysia", "MZ Mozambique",
    "NA Namibia", "NC New Caledonia", "NE Niger", "NF Norfolk Island", "NG Nigeria", "NI Nicaragua",
    "NL Netherlands", "NO Norway", "NP Nepal", "NR Nauru", "NU Niue", "NZ New Zealand", "OM Oman", "PA Panama",
    "PE Peru", "PF French Polynesia", "PG Papua New Guinea", "PH Philippines", "PK Pakistan", "PL Poland",
    "PM Saint Pierre and Miquelon", "PN Pitcairn", "PR Puerto Rico", "PS Palestinian Territory, Occupied",
    "PT Portugal", "PW Palau", "PY Paraguay", "QA Qatar", "RE R\xC3\xA9union", "RO Romania", "RS Serbia",
    "RU Russian Federation", "RW Rwanda", "SA Saudi Arabia", "SB Solomon Islands", "SC Seychelles", "SD Sudan",
    "SE Sweden", "SG Singapore", "SH Saint Helena", "SI Slovenia", "SJ Svalbard and Jan Mayen", "SK Slovakia",
    "SL Sierra Leone", "SM San Marino", "SN Senegal", "SO Somalia", "SR Suriname",
    "ST Sao Tome and Principe", "SV El Salvador", "SY Syrian Arab Republic", "SZ Swaziland",
    "TC Turks and Caicos Islands", "TD Chad", "TF French Southern Territories", "TG Togo", "TH Thailand",
    "TJ Tajikistan", "TK Tokelau", "TL Timor-Leste", "TM Turkmenistan", "TN Tunisia", "TO Tonga", "TR Turkey",
    "TT Trinidad and Tobago", "TV Tuvalu", "TW Taiwan, Province of China", "TZ Tanzania, United Republic of",
    "UA Ukraine", "UG Uganda", "UM United States Minor Outlying Islands", "US United States", "UY Uruguay",
    "UZ Uzbekistan", "VA Holy See (Vatican City State)", "VC Saint Vincent and the Grenadines", "VE Venezuela",
    "VG Virgin Islands, British", "VI Virgin Islands, U.S.", "VN Viet Nam", "VU Vanuatu", "WF Wallis and Futuna",
    "WS Samoa", "YE Yemen", "YT Mayotte", "ZA South Africa", "ZM Zambia", "ZW Zimbabwe",
};

namespace catalogs {
namespace {

// type: the letter the reference list of categories gives its members.
struct MasterSection {
  const char* code;
  const char* name;
  // Compared as a whole string with each category's "Type" member, so only an exact match files a
  // category under this master.
  const char* type;
};
// The sections file follows this order: each master row, then its categories. The first entry's
// code also names the page asked for at the download's start in kFirstPageNamed.
constexpr MasterSection kMasterSections[] = {
    {"ccc", "Community (All)", "C"}, {"eee", "Events (All)", "E"},   {"ggg", "Gigs (All)", "G"},
    {"hhh", "Housing (All)", "H"},   {"jjj", "Jobs (All)", "J"},     {"ppp", "Personals (All)", "P"},
    {"res", "Resumes (All)", "R"},   {"sss", "For Sale (All)", "S"}, {"bbb", "Services (All)", "B"},
};
// Computed from the array's size, nine entries.
constexpr int kMasterSectionCount = sizeof kMasterSections / sizeof kMasterSections[0];

// The text between this string's first and second occurrence on a section page is the one group
// that gets scanned. The same string is also passed alongside each section page to FetchOrReport
// and to the first-page registration.
constexpr std::string_view kGroupMarker = "<option disabled value=\"\">--";

// The location as logged: with a trailing "/".
std::string WithSlash(const std::string& location) {
  // Example: "abc" becomes "abc/", "abc/" is returned unchanged, and an empty location becomes
  // "/".
  return !location.empty() && location.back() == '/' ? location : location + "/";
}

// Fetches a geography page (no redirect followed) and calls
// city(link, label, redirected) for each city it names: the one a redirect
// points to (a location of one character names none), or each listed link
// with its label. The page comes over plain http, so a listed link that is
// not on one of Craigslist's own domains is left out, and the log says so.
// A place not in use logs notInUseLine. False when the page could not be
// downloaded (reported; the run ends).
template <typename City>
bool ForEachGeographyCity(const std::string& path, const std::string& userAgent, const std::string& notInUseLine,
                          City city) {
  std::string response;
  // HttpRedirect::Return keeps a redirect answer as the response instead of following it. This is
  // what lets ReadGeographyPage see where a place's default city points.
  if (!FetchOrReport(PlainPage(kCraigslistGeoHost, path), "", HttpRedirect::Return, userAgent, FatalLine::Deferred, response)) {
    return false;
  }
  const GeographyPage geo = ReadGeographyPage(response);
  if (geo.kind == GeographyPage::NotInUse) {
    Log(notInUseLine);
  } else if (geo.kind == GeographyPage::Redirect) {
    // location is left empty when the redirect target could not be read or was off the site's
    // domains, so such a redirect also names no city.
    if (geo.location.size() > 1) city(geo.location, std::string(), true);
  } else {
    for (const auto& [link, label] : geo.links) {
      WebAddress address;
      // A link counts only when it parses as a web address and its host belongs to the site's
      // family of domains. Every other link goes to the log line below.
      if (ParseWebLink(link, address) && OnSiteFamily(SiteId::Craigslist, address)) {
        city(link, label, false);
      } else {
        std::string shown = link.substr(0, 200);
        // The shown link is cut to 200 characters, and every byte below 0x20 (CR and LF among
        // them) becomes a space, so one link always stays on one log line.
        for (char& c : shown) c = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        Log("   Left out, not on a Craigslist domain: " + shown + "\r\n");
      }
    }
  }
  // True even when the place was not in use or named no city; only a failed download gives false.
  return true;
}

constexpr std::string_view kCategoriesPath = "/Categories";
constexpr std::string_view kAreasPath = "/Areas";

// A host label as the reference list gives it, when it is one a request may
// go to: letters, digits and hyphens.
bool PlainHostLabel(std::string_view label) {
  // Accepts 1 to 63 characters, each a letter, digit or hyphen. For example, "new-york" passes,
  // while "a.b" and "" fail. A label with a dot or any other character therefore never becomes
  // part of a city's host.
  if (label.empty() || label.size() > 63) return false;
  return std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The position of a country code in CountryCodeList (codes it lacks after
// all others) and its name there (the code itself when it lacks it).
int CountryPosition(const std::string& code, std::string& name) {
  // A linear search over the whole list, comparing the first two characters exactly, so the code
  // must already be upper case. Example: "CA" returns the index of "CA Canada" with name "Canada".
  // "XX" returns kCountryCodeCount with name "XX", which sorts after every listed country.
  for (int i = 0; i < kCountryCodeCount; ++i) {
    const std::string_view entry = CountryCodeList[i];
    if (entry.substr(0, 2) == code) {
      name.assign(entry.substr(3));
      return i;
    }
  }
  name = code;
  return kCountryCodeCount;
}

// The name of a state, province or territory of the US, Canada or Australia
// by its code; empty for other countries, "Error" for a code the table lacks.
std::string StateNameOf(const std::string& country, const std::string& code) {
  // Only these three countries have subdivision tables. Any other country returns an empty name
  // and so adds no state row.
  const SubdivisionTable* table = country == "US"   ? &kUsStateTable
                                  : country == "CA" ? &kCanadianProvinceTable
                                  : country == "AU" ? &kAustralianStateTable
                                                    : nullptr;
  if (table == nullptr) return std::string();
  // Subdivisions are numbered from 1, and codes are compared exactly. "Error" is not empty, so an
  // unknown code in one of the three countries still yields a state row.
  for (int i = 1; i <= SubdivisionCount(*table); ++i) {
    if (SubdivisionCode(*table, i) == code) return SubdivisionName(*table, i);
  }
  return "Error";
}

// Steps 5 to 7 from the reference lists; sections is the list of categories already read.
bool CraigslistReferenceSteps(const std::string& userAgent, const PageScan& sections) {
  // The categories address is only logged here, since its list was already read and arrives as
  // sections. The areas address is the one fetched below.
  const WebAddress categoriesList = SecurePage(kCraigslistReferenceHost, kCategoriesPath);
  const WebAddress areasList = SecurePage(kCraigslistReferenceHost, kAreasPath);
  Log("  Craigslist's 2009 pages do not answer: reading its reference lists instead.\r\n\r\n");

  ShowStepTitle("Grabbing CL Sections");
  Log("Reading " + WebLinkText(categoriesList) + "\r\n");
  CatalogText sectionsOut(&kClSections);
  // The categories rows are written as already scanned, with no second fetch.
  sectionsOut.Add(sections.rows);
  Log(sections.log);
  if (!FinishStep(sectionsOut, FatalLine::Indented, "Section data written to CLsectlist.csv\r\n\r\n")) return false;

  ShowStepTitle("Grabbing CL States");
  std::string page;
  AreaScan areas;
  // One fetch of the areas list feeds both the states step and the cities step. The step fails if
  // the fetch fails, the status is not 200, or the body is not a JSON array holding at least one
  // usable area.
  if (!FetchGoodPage(areasList, "\"Hostname\"", HttpRedirect::Follow, userAgent, page,
                     PageCharset::Utf8) ||
      HttpStatusOf(page) != 200 || !ScanCraigslistAreas(CutAfter(page, "\r\n\r\n"), areas)) {
    ReportFailedDownload(areasList, FatalLine::Indented);
    return false;
  }
  Log("\r\nReading " + WebLinkText(areasList) + "\r\n");
  CatalogText statesOut(&kClStates);
  // On this path the state rows go only to the file; StateTable is not filled.
  statesOut.Add(areas.states);
  Log("  " + std::to_string(areas.states.size()) + " areas name their state or province\r\n");
  if (!FinishStep(statesOut, FatalLine::Indented, "Output written to CLstatelist.csv\r\n\r\n")) return false;

  ShowStepTitle("Grabbing CL Cities");
  CatalogText citiesOut(&kClCities);
  citiesOut.Add(areas.cities);
  Log(areas.log);
  if (!FinishStep(citiesOut, FatalLine::Indented, "Output written to CLcitylist.csv\r\n")) return false;
  // Emptied after the cities file is written, as at the end of CraigslistCitiesStep.
  ClearCatalog(StateTable());
  Log("Craigslist will be read as it is today (2026).\r\n");
  // Records kLayout2026 for the site, where CraigslistSteps records kLayout2009 when the older
  // pages succeed.
  NoteHarvestedLayout(SiteId::Craigslist, kLayout2026);
  return true;
}

}  // namespace

// The whole list is walked once per master, nine passes in all. Each master row is {code, code,
// name}, so its section code equals its master code. Matching categories follow it as {master
// code, Abbreviation, Description}. Example: an item with Type "P", Abbreviation "x" and
// Description "y" becomes {"ppp", "x", "y"}. Items with another Type, or with an empty code or
// name, are skipped.
bool ScanCraigslistCategories(std::string_view json, PageScan& scan) {
  // Reset so rows and log lines never pile up across calls.
  scan = PageScan();
  JsonValue list;
  if (!ReadJson(json, list) || list.kind != JsonValue::Array) return false;
  std::size_t found = 0;
  for (int n = 1; n <= kMasterSectionCount; ++n) {
    const MasterSection& master = kMasterSections[n - 1];
    scan.rows.push_back({master.code, master.code, master.name});
    scan.log += "Scanning " + std::to_string(n) + "/9: " + master.name + "\r\n";
    for (const JsonValue& category : list.items) {
      const std::string code = category.MemberText("Abbreviation");
      const std::string name = category.MemberText("Description");
      if (category.MemberText("Type") != master.type || code.empty() || name.empty()) continue;
      scan.rows.push_back({master.code, code, name});
      scan.log += "  " + name + "\r\n";
      ++found;
    }
  }
  // The nine master rows are always written, but the result is true only when at least one
  // category matched. A JSON array of unrelated objects therefore still fails.
  return found > 0;
}

bool ScanCraigslistAreas(std::string_view json, AreaScan& scan) {
  scan = AreaScan();
  JsonValue list;
  if (!ReadJson(json, list) || list.kind != JsonValue::Array) return false;
  struct Area {
    int position;
    std::string countryName;
    Row city;
  };
  std::vector<Area> areas;
  for (const JsonValue& item : list.items) {
    const std::string host = item.MemberText("Hostname");
    const std::string city = item.MemberText("Description");
    // An area is kept only when its Hostname is a plain host label and its Description is not
    // empty.
    if (!PlainHostLabel(host) || city.empty()) continue;
    // Country and Region are trimmed and upper-cased, so CountryPosition and StateNameOf can
    // compare them exactly.
    const std::string country = ToUpper(Trim(item.MemberText("Country"), kBlanks));
    const std::string state = ToUpper(Trim(item.MemberText("Region"), kBlanks));
    // The city's address is the label in lower case, joined by a dot to kCraigslistWebName, with
    // the path "/".
    const std::string url = WebLinkText(WebAddress{true, ToLower(host) + '.' + kCraigslistWebName, 0, "/"});
    Area area;
    area.position = CountryPosition(country, area.countryName);
    area.city = {RegionOfCountry(country), country, area.countryName, state, city, url};
    const std::string stateName = state.empty() ? std::string() : StateNameOf(country, state);
    // State rows are keyed by the same address as the city row. They are added in list order,
    // before the sort below.
    if (!stateName.empty()) scan.states.push_back({url, stateName, state});
    areas.push_back(std::move(area));
  }
  // No usable area means the text is not taken as a list of areas.
  if (areas.empty()) return false;
  // Grouped by country as the 2009 pages gave them; the list's order within a country.
  std::stable_sort(areas.begin(), areas.end(),
                   [](const Area& a, const Area& b) { return a.position < b.position; });
  // Countries missing from CountryCodeList all share the last position, so they sort after the
  // listed ones.
  std::size_t countries = 0;
  std::string lines;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Area& area = areas[i];
    // A new country starts whenever the code (city[1]) differs from the previous row's. Example:
    // codes US, US, CA give two countries and two heading lines.
    if (i == 0 || area.city[1] != areas[i - 1].city[1]) {
      ++countries;
      lines += area.countryName + "\r\n";
    }
    lines += "   " + area.city[4] + " at " + area.city[5] + "\r\n";
    scan.cities.push_back(area.city);
  }
  // The summary line goes before the per-country lines, though it is built after them.
  scan.log = "  Found " + std::to_string(areas.size()) + " areas in " + std::to_string(countries) + " countries.\r\n" +
             lines;
  return true;
}

namespace {

// Today's list of categories answers as the site's when it lists some.
TodayFirstPage FetchTodayCategories(const std::string& userAgent, const std::function<bool()>& stop) {
  TodayFirstPage categories;
  // A single quiet GET that follows redirects. The outcome is kept so CraigslistSteps can tell
  // whether the host failed to resolve.
  categories.page = ResponseInUtf8(HttpGet(SecurePage(kCraigslistReferenceHost, kCategoriesPath), HttpRedirect::Follow,
                                           HttpDisplay::Quiet, userAgent, &categories.outcome,
                                           kHttpMaxResponseBytes, stop),
                                   PageCharset::Utf8);
  PageScan sections;
  // Recognised only with no HTTP failure, status 200, and a body that scans as categories. The
  // scanned rows are thrown away here, and CraigslistSteps scans the page again.
  categories.recognised = !HttpFailed(categories.outcome) && categories.outcome.status == 200 &&
                          ScanCraigslistCategories(CutAfter(categories.page, "\r\n\r\n"), sections);
  return categories;
}

}  // namespace

// The first section page is asked at the download's start, beside the other
// sites' first pages, and today's list of categories beside it.
const bool kFirstPageNamed = RegisterFirstCatalogPage(SiteId::Craigslist, [] {
  // The registration runs during static initialisation. It asks for the first master's page, path
  // "/ccc/", over plain http, read as Windows-1252, with FetchTodayCategories run alongside it.
  return FirstCatalogPage{PlainPage(kCraigslistTorontoHost, "/" + std::string(kMasterSections[0].code) + "/"),
                          std::string(kGroupMarker), PageCharset::Windows1252, FetchTodayCategories};
});

bool CraigslistSteps(const std::string& userAgent) {
  // The steps run in order: sections, states, cities. && stops at the first one that fails, so
  // later steps never run after a failure.
  if (CraigslistSectionsStep(userAgent) && CraigslistStatesStep(userAgent) && CraigslistCitiesStep(userAgent)) {
    NoteHarvestedLayout(SiteId::Craigslist, kLayout2009);
    return true;
  }
  // -1 marks a failure that must end the run, so no fallback is tried.
  if (FirstRunResult.load() == -1) return false;  // a file that could not be written
  // A page of 2009 could not be had (its line is logged). Today's site
  // publishes its categories and areas as JSON lists: one try of the first,
  // asked beside the first page of 2009.
  const bool hostGone = LastFetchHostNotFound();
  const TodayFirstPage categories = TakeTodayFirstPage(SiteId::Craigslist, userAgent);
  PageScan sections;
  // The page is scanned again because TodayFirstPage carries the page text and a flag, not the
  // rows.
  if (categories.recognised && ScanCraigslistCategories(CutAfter(categories.page, "\r\n\r\n"), sections)) {
    return CraigslistReferenceSteps(userAgent, sections);
  }
  // Neither the page's host nor the reference host resolves: the site is gone.
  if (hostGone && categories.outcome.end == HttpReadEnd::HostNotFound) return LeaveSiteGone(SiteId::Craigslist);
  ReportFatal(FatalLine::Indented);
  return false;
}

// Each value=" gives a fixed three-character code. The name is the text from the tag's '>' to the
// end of its line, trimmed and proper-cased, with "&Amp;" turned back into "&". Example: a line
// value="act">activity partners gives {masterCode, "act", "Activity Partners"}.
PageScan ScanCraigslistSections(std::string_view group, std::string_view masterCode) {
  PageScan scan;
  constexpr std::string_view kValue = "value=\"";
  std::size_t at = group.find(kValue);
  while (at != npos) {
    const std::string code(group.substr(at + kValue.size(), 3));
    const std::size_t gt = group.find('>', at + kValue.size());
    // A value=" with no '>' after it ends the scan, and the rows read so far are kept.
    if (gt == npos) break;
    std::size_t lineEnd = group.find_first_of("\r\n", gt + 1);
    const std::string_view text = group.substr(gt + 1, lineEnd == npos ? npos : lineEnd - gt - 1);
    const std::string name = ReplaceAll(ProperCase(Trim(text, kBlanks), WordBreak::Blank), "&Amp;", "&");
    scan.rows.push_back({std::string(masterCode), code, name});
    scan.log += "  " + name + "\r\n";
    // A last line with no line ending is still added, then the loop ends. The next search starts
    // at the line end, so each line gives at most one row.
    if (lineEnd == npos) break;
    at = group.find(kValue, lineEnd);
  }
  return scan;
}

GeographyPage ReadGeographyPage(std::string_view response) {
  GeographyPage geo;
  // "Not Found" anywhere in the answer, headers included, wins over a redirect status or a list.
  if (Contains(response, "Not Found")) {
    geo.kind = GeographyPage::NotInUse;
    return geo;
  }
  if (IsHttpRedirectStatus(HttpStatusOf(std::string(response)))) {
    geo.kind = GeographyPage::Redirect;
    // Only a Location that is an address of the site itself names a city.
    WebAddress target;
    if (HttpRedirectTarget(std::string(response), target) && OnSiteFamily(SiteId::Craigslist, target)) {
      geo.location = WebLinkText(target);
    }
    return geo;
  }
  geo.kind = GeographyPage::List;
  const std::string page = ReplaceAll(ReplaceAll(response, "<b>", ""), "</b>", "");
  // Bold tags are removed first, so a label such as <b>toronto</b> reads "Toronto". Only anchors
  // from the list's div onward are read.
  const std::string_view list = CutFrom(page, "<div id=\"list\">");
  constexpr std::string_view kAnchor = "<a href=";
  ForEachAnchor(list, kAnchor, [&](std::string& link, std::string& label) {
    geo.links.emplace_back(link, ProperCase(label, WordBreak::Blank));
    return true;
  });
  return geo;
}

bool CraigslistSectionsStep(const std::string& userAgent) {
  ShowStepTitle("Grabbing CL Sections");
  // A failed page returns at once, before FinishStep, so no sections file is written for that run.
  CatalogText out(&kClSections);
  for (int n = 1; n <= kMasterSectionCount; ++n) {
    const MasterSection& master = kMasterSections[n - 1];
    // Each master row is added before its page is fetched, so its categories always follow it.
    out.Add({master.code, master.code, master.name});
    std::string page;
    if (!FetchOrReport(PlainPage(kCraigslistTorontoHost, "/" + std::string(master.code) + "/"), kGroupMarker, HttpRedirect::Follow,
                       userAgent, FatalLine::Deferred, page)) {
      return false;
    }
    Log("Scanning " + std::to_string(n) + "/9: " + master.name + "\r\n");
    // Only the first group of each page is scanned.
    PageScan scan = ScanCraigslistSections(TextBetween(page, kGroupMarker, kGroupMarker), master.code);
    out.Add(scan.rows);
    Log(scan.log);
  }
  return FinishStep(out, FatalLine::Indented, "Section data written to CLsectlist.csv\r\n\r\n");
}

bool CraigslistStatesStep(const std::string& userAgent) {
  ShowStepTitle("Grabbing CL States");
  CatalogText out(&kClStates);
  CatalogTable& states = StateTable();
  // Cleared before filling. The table is kept in memory for CraigslistCitiesStep, which clears it
  // once its own file is written.
  ClearCatalog(states);
  Log("\r\nAttempting to build state to URI table\r\n");

  struct Country {
    const SubdivisionTable* table;
    const char* path;
    const char* what;
  };
  const Country countries[] = {{&kUsStateTable, "us", " US states"},
                               {&kCanadianProvinceTable, "ca", " Canadian provinces"},
                               {&kAustralianStateTable, "au", " Australian states"}};
  for (const Country& country : countries) {
    const int count = SubdivisionCount(*country.table);
    Log("  Scanning " + std::to_string(count) + country.what + "\r\n");
    // Subdivisions are numbered from 1. Each one is one request to "/iso/<country>/<code in lower
    // case>".
    for (int i = 1; i <= count; ++i) {
      const std::string name = SubdivisionName(*country.table, i);
      const std::string code = SubdivisionCode(*country.table, i);
      Log("    " + std::to_string(i) + "/" + std::to_string(count) + " " + name + "...\r\n");
      // The table holds 1200 rows; rows past that are left out of it (the
      // file keeps them, and loading it stops at the same limit).
      const bool fetched = ForEachGeographyCity(
          "/iso/" + std::string(country.path) + "/" + ToLower(code), userAgent,
          "      " + name + " is not in use on Craigslist.\r\n",
          [&](const std::string& link, const std::string& label, bool redirected) {
            out.Add({link, name, code});
            AppendCatalogRow(states, {link, name, code});
            Log(redirected ? "      Default city redirects to " + WithSlash(link) + "\r\n"
                           : "      Found: " + link + " (" + label + ")\r\n");
          });
      // One failed page ends the run before this step's file is written.
      if (!fetched) return false;
    }
  }
  return FinishStep(out, FatalLine::Indented, "Output written to CLstatelist.csv\r\n\r\n");
}

bool CraigslistCitiesStep(const std::string& userAgent) {
  ShowStepTitle("Grabbing CL Cities");
  CatalogText out(&kClCities);
  // One request per listed country, to "/iso/<code in lower case>", in list order.
  for (int i = 1; i <= kCountryCodeCount; ++i) {
    const std::string_view entry = CountryCodeList[i - 1];
    const std::string code(entry.substr(0, 2));
    const std::string name(entry.substr(3));
    const std::string region = RegionOfCountry(code);
    Log(std::to_string(i) + "/" + std::to_string(kCountryCodeCount) + ": " + name + "...\r\n");
    const bool fetched = ForEachGeographyCity(
        "/iso/" + ToLower(code), userAgent, "  " + name + " is not in use on Craigslist.\r\n",
        [&](const std::string& link, const std::string& label, bool redirected) {
          // The row columns are Region, CountryCode, CountryName, StateCode, CityName and CityURL.
          // A city reached by a redirect is named "Default", since its answer gave no label.
          out.Add({region, code, name, StateCodeForLink(link), redirected ? "Default" : label, link});
          Log(redirected ? "   Default city redirects to " + WithSlash(link) + "\r\n"
                         : "   " + label + " at " + link + "\r\n");
        });
    if (!fetched) return false;
  }
  if (!FinishStep(out, FatalLine::Indented, "Output written to CLcitylist.csv\r\n")) return false;
  // Emptied only after the cities file is written. A failed write returns above and leaves the
  // table filled.
  ClearCatalog(StateTable());
  return true;
}

}  // namespace catalogs
}  // namespace vemtrix
