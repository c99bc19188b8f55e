// Program-wide options, window size, recent searches, HTML template and
// lifetime statistics, kept in "vemtrix.ini" beside the program.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/site_id.h"

namespace vemtrix {

// The bounds of the MaxResults setting (the results list's capacity).
inline constexpr std::int32_t kMinMaxResults = 5000;
inline constexpr std::int32_t kMaxMaxResults = 1000000;
// The bounds of RepeatMinutes (the wait between repeated runs).
inline constexpr std::int32_t kMinRepeatMinutes = 1;
inline constexpr std::int32_t kMaxRepeatMinutes = 1440;
// The worker slots of a search run and of a deep scan, numbered 1 to
// kMaxWorkerSlots: MaxThreads and MaxThreads2 are held to that range, and
// the Diagnostics page has a row of controls for each slot.
inline constexpr int kMaxWorkerSlots = 12;
std::int32_t ClampThreadCount(std::int64_t count);

// A std::atomic that can be copied (by value), so the settings record stays
// a plain record while worker threads add to its counters.
template <typename T>
class Counter {
 public:
  Counter(T value = 0) : value_(value) {}  // NOLINT: implicit by design
  Counter(const Counter& other) : value_(other.load()) {}
  Counter& operator=(const Counter& other) {
    value_.store(other.load());
    return *this;
  }
  Counter& operator=(T value) {
    value_.store(value);
    return *this;
  }
  operator T() const { return load(); }  // NOLINT
  T load() const { return value_.load(std::memory_order_relaxed); }
  T operator+=(T delta) { return value_.fetch_add(delta, std::memory_order_relaxed) + delta; }

 private:
  std::atomic<T> value_;
};

// The layouts a site can be read in (CLLayout, KJLayout).
inline constexpr std::int32_t kLayout2009 = 2009;
inline constexpr std::int32_t kLayout2026 = 2026;
// A stored layout value as the program takes it: 2026, or else 2009.
std::int32_t LayoutOf(std::int64_t value);
// The least time between two requests to Kijiji's site of today
// (KijijiPaceMs), its default and bounds.
inline constexpr std::int32_t kDefaultKijijiPaceMs = 2500;
inline constexpr std::int32_t kMaxKijijiPaceMs = 60000;

inline constexpr const char* kDefaultUserAgent = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT)";
// A current desktop browser's, which the sites of today accept.
inline constexpr const char* kTodayUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/146.0.0.0 Safari/537.36";

// Each site's "Search ..." default, from its entry in the table of sites.
std::array<std::int32_t, kSiteCount> DefaultSearchedSites();

struct Settings {
  std::string CurrentSearchName = "default";
  // Each site's "Search ..." setting, in the order of the list of sites
  // (read and written as "Search" and the site's name).
  std::array<std::int32_t, kSiteCount> SearchSites = DefaultSearchedSites();
  std::int32_t AutoDeepScan = 0;
  std::int32_t RSSdescription = 1;
  std::int32_t AudioPrompts = 0;
  std::int32_t DaypeRSS = 0;
  std::int32_t OverrideRSS = 1;
  std::int32_t IncludeSiteInCSV = 0;
  std::int32_t IncludeStateInCSV = 0;
  std::int32_t AllowMultipleInstances = 1;
  std::int32_t ConfirmSpawn = 0;
  std::int32_t CheckForUpdates = 1;
  std::int32_t DiscardSearches = 1;
  std::int32_t MaxResults = 25000;  // kMinMaxResults to kMaxMaxResults
  std::int32_t MaxThreads = 4;
  std::int32_t MaxThreads2 = 4;
  std::int32_t Width = 398;
  std::int32_t Height = 369;
  std::string UserAgent = kDefaultUserAgent;
  std::string StartMenu = "later";
  std::int32_t SearchTitles = 0;
  std::int32_t HasPictures = 0;
  std::int32_t AutoSync = 1;
  std::string RecentSearches = "default";
  Counter<std::int64_t> SuperBytes = 0;
  Counter<std::int32_t> SuperResults = 0;
  Counter<std::int32_t> SuperSearches = 0;
  Counter<std::int64_t> SuperSearchTime = 0;
  Counter<std::int64_t> SuperProgramTime = 0;
  std::string HTMLheader;  // defaults filled by DefaultSettings()
  std::string HTMLitem;
  // Watching a search: repeat it RepeatMinutes after each run's end, and
  // announce new ads. Written to the file only when not at their defaults.
  std::int32_t RepeatSearch = 0;
  std::int32_t RepeatMinutes = 30;  // kMinRepeatMinutes to kMaxRepeatMinutes
  std::int32_t NotifyNewAds = 1;
  // "Count reposted ads as new": an ad put up again under a new link (the
  // same site, city, title and price as one gone) is announced as new, as
  // before reposts were known. Written only when on.
  std::int32_t CountRepostsAsNew = 0;
  // Spreadsheet-ready CSV (RFC 4180 quoting) and a last "Price" column.
  // Written to the file only when on.
  std::int32_t CsvForSpreadsheets = 0;
  std::int32_t IncludePriceInCSV = 0;
  // The results list's columns as the user arranged them: each column's
  // sub-item and width in pixels, in the order shown ("0:66,1:200,...");
  // empty for the list as it comes.
  std::string ResultColumns;
  // How a site is read: as it was in 2009 (kLayout2009) or as it is today
  // (kLayout2026). Any other value reads as 2009; written only when 2026.
  std::int32_t CLLayout = 2009;
  std::int32_t KJLayout = 2009;
  // Milliseconds at least between two requests to Kijiji's site of today
  // (0 to kMaxKijijiPaceMs); written only when not the default.
  std::int32_t KijijiPaceMs = kDefaultKijijiPaceMs;
  // The sites whose hosts no longer resolve, by code ("BP,DA"), as the last
  // catalog download found them. Written only when not empty.
  std::string GoneSites;
  // Where a watched search's new and cheaper ads are sent after each run: a
  // web address (empty: nowhere) and its kind ("ntfy", "discord", "slack" or
  // "telegram", with the chat's ID for a Telegram bot); with AlertOnFirstRun
  // the first run of a search without rows sends them too. Written only when
  // set; the address and the chat's ID as AlertURLProtected and
  // AlertChatProtected (hex of platform::ProtectForUser) where the system
  // protects them for the user, and a clear value read is written back so.
  std::string AlertURL;
  std::string AlertKind = "ntfy";
  std::string AlertChat;
  std::int32_t AlertOnFirstRun = 0;
  // The same news by mail: to MailTo through SmtpServer ("host:port"), with
  // SmtpSecurity "starttls", "tls" or "none", logging in as SmtpUser. The
  // password is kept only protected for the user who saved it
  // (SmtpPasswordProtected: hex of platform::ProtectForUser), never in clear.
  // Written only when set.
  std::string MailTo;
  std::string SmtpServer;
  std::string SmtpSecurity = "starttls";
  std::string SmtpUser;
  std::string SmtpPasswordProtected;

