// Every control id of the main window, its five pages and the program's
// dialogs, and the commands and timers that have no control of their own.
// The one place these numbers are written: page tables, layouts, the help
// table, the handlers and the tests all use the names. A block of controls
// repeated per slot (a worker row's box, label, icon and light, the About
// box's statistics lines, the recent-search commands) is an IdRange sized by
// the count it repeats for. One list, VEMTRIX_CONTROL_IDS, makes both the
// names and kEveryId, which holds every id and block once, so that a test
// can find any two that collide. Portable, so the window's logic and its
// native tests can include it.
#pragma once

#include <array>

#include "core/recent_searches.h"
#include "core/settings.h"
#include "core/site_interface.h"

namespace vemtrix {

// Consecutive ids, one per slot: slot i (0 .. count - 1) has first + i. A
// single id is a range of one.
struct IdRange {
  int first = 0;
  int count = 1;

  constexpr IdRange(int id) : first(id) {}  // NOLINT: a single id converts on purpose
  constexpr IdRange(int firstId, int slots) : first(firstId), count(slots) {}
  constexpr int operator[](int slot) const { return first + slot; }
  constexpr int Last() const { return first + count - 1; }
  constexpr bool Holds(int id) const { return id >= first && id <= Last(); }
};

// The controls every site has, one each: its city tree, its section tree, its
// "Search ..." check box and the check box of its layout (shown only for a
// site read in two layouts). The first four sites of the table keep the
// numbers the window has always given them; a later site takes
// kControlsPerSite ids of its own from the block kIdLaterSites, in the order
// of the table, so a site added to the table needs no number here.
inline constexpr int kNumberedSites = 4;
inline constexpr int kControlsPerSite = 4;
inline constexpr int kLaterSites = kSiteCount > kNumberedSites ? kSiteCount - kNumberedSites : 0;

// One control of every site, by the site's place in the table: slot is the
// control's place among a later site's ids, numbered the ids of the first
// four sites.
constexpr std::array<int, kSiteCount> SiteControlIds(int laterFirst, int slot,
                                                     std::array<int, kNumberedSites> numbered) {
  std::array<int, kSiteCount> ids{};
  for (int n = 0; n < kSiteCount; ++n) {
    ids[static_cast<std::size_t>(n)] = n < kNumberedSites ? numbered[static_cast<std::size_t>(n)]
                                                          : laterFirst + (n - kNumberedSites) * kControlsPerSite + slot;
  }
  return ids;
}

// The list. ID(name, value): a control's id, in ControlId; BLOCK(name, first,
// count): an IdRange; SITES(name, slot, ...): one control of every site (see
// SiteControlIds), with the numbers of the first four sites;
// NUMBER(name, type, value): a command, timer or icon of its own type (the
// timers and the icon do not share the controls' numbers, but are listed so
// that no number means two things).
#define VEMTRIX_CONTROL_IDS(ID, BLOCK, SITES, NUMBER) \
  /* The window itself: the search-name row, the help icon, the tabs, the status bar. */ \
  ID(kIdTab, 1001) \
  ID(kIdNameLabel, 1003) \
  ID(kIdName, 1004) \
  ID(kIdLoad, 1005) \
  ID(kIdSave, 1006) \
  ID(kIdHelpIcon, 1279) \
  ID(kIdStatusBar, 1280) \
  ID(kIdNew, 1281) \
  \
  /* "Search Results". */ \
  ID(kIdList, 1008) \
  ID(kIdClear, 1010) \
  ID(kIdOutputCsv, 1011) \
  ID(kIdViewHtml, 1012) \
  ID(kIdGo, 1013) \
  ID(kIdDeepScan, 1014) \
  ID(kIdFilter, 1262) \
  \
  /* Each site's controls: the ids of the sites after the first four, then \
     the trees (of the "Search Settings" page) and the check boxes (of the \
     "Vemtrix Settings" page) of every site. A site without a second layout \
     keeps its layout box's number unused. */ \
  BLOCK(kIdLaterSites, 7500, kControlsPerSite * kLaterSites) \
  SITES(kCityTreeIds, 0, 1016, 1103, 1071, 1073) \
  SITES(kSectionTreeIds, 1, 1020, 1104, 1072, 1074) \
  SITES(kSearchCheckIds, 2, 1025, 1026, 1269, 1270) \
  SITES(kLayoutCheckIds, 3, 1406, 1407, 1411, 1412) \
  \
  /* "Search Settings": the buttons beside the trees. */ \
  ID(kIdCitySelectAll, 1017) \
  ID(kIdCityClearAll, 1018) \
  ID(kIdSectionSelectAll, 1021) \
  ID(kIdSectionClearAll, 1022) \
  ID(kIdTermsLabel, 1023) \
  ID(kIdTerms, 1024) \
  ID(kIdGo2, 1112) \
  ID(kIdLeaveOutLabel, 7423) \
  ID(kIdLeaveOut, 7424) \
  ID(kIdCityTreeName, 1276) \
  ID(kIdSectionTreeName, 1277) \
  \
  /* "Vemtrix Settings": check boxes, number and text fields, buttons. */ \
  ID(kIdAutoDeepScan, 1027) \
  ID(kIdCheckForUpdates, 1028) \
  ID(kIdApply, 1029) \
  ID(kIdSettingsCancel, 1030) \
  ID(kIdAbout, 1031) \
  ID(kIdDiscardSearches, 1032) \
  ID(kIdMaxResultsLabel, 1033) \
  ID(kIdMaxResults, 1034) \
  ID(kIdMaxThreadsLabel, 1035) \
  ID(kIdMaxThreads, 1036) \
  ID(kIdMaxThreads2Label, 1037) \
  ID(kIdMaxThreads2, 1038) \
  ID(kIdUserAgentLabel, 1039) \
  ID(kIdUserAgent, 1040) \
  ID(kIdSearchTitles, 1100) \
  ID(kIdHasPictures, 1101) \
  ID(kIdAutoSync, 1102) \
  ID(kIdRssDescription, 1263) \
  ID(kIdOverrideRss, 1264) \
  ID(kIdIncludeSiteInCsv, 1265) \
  ID(kIdIncludeStateInCsv, 1266) \
  ID(kIdAllowMultipleInstances, 1267) \
  ID(kIdConfirmSpawn, 1268) \
  ID(kIdAudioPrompts, 1275) \
  ID(kIdDaypeRss, 1278) \
  /* Settings the page gained since, numbered clear of the worker blocks. */ \
  ID(kIdRepeatSearch, 1400) \
  ID(kIdRepeatMinutes, 1401) \
  ID(kIdRepeatMinutesLabel, 1402) \
  ID(kIdNotifyNewAds, 1403) \
  ID(kIdIncludePriceInCsv, 1404) \
  ID(kIdCsvForSpreadsheets, 1405) \
  ID(kIdDownloadCatalogs, 1408) \
  ID(kIdAlerts, 1409) \
  ID(kIdCountRepostsAsNew, 1410) \
  \
  /* "Diagnostics": the counters, the block switches and Abort, and the \
     worker rows, one block per kind of control and kind of run; slot i \
     (0 .. kMaxWorkerSlots - 1) is worker i + 1. */ \
  ID(kIdResultCountLabel, 1113) \
  ID(kIdResultCount, 1114) \
  ID(kIdNewCountLabel, 1115) \
  ID(kIdNewCount, 1116) \
  ID(kIdBytesLabel, 1117) \
  ID(kIdBytes, 1118) \
  ID(kIdViewSearchStatus, 1260) \
  ID(kIdViewScanStatus, 1261) \
  ID(kIdAbort, 1282) \
  BLOCK(kIdSearchWorkerBoxes, 1120, kMaxWorkerSlots) \
  BLOCK(kIdScanWorkerBoxes, 1140, kMaxWorkerSlots) \
  BLOCK(kIdSearchWorkerLabels, 1160, kMaxWorkerSlots) \
  BLOCK(kIdScanWorkerLabels, 1290, kMaxWorkerSlots) \
  BLOCK(kIdSearchWorkerIcons, 1180, kMaxWorkerSlots) \
  BLOCK(kIdScanWorkerIcons, 1200, kMaxWorkerSlots) \
  BLOCK(kIdSearchWorkerLights, 1220, kMaxWorkerSlots) \
  BLOCK(kIdScanWorkerLights, 1240, kMaxWorkerSlots) \
  \
  /* "HTML Template". */ \
  ID(kIdTemplateSave, 1105) \
  ID(kIdTemplateCancel, 1106) \
  ID(kIdTemplateReset, 1107) \
  ID(kIdHeaderBox, 1108) \
  ID(kIdItemBox, 1109) \
  ID(kIdItemLabel, 1110) \
  ID(kIdHeaderLabel, 1111) \
  \
  /* "Download Sections and Cities" (the first run's catalog download). */ \
  ID(kIdHarvestLog, 2001) \
  ID(kIdBeginDownload, 2002) \
  ID(kIdHarvestCancel, 2003) \
  ID(kIdHarvestPicture, 2004) \
  \
  /* "About Vemtrix", its statistics lines one per line of \
     AboutStatisticsLines (the last, the running time, is rewritten every \
     second), and its timers. */ \
  ID(kIdAboutProduct, 3001) \
  ID(kIdAboutDescription, 3002) \
  ID(kIdAboutCredits, 3003) \
  ID(kIdAboutContact, 3004) \
  ID(kIdAboutWeb, 3005) \
  ID(kIdAboutHomepage, 3006) \
  ID(kIdAboutDisclaimer, 3007) \
  ID(kIdAboutOk, 3009) \
  ID(kIdAboutVisit, 3010) \
  ID(kIdAboutRadar, 3011) \
  ID(kIdAboutPicture, 3019) \
  BLOCK(kIdAboutStatistics, 3012, kAboutStatisticsLines) \
  NUMBER(kTimerAboutSecond, unsigned, 3017) \
  NUMBER(kTimerAboutRadar, unsigned, 3018) \
  \
  /* "Search inside search results" (the quick filter). */ \
  ID(kIdQuickMatches, 5001) \
  ID(kIdQuickCsv, 5002) \
  ID(kIdQuickHtml, 5003) \
  ID(kIdQuickClose, 5004) \
  ID(kIdQuickFilterBox, 5005) \
  ID(kIdQuickMatchCount, 5006) \
  ID(kIdQuickFilterLabel, 5007) \
  ID(kIdQuickResultsLabel, 5008) \
  ID(kIdQuickPriceFromLabel, 5009) \
  ID(kIdQuickPriceFrom, 5010) \
  ID(kIdQuickPriceToLabel, 5011) \
  ID(kIdQuickPriceTo, 5012) \
  NUMBER(kTimerQuickRefill, unsigned, 5100) \
  \
  /* "New Search". */ \
  ID(kIdNewPrompt, 7001) \
  ID(kIdNewName, 7002) \
  ID(kIdNewButton, 7003) \
  ID(kIdNewCancel, 7004) \
  \
  /* "Alerts", from "Vemtrix Settings". */ \
  ID(kIdAlertUrlLabel, 7401) \
  ID(kIdAlertUrl, 7402) \
  ID(kIdAlertKindLabel, 7403) \
  ID(kIdAlertKind, 7404) \
  ID(kIdAlertChatLabel, 7405) \
  ID(kIdAlertChat, 7406) \
  ID(kIdAlertFirstRun, 7407) \
  ID(kIdAlertTest, 7408) \
  ID(kIdAlertTestResult, 7409) \
  ID(kIdAlertOk, 7410) \
  ID(kIdAlertCancel, 7411) \
  ID(kIdMailToLabel, 7412) \
  ID(kIdMailTo, 7413) \
  ID(kIdSmtpServerLabel, 7414) \
  ID(kIdSmtpServer, 7415) \
  ID(kIdSmtpSecurity, 7416) \
  ID(kIdSmtpUserLabel, 7417) \
  ID(kIdSmtpUser, 7418) \
  ID(kIdSmtpPasswordLabel, 7419) \
  ID(kIdSmtpPassword, 7420) \
  ID(kIdMailTest, 7421) \
  ID(kIdMailTestResult, 7422) \
  \
  /* Commands without a control of their own: the items of the Load button's \
     menu of recent searches (BuildRecentMenu numbers them after the menu's \
     title, kRecentMenuTitle) and keyboard shortcuts. */ \
  BLOCK(kCmdRecentSearches, kRecentMenuTitle + 1, kMaxRecentSearches) \
  NUMBER(kCmdShowDiagnostics, int, 7100) \
  NUMBER(kCmdClose, int, 7101) \
  \
  /* The main window's timer that repeats a watched search, and the \
     notification-area icon that announces new ads. */ \
  NUMBER(kTimerRepeat, unsigned, 7200) \
  NUMBER(kTrayIconId, unsigned, 7300)

#define VEMTRIX_NO_ID(...)

enum ControlId : int {
#define VEMTRIX_ENUM_ID(name, value) name = value,
  VEMTRIX_CONTROL_IDS(VEMTRIX_ENUM_ID, VEMTRIX_NO_ID, VEMTRIX_NO_ID, VEMTRIX_NO_ID)
#undef VEMTRIX_ENUM_ID
};

#define VEMTRIX_BLOCK_ID(name, first, count) inline constexpr IdRange name{first, count};
#define VEMTRIX_SITE_IDS(name, slot, ...) \
  inline constexpr std::array<int, kSiteCount> name = SiteControlIds(kIdLaterSites.first, slot, {__VA_ARGS__});
#define VEMTRIX_NUMBER_ID(name, type, value) inline constexpr type name = value;
VEMTRIX_CONTROL_IDS(VEMTRIX_NO_ID, VEMTRIX_BLOCK_ID, VEMTRIX_SITE_IDS, VEMTRIX_NUMBER_ID)
#undef VEMTRIX_BLOCK_ID
#undef VEMTRIX_SITE_IDS
#undef VEMTRIX_NUMBER_ID

inline constexpr int kIdAboutRunning = kIdAboutStatistics.Last();

// The controls of the first four sites by name.
inline constexpr int kIdSearchCraigslist = kSearchCheckIds[0];
inline constexpr int kIdSearchKijiji = kSearchCheckIds[1];
inline constexpr int kIdSearchBackpage = kSearchCheckIds[2];
inline constexpr int kIdSearchDaype = kSearchCheckIds[3];
inline constexpr int kIdCraigslistToday = kLayoutCheckIds[0];
inline constexpr int kIdKijijiToday = kLayoutCheckIds[1];

// Every id above once, single or block, and the recent-search menu's title
// (whose number core/recent_searches.h gives).
inline constexpr IdRange kEveryId[] = {
#define VEMTRIX_EVERY_ID(name, ...) name,
#define VEMTRIX_EVERY_SITE(name, slot, ...) __VA_ARGS__,
#define VEMTRIX_EVERY_NUMBER(name, type, value) static_cast<int>(name),
    VEMTRIX_CONTROL_IDS(VEMTRIX_EVERY_ID, VEMTRIX_EVERY_ID, VEMTRIX_EVERY_SITE, VEMTRIX_EVERY_NUMBER)
#undef VEMTRIX_EVERY_ID
#undef VEMTRIX_EVERY_SITE
#undef VEMTRIX_EVERY_NUMBER
    kRecentMenuTitle,
};

#undef VEMTRIX_NO_ID

}  // namespace vemtrix
