/*
 * Keeps the program's one process-wide Settings record and moves it to and from a text file of
 * "Key: value" lines, one per line. LoadSettings reads the file and ParseSettingsText builds a
 * record from defaults, passing each trimmed, lower-cased key with a non-empty value to
 * ApplySetting. FormatSettingsText writes a fixed block of keys first, then each later key only
 * when its value differs from the default; secrets go through the platform's per-user protection
 * as lower-case hex. A read failure other than a missing file blocks every later save, so a file
 * the program could not read is never overwritten. The rest times searches and the program's run
 * in seconds since local midnight, adding whole days through Julian day numbers.
 */
#include "core/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/html_template.h"
#include "core/site_interface.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "platform/platform.h"

namespace vemtrix {
namespace {

// A site's "Search ..." key: "SearchCraigslist", ...
std::string SearchSiteKey(const SiteInfo& site) { return std::string("Search") + site.name; }

// Saturates rather than wraps: 3000000000 becomes 2147483647.
std::int32_t ToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Bounds are inclusive; a value of 0 against low 1 gives 1.
std::int32_t Clamp(std::int64_t value, std::int32_t low, std::int32_t high) {
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<std::int32_t>(value);
}

// hex of the blob platform::ProtectForUser makes of clear; empty where it
// cannot be protected.
std::string ProtectedHex(const std::string& clear) {
  std::string blob;
  // An empty text and a failed protection both give empty hex; the caller tells them apart by
  // whether the clear text was empty.
  if (clear.empty() || !platform::ProtectForUser(clear, blob)) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (char c : blob) {
    // High nibble first, so byte 0xA3 becomes "a3".
    hex += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
    hex += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// The clear text of a ProtectedHex; empty when it is not one this user's
// system can read.
std::string UnprotectedHex(const std::string& hex) {
  // Only the lower-case hex that ProtectedHex writes is accepted; upper-case digits or an odd
  // length give an empty result. This check also keeps the stoi below from throwing.
  if (hex.empty() || hex.size() % 2 != 0 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return std::string();
  }
  std::string blob;
  for (std::size_t i = 0; i < hex.size(); i += 2) blob += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  std::string clear;
  // A blob this user's system cannot unprotect yields an empty setting rather than the undecoded
  // bytes.
  return platform::UnprotectForUser(blob, clear) ? clear : std::string();
}

// Applies one key (already lower-cased) and its non-empty value. A text
// value holding a control character (a CR that would end a request's header
// line, a tab) is refused and the setting keeps its default; only the
// templates, which go into pages and never into a request, take any text.
void ApplySetting(Settings& s, const std::string& key, const std::string& value) {
  // An empty value is accepted here, but the caller never passes one.
  if (key != "htmlheader" && key != "htmlitem" && !IsSettingText(value)) return;
  struct IntKey {
    const char* key;
    std::int32_t Settings::*field;
  };
  // Each of these fields takes the value's leading number, held to the int32 range but otherwise
  // unchecked.
  static const IntKey kFlags[] = {
      {"autodeepscan", &Settings::AutoDeepScan},
      {"rssdescription", &Settings::RSSdescription},
      {"audioprompts", &Settings::AudioPrompts},
      {"dayperss", &Settings::DaypeRSS},
      {"overriderss", &Settings::OverrideRSS},
      {"includesiteincsv", &Settings::IncludeSiteInCSV},
      {"includestateincsv", &Settings::IncludeStateInCSV},
      {"allowmultipleinstances", &Settings::AllowMultipleInstances},
      {"confirmspawn", &Settings::ConfirmSpawn},
      {"checkforupdates", &Settings::CheckForUpdates},
      {"discardsearches", &Settings::DiscardSearches},
      {"width", &Settings::Width},
      {"height", &Settings::Height},
      {"searchtitles", &Settings::SearchTitles},
      {"haspictures", &Settings::HasPictures},
      {"autosync", &Settings::AutoSync},
      {"csvforspreadsheets", &Settings::CsvForSpreadsheets},
      {"includepriceincsv", &Settings::IncludePriceInCSV},
  };
  for (const IntKey& k : kFlags) {
    if (key == k.key) {
      s.*k.field = ToInt32(LeadingNumber(value));
      return;
    }
  }
  // Index n follows kSites' order, so SearchSites must be laid out in the same order as kSites.
  for (int n = 0; n < kSiteCount; ++n) {
    if (key == ToLower(SearchSiteKey(*kSites[n]))) {
      s.SearchSites[static_cast<std::size_t>(n)] = ToInt32(LeadingNumber(value));
      return;
    }
  }
  // Keys matching nothing are ignored. Where both a plain and a "...protected" key for the same
  // alert field appear, the later line in the file wins. The SMTP password stays as hex here and
  // is decoded only by SmtpPassword. The two-character sequence backslash-n in a template becomes
  // CRLF, undoing FormatSettingsText.
  if (key == "currentsearchname") s.CurrentSearchName = value;
  else if (key == "useragent") s.UserAgent = value;
  else if (key == "startmenu") s.StartMenu = ToLower(value);
  else if (key == "recentsearches") s.RecentSearches = value;
  else if (key == "htmlheader") s.HTMLheader = ReplaceAll(value, "\\n", "\r\n");
  else if (key == "htmlitem") s.HTMLitem = ReplaceAll(value, "\\n", "\r\n");
  else if (key == "maxresults") s.MaxResults = Clamp(LeadingNumber(value), kMinMaxResults, kMaxMaxResults);
  else if (key == "maxthreads") s.MaxThreads = ClampThreadCount(LeadingNumber(value));
  else if (key == "maxthreads2") s.MaxThreads2 = ClampThreadCount(LeadingNumber(value));
  else if (key == "superbytes") s.SuperBytes = LeadingNumber(value);
  else if (key == "superresults") s.SuperResults = ToInt32(LeadingNumber(value));
  else if (key == "supersearches") s.SuperSearches = ToInt32(LeadingNumber(value));
  else if (key == "supersearchtime") s.SuperSearchTime = LeadingNumber(value);
  else if (key == "superprogramtime") s.SuperProgramTime = LeadingNumber(value);
  else if (key == "repeatsearch") s.RepeatSearch = LeadingNumber(value) != 0 ? 1 : 0;
  else if (key == "repeatminutes") s.RepeatMinutes = Clamp(LeadingNumber(value), kMinRepeatMinutes, kMaxRepeatMinutes);
  else if (key == "notifynewads") s.NotifyNewAds = LeadingNumber(value) != 0 ? 1 : 0;
  else if (key == "countrepostsasnew") s.CountRepostsAsNew = LeadingNumber(value) != 0 ? 1 : 0;
  else if (key == "resultcolumns") s.ResultColumns = value;
  else if (key == "cllayout") s.CLLayout = LayoutOf(LeadingNumber(value));
  else if (key == "kjlayout") s.KJLayout = LayoutOf(LeadingNumber(value));
  else if (key == "kijijipacems") s.KijijiPaceMs = Clamp(LeadingNumber(value), 0, kMaxKijijiPaceMs);
  else if (key == "gonesites") s.GoneSites = value;
  else if (key == "alerturl") s.AlertURL = value;
  else if (key == "alerturlprotected") s.AlertURL = UnprotectedHex(value);
  else if (key == "alertkind") s.AlertKind = ToLower(value);
  else if (key == "alertchat") s.AlertChat = value;
  else if (key == "alertchatprotected") s.AlertChat = UnprotectedHex(value);
  else if (key == "alertonfirstrun") s.AlertOnFirstRun = LeadingNumber(value) != 0 ? 1 : 0;
  else if (key == "mailto") s.MailTo = value;
  else if (key == "smtpserver") s.SmtpServer = value;
  else if (key == "smtpsecurity") s.SmtpSecurity = ToLower(value);
  else if (key == "smtpuser") s.SmtpUser = value;
  else if (key == "smtppasswordprotected") s.SmtpPasswordProtected = value;
}

}  // namespace

// Each site counts as searched (1) exactly when its searchedByDefault is set.
std::array<std::int32_t, kSiteCount> DefaultSearchedSites() {
  std::array<std::int32_t, kSiteCount> searched{};
  for (int n = 0; n < kSiteCount; ++n) searched[static_cast<std::size_t>(n)] = kSites[n]->searchedByDefault ? 1 : 0;
  return searched;
}

// Any value other than kLayout2026, including unknown numbers, reads as kLayout2009.
std::int32_t LayoutOf(std::int64_t value) { return value == kLayout2026 ? kLayout2026 : kLayout2009; }

// A count of 0 or less becomes 1; one above kMaxWorkerSlots becomes kMaxWorkerSlots.
std::int32_t ClampThreadCount(std::int64_t count) { return Clamp(count, 1, kMaxWorkerSlots); }

bool IsSettingText(std::string_view value) {
  for (char c : value) {
    // Bytes at 0x80 and above pass, because of the unsigned cast, so multi-byte text is allowed;
    // an empty value passes too.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string SmtpPassword(const Settings& s) {
  // A password given this session takes precedence over the stored one.
  if (!s.SmtpPasswordGiven.empty()) return s.SmtpPasswordGiven;
  return UnprotectedHex(s.SmtpPasswordProtected);
}

// Returns false only when a non-empty password could not be protected. The stored field is then
// empty, so the password is never written in clear.
bool KeepSmtpPassword(Settings& s, const std::string& password) {
  s.SmtpPasswordProtected = ProtectedHex(password);
  return password.empty() || !s.SmtpPasswordProtected.empty();
}

Settings& AppSettings() {
  // A function-local static: built once on first call and shared by every caller.
  static Settings settings = DefaultSettings();
  return settings;
}

Settings DefaultSettings() {
  Settings s;
  // Only the templates differ from a default-constructed Settings.
  s.HTMLheader = DefaultTemplate(1);
  s.HTMLitem = DefaultTemplate(2);
  return s;
}

Settings ParseSettingsText(const std::string& text) {
  // Keys absent from the text, or given empty values, keep these defaults.
  Settings s = DefaultSettings();
  std::string_view rest = text;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Handles both LF and CRLF endings, and a final line without a newline.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Splits at the first colon, so a value may itself contain colons, as a URL does. A line with
    // no colon is treated as both key and value.
    std::size_t colon = line.find(':');
    std::string_view keyText = colon == std::string_view::npos ? line : line.substr(0, colon);
    std::string_view valueText = colon == std::string_view::npos ? line : line.substr(colon + 1);
    std::string value(Trim(valueText));
    if (value.empty()) continue;
    ApplySetting(s, ToLower(Trim(keyText)), value);
  }
  // With no site searched, the first is.
  if (std::none_of(s.SearchSites.begin(), s.SearchSites.end(), [](std::int32_t on) { return on != 0; })) {
    s.SearchSites[0] = 1;
  }
  return s;
}

std::string FormatSettingsText(const Settings& s, const WindowSizeAtSave& window,
                               std::int64_t programTimeTotal) {
  std::int32_t width = window.widthDlu;
  std::int32_t height = window.heightDlu;
  // Near full screen means within 150 px of the screen on both axes; for example, 1900x1050 on a
  // 1920x1080 screen differs by 20 and 30. That window is saved 250 by 150 dlu smaller.
  if (std::abs(window.widthPx - window.screenWidthPx) < 150 &&
      std::abs(window.heightPx - window.screenHeightPx) < 150) {
    width -= 250;
    height -= 150;
  }
  std::string out;
  out.reserve(4096 + s.HTMLheader.size() + s.HTMLitem.size());
  auto line = [&out](const char* key, const std::string& value) {
    out += key;
    out += ": ";
    out += value;
    out += "\r\n";
  };
  // Writes integers in decimal through std::to_string.
  auto number = [&line](const char* key, std::int64_t value) { line(key, std::to_string(value)); };
  line("CurrentSearchName", s.CurrentSearchName);
  for (int n = 0; n < kSiteCount; ++n) {
    number(SearchSiteKey(*kSites[n]).c_str(), s.SearchSites[static_cast<std::size_t>(n)]);
  }
  number("AutoDeepScan", s.AutoDeepScan);
  number("RSSdescription", s.RSSdescription);
  number("AudioPrompts", s.AudioPrompts);
  number("DaypeRSS", s.DaypeRSS);
  number("OverrideRSS", s.OverrideRSS);
  number("IncludeSiteInCSV", s.IncludeSiteInCSV);
  number("IncludeStateInCSV", s.IncludeStateInCSV);
  number("AllowMultipleInstances", s.AllowMultipleInstances);
  number("ConfirmSpawn", s.ConfirmSpawn);
  number("CheckForUpdates", s.CheckForUpdates);
  number("DiscardSearches", s.DiscardSearches);
  number("MaxResults", s.MaxResults);
  number("MaxThreads", s.MaxThreads);
  number("MaxThreads2", s.MaxThreads2);
  number("Width", width);
  // The file holds the height plus 4; RewriteSettingsFile subtracts 4 before calling so the stored
  // value round-trips.
  number("Height", static_cast<std::int64_t>(height) + 4);
  line("UserAgent", s.UserAgent);
  line("StartMenu", s.StartMenu);
  number("SearchTitles", s.SearchTitles);
  number("HasPictures", s.HasPictures);
  number("AutoSync", s.AutoSync);
  line("RecentSearches", s.RecentSearches);
  number("SuperBytes", s.SuperBytes);
  number("SuperResults", s.SuperResults);
  number("SuperSearches", s.SuperSearches);
  number("SuperSearchTime", s.SuperSearchTime);
  // The total comes from the caller, not from s.SuperProgramTime, so the current run's time can be
  // included.
  number("SuperProgramTime", programTimeTotal);
  // CRLF becomes a literal backslash-n so each template stays on one line; ApplySetting converts
  // it back.
  line("HTMLheader", ReplaceAll(s.HTMLheader, "\r\n", "\\n"));
  line("HTMLitem", ReplaceAll(s.HTMLitem, "\r\n", "\\n"));
  // Keys beyond the original 34 come last and only when set, so a file of
  // someone who never used them stays byte for byte as it was.
  const Settings defaults;
  if (s.RepeatSearch != defaults.RepeatSearch) number("RepeatSearch", s.RepeatSearch);
  if (s.RepeatMinutes != defaults.RepeatMinutes) number("RepeatMinutes", s.RepeatMinutes);
  if (s.NotifyNewAds != defaults.NotifyNewAds) number("NotifyNewAds", s.NotifyNewAds);
  if (s.CountRepostsAsNew != defaults.CountRepostsAsNew) number("CountRepostsAsNew", s.CountRepostsAsNew);
  if (s.CsvForSpreadsheets != defaults.CsvForSpreadsheets) number("CsvForSpreadsheets", s.CsvForSpreadsheets);
  if (s.IncludePriceInCSV != defaults.IncludePriceInCSV) number("IncludePriceInCSV", s.IncludePriceInCSV);
  if (!s.ResultColumns.empty()) line("ResultColumns", s.ResultColumns);
  // Layouts are normalized before comparing, so an unknown stored number is neither written nor
  // kept.
  if (LayoutOf(s.CLLayout) != kLayout2009) number("CLLayout", LayoutOf(s.CLLayout));
  if (LayoutOf(s.KJLayout) != kLayout2009) number("KJLayout", LayoutOf(s.KJLayout));
  if (s.KijijiPaceMs != defaults.KijijiPaceMs) number("KijijiPaceMs", s.KijijiPaceMs);
  if (!s.GoneSites.empty()) line("GoneSites", s.GoneSites);
  // The alert address holds the service's secret (a bot's token, a
  // webhook's key), and the chat's ID goes with it: both are kept protected
  // for the user where the system can (in clear where it cannot).
  const auto secret = [&line](const char* key, const char* protectedKey, const std::string& value) {
    // An empty secret writes no line. Where protection fails, the plain key is written, and
    // ApplySetting accepts either name.
    if (value.empty()) return;
    const std::string hex = ProtectedHex(value);
    if (hex.empty()) line(key, value);
    else line(protectedKey, hex);
  };
  secret("AlertURL", "AlertURLProtected", s.AlertURL);
  if (s.AlertKind != defaults.AlertKind) line("AlertKind", s.AlertKind);
  secret("AlertChat", "AlertChatProtected", s.AlertChat);
  if (s.AlertOnFirstRun != defaults.AlertOnFirstRun) number("AlertOnFirstRun", s.AlertOnFirstRun);
  if (!s.MailTo.empty()) line("MailTo", s.MailTo);
  if (!s.SmtpServer.empty()) line("SmtpServer", s.SmtpServer);
  if (s.SmtpSecurity != defaults.SmtpSecurity) line("SmtpSecurity", s.SmtpSecurity);
  if (!s.SmtpUser.empty()) line("SmtpUser", s.SmtpUser);
  // Already hex from KeepSmtpPassword, so it is written as is.
  if (!s.SmtpPasswordProtected.empty()) line("SmtpPasswordProtected", s.SmtpPasswordProtected);
  return out;
}

bool IsSettingsKey(const std::string& key) {
  // Every key appears, as "Key: ", in the file of a record whose optional
  // keys are all away from their defaults.
  static const std::string known = [] {
    Settings all = DefaultSettings();
    all.RepeatSearch = 1;
    all.RepeatMinutes = kMaxRepeatMinutes;
    all.NotifyNewAds = 0;
    all.CountRepostsAsNew = 1;
    all.CsvForSpreadsheets = 1;
    all.IncludePriceInCSV = 1;
    all.ResultColumns = "0:1";
    all.CLLayout = kLayout2026;
    all.KJLayout = kLayout2026;
    all.KijijiPaceMs = 0;
    all.GoneSites = "BP";
    all.AlertURL = "x";
    all.AlertKind = "x";
    all.AlertChat = "x";
    all.AlertOnFirstRun = 1;
    all.MailTo = "x";
    all.SmtpServer = "x";
    all.SmtpSecurity = "x";
    all.SmtpUser = "x";
    all.SmtpPasswordProtected = "x";
    // The leading "\n" means every key in this text sits between "\n" and ": ". A lookup therefore
    // matches whole keys only: "threads" cannot match inside "maxthreads".
    std::string text = "\n" + ToLower(FormatSettingsText(all, WindowSizeAtSave(), 0));
    return ReplaceAll(text, "\r\n", "\n");
  }();
  // Matching ignores case, as ApplySetting does.
  std::string lowered = ToLower(key);
  // Where the system protects them, the alert's keys are written under their protected names.
  for (const char* key : {"alerturl", "alertchat", "alerturlprotected", "alertchatprotected"}) {
    // These names are listed outright because the format text holds only one name of each pair,
    // depending on whether protection worked when it was built.
    if (lowered == key) return true;
  }
  // A key containing a colon or a line break could match across the format text's separators, so
  // it is refused.
  return !lowered.empty() && lowered.find_first_of(":\r\n") == std::string::npos &&
         known.find("\n" + lowered + ": ") != std::string::npos;
}

// The file sits in the program's own directory.
std::string SettingsFilePath() { return platform::ProgramDirectory() + "vemtrix.ini"; }

namespace {

// Why the settings file could not be read, as LoadSettings last found it.
std::string& ReadProblem() {
  // Allocated on the heap and never destroyed, so the reference stays usable during static
  // destruction at exit.
  static std::string& problem = *new std::string;
  return problem;
}

}  // namespace

std::string SettingsReadProblem() { return ReadProblem(); }

void LoadSettings() {
  Settings& s = AppSettings();
  // These describe the current run, not the file, so they are carried across the reload, which
  // resets the whole record.
  std::int64_t startTime = s.ProgramStartTime;
  std::int64_t startDay = s.ProgramStartDay;
  std::string text;
  platform::FileProblem problem = platform::FileProblem::None;
  ReadProblem().clear();
  if (platform::ReadWholeFile(SettingsFilePath(), text, &problem)) {
    s = ParseSettingsText(TextOfFileBytes(text));
  } else {
    s = DefaultSettings();
    // A missing file is a normal first run: defaults apply and saving stays allowed.
    if (problem != platform::FileProblem::Missing) {
      ReadProblem() = "Could not read " + SettingsFilePath() + ": " + platform::FileProblemText(problem);
    }
  }
  s.ProgramStartTime = startTime;
  s.ProgramStartDay = startDay;
}

bool RewriteSettingsFile() {
  // Writes the record as held, with the stored program time and no time added for this run.
  if (!ReadProblem().empty()) return false;
  const Settings& s = AppSettings();
  // The file holds the stored height plus 4 (see FormatSettingsText).
  WindowSizeAtSave window;
  window.widthDlu = s.Width;
  window.heightDlu = s.Height - 4;
  return platform::WriteWholeFile(SettingsFilePath(), FileBytesFor(FormatSettingsText(s, window, s.SuperProgramTime)));
}

bool SaveSettings(const WindowSizeAtSave& window, std::string* why) {
  // A file that could not be read holds settings the program never saw.
  if (!ReadProblem().empty()) return false;
  Settings& s = AppSettings();
  platform::FileProblem problem = platform::FileProblem::None;
  if (!platform::WriteWholeFile(SettingsFilePath(), FileBytesFor(FormatSettingsText(s, window, ProgramTimeNow(s))),
                                &problem)) {
    if (why != nullptr) *why = platform::WriteProblemText(SettingsFilePath(), problem);
    return false;
  }
  // The record keeps the size as stored (before the +4 of the file).
  bool nearlyFullScreen = std::abs(window.widthPx - window.screenWidthPx) < 150 &&
                          std::abs(window.heightPx - window.screenHeightPx) < 150;
  // Example: near full screen at 600 by 400 dlu, the record keeps 350 by 250, matching what the
  // file holds apart from its +4 on the height.
  s.Width = window.widthDlu - (nearlyFullScreen ? 250 : 0);
  s.Height = window.heightDlu - (nearlyFullScreen ? 150 : 0);
  return true;
}

std::int64_t ElapsedSince(std::int64_t start) {
  // A start of 0 means no timing is running.
  if (start == 0) return 0;
  double now = platform::SecondsSinceMidnight();
  double elapsed = now >= static_cast<double>(start) ? now - static_cast<double>(start)
                                                     : (86400.0 - static_cast<double>(start)) + now;
  return std::llround(elapsed);
}

std::int64_t JulianDayNumber(int year, int month, int day) {
  // a is 1 for January and February only, which counts them as months 10 and 11 of the previous
  // year so that leap days fall at the end of the counted year; all divisions are integer.
  // Consecutive dates differ by exactly 1.
  std::int64_t a = (14 - month) / 12;
  std::int64_t y = static_cast<std::int64_t>(year) + 4800 - a;
  std::int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

std::string FormatDuration(std::int64_t seconds) {
  // Hours do not wrap at 24: 3725 gives "1:02:05", and a negative input gives "0:00:00".
  if (seconds < 0) seconds = 0;
  std::int64_t hours = seconds / 3600;
  int minutes = static_cast<int>((seconds / 60) % 60);
  int secs = static_cast<int>(seconds % 60);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%lld:%02d:%02d", static_cast<long long>(hours), minutes, secs);
  return buffer;
}

// Seconds since local midnight when the current search began; 0 means none is being timed.
std::atomic<std::int64_t> SearchStartTime{0};

namespace {

std::int64_t WholeSecondsNow() {
  platform::LocalDateTime now = platform::LocalNow();
  // Whole seconds only; ElapsedSince compares it with a fractional now and rounds the difference.
  return now.hour * 3600 + now.minute * 60 + now.second;
}

}  // namespace

// Restarts unconditionally, discarding any timing already running.
void StartSearchTiming() { SearchStartTime = WholeSecondsNow(); }

void StartSearchTimingIfIdle() {
  std::int64_t idle = 0;
  // Sets the start only when the timer is 0, so a running timing keeps its start.
  SearchStartTime.compare_exchange_strong(idle, WholeSecondsNow());
}

void EndSearchTiming() {
  // Reads and clears the timer in one step, so two ends of the same search cannot both add it; an
  // idle timer adds 0.
  std::int64_t start = SearchStartTime.exchange(0);
  AppSettings().SuperSearchTime += ElapsedSince(start);
}

std::int64_t ProgramTimeNow(const Settings& s) {
  std::int64_t sinceStart = ElapsedSince(s.ProgramStartTime);
  platform::LocalDateTime today = platform::LocalNow();
  std::int64_t days = JulianDayNumber(today.year, today.month, today.day) - s.ProgramStartDay;
  // ElapsedSince covers only the last midnight crossing; each further day adds 86400. Example:
  // start at 80000 and now at 1000 two days later give 6400 + 1000 + 86400 = 93800. A start day of
  // 0 means unset, and no days are added.
  if (s.ProgramStartDay != 0 && days > 1) sinceStart += 86400 * (days - 1);
  return s.SuperProgramTime + sinceStart;
}

}  // namespace vemtrix