  // Not stored in the file: the mail password the command line took from
  // VEMTRIX_SMTP_PASSWORD (it goes before the protected one).
  std::string SmtpPasswordGiven;

  // Not stored in the file: set once at start-up.
  std::int64_t ProgramStartTime = 0;  // seconds since local midnight
  std::int64_t ProgramStartDay = 0;   // Julian Day Number
};

// Whether value may be a setting's text: no control character (a CR or LF
// would end a request's header line). A setting read from the file or a
// box that holds one is refused.
bool IsSettingText(std::string_view value);

// The mail password: the one given (SmtpPasswordGiven), else the protected
// one read back; empty when there is none or it cannot be read here.
std::string SmtpPassword(const Settings& settings);
// Keeps password protected in SmtpPasswordProtected; false (nothing kept)
// where it cannot be protected.
bool KeepSmtpPassword(Settings& settings, const std::string& password);


// The process-wide settings record.
Settings& AppSettings();

// A record holding every default, templates included.
Settings DefaultSettings();

// Reads settings text (the file's contents) over the defaults, applying the
// clamps and the at-least-one-site rule.
Settings ParseSettingsText(const std::string& text);

// The window's size at save time: dialog units and pixels, and the screen's
// size in pixels. A window within 150 pixels of the screen in both directions
// is stored smaller, so the next start does not open it over the taskbar.
struct WindowSizeAtSave {
  std::int32_t widthDlu = 398;
  std::int32_t heightDlu = 365;
  std::int32_t widthPx = 0;
  std::int32_t heightPx = 0;
  std::int32_t screenWidthPx = 100000;
  std::int32_t screenHeightPx = 100000;
};

// The file text SaveSettings writes: all 34 keys, CR LF, templates escaped,
// then each of RepeatSearch, RepeatMinutes, NotifyNewAds, CountRepostsAsNew, CsvForSpreadsheets
// IncludePriceInCSV, ResultColumns, CLLayout, KJLayout, KijijiPaceMs, GoneSites, AlertURL,
// AlertKind, AlertChat, AlertOnFirstRun, MailTo, SmtpServer, SmtpSecurity, SmtpUser and
// SmtpPasswordProtected that differs from its default (at their defaults the
// file is as it always was). programTimeTotal is the SuperProgramTime value
// to write.
std::string FormatSettingsText(const Settings& settings, const WindowSizeAtSave& window,
                               std::int64_t programTimeTotal);

// True when key (any letter case) is one of the settings keys.
bool IsSettingsKey(const std::string& key);

// The settings file's path: ProgramDirectory() + "vemtrix.ini".
std::string SettingsFilePath();

// Sets AppSettings() to the defaults, then reads the file when it exists.
// A file that exists and cannot be read leaves the defaults, and until a
// later load reads it, SettingsReadProblem says why and nothing writes it.
void LoadSettings();

// "Could not read FILE: REASON" when the last LoadSettings could not read
// the settings file; empty when it read it or there was none.
std::string SettingsReadProblem();

// Writes AppSettings() to the settings file as they stand (window size and
// program time as stored), for a change made outside the main window.
// False, writing nothing, while the file could not be read.
bool RewriteSettingsFile();

// Writes AppSettings() to the settings file (stored Width/Height updated from
// window). False when the file could not be written (why, when given, gets
// the reason in words) or could not be read (nothing is written: why stays
// empty); the old file is then untouched.
bool SaveSettings(const WindowSizeAtSave& window, std::string* why = nullptr);

// Seconds since start (a time of day in seconds, 0 = unset), across midnight.
std::int64_t ElapsedSince(std::int64_t start);
// Julian Day Number of a Gregorian date (1 January 2000 gives 2451545).
std::int64_t JulianDayNumber(int year, int month, int day);
// "H:MM:SS", hours without leading zeros.
std::string FormatDuration(std::int64_t seconds);
// The lifetime running time up to now: the stored total plus the time since
// start-up, with whole days added when the program ran over several midnights.
std::int64_t ProgramTimeNow(const Settings& settings);

// The time of day (whole seconds since midnight) at which the current search
// run or deep scan began; 0 when nothing is being timed.
extern std::atomic<std::int64_t> SearchStartTime;
// Search run start: the start time is now.
void StartSearchTiming();
// Deep-scan worker start: the start time is now unless a run is timing already.
void StartSearchTimingIfIdle();
// End of a run or scan: the time since the start goes to SuperSearchTime and
// the start is cleared, so a second end for the same work adds nothing.
void EndSearchTiming();

}  // namespace vemtrix
