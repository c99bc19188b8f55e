// Every control id of the main window, its five pages and the program's
// dialogs, and the commands and timers that have no control of their own.
// The one place these numbers are written: page tables, layouts, the help
// table, the handlers and the tests all use the names. A block of controls
// repeated per slot (a worker row's box, label, icon and light, the About
// box's statistics lines, the recent-search commands) is an IdRange sized by
// the count it repeats for, and kEveryId lists every id and block once, so
// that a test can find any two that collide. Portable, so the window's logic
// and its native tests can include it.
#pragma once

#include <array>

#include "core/recent_searches.h"
#include "core/settings.h"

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

enum ControlId : int {
  // The window itself: the search-name row, the help icon, the tabs, the status bar.
  kIdTab = 1001,
  kIdNameLabel = 1003,
  kIdName = 1004,
  kIdLoad = 1005,
  kIdSave = 1006,
  kIdHelpIcon = 1279,
  kIdStatusBar = 1280,
  kIdNew = 1281,

  // "Search Results".
  kIdList = 1008,
  kIdClear = 1010,
  kIdOutputCsv = 1011,
  kIdViewHtml = 1012,
  kIdGo = 1013,
  kIdDeepScan = 1014,
  kIdFilter = 1262,

  // "Search Settings" (the trees are in kCityTreeIds and kSectionTreeIds).
  kIdCitySelectAll = 1017,
  kIdCityClearAll = 1018,
  kIdSectionSelectAll = 1021,
  kIdSectionClearAll = 1022,
  kIdTermsLabel = 1023,
  kIdTerms = 1024,
  kIdGo2 = 1112,
  kIdCityTreeName = 1276,
  kIdSectionTreeName = 1277,

  // "Vemtrix Settings": check boxes, number and text fields, buttons.
  kIdSearchCraigslist = 1025,
  kIdSearchKijiji = 1026,
  kIdAutoDeepScan = 1027,
  kIdCheckForUpdates = 1028,
  kIdApply = 1029,
  kIdSettingsCancel = 1030,
  kIdAbout = 1031,
  kIdDiscardSearches = 1032,
  kIdMaxResultsLabel = 1033,
  kIdMaxResults = 1034,
  kIdMaxThreadsLabel = 1035,
  kIdMaxThreads = 1036,
  kIdMaxThreads2Label = 1037,
  kIdMaxThreads2 = 1038,
  kIdUserAgentLabel = 1039,
  kIdUserAgent = 1040,
  kIdSearchTitles = 1100,
  kIdHasPictures = 1101,
  kIdAutoSync = 1102,
  kIdRssDescription = 1263,
  kIdOverrideRss = 1264,
  kIdIncludeSiteInCsv = 1265,
  kIdIncludeStateInCsv = 1266,
  kIdAllowMultipleInstances = 1267,
  kIdConfirmSpawn = 1268,
  kIdSearchBackpage = 1269,
  kIdSearchDaype = 1270,
  kIdAudioPrompts = 1275,
  kIdDaypeRss = 1278,
  // Settings the page gained since, numbered clear of the worker blocks.
  kIdRepeatSearch = 1400,
  kIdRepeatMinutes = 1401,
  kIdRepeatMinutesLabel = 1402,
  kIdNotifyNewAds = 1403,
  kIdIncludePriceInCsv = 1404,
  kIdCsvForSpreadsheets = 1405,
  kIdCraigslistToday = 1406,
  kIdKijijiToday = 1407,
  kIdDownloadCatalogs = 1408,
  kIdAlerts = 1409,

  // "Diagnostics": the counters, the block switches and Abort (the worker
  // rows are the ranges below).
  kIdResultCountLabel = 1113,
  kIdResultCount = 1114,
  kIdNewCountLabel = 1115,
  kIdNewCount = 1116,
  kIdBytesLabel = 1117,
  kIdBytes = 1118,
  kIdViewSearchStatus = 1260,
  kIdViewScanStatus = 1261,
  kIdAbort = 1282,

  // "HTML Template".
  kIdTemplateSave = 1105,
  kIdTemplateCancel = 1106,
  kIdTemplateReset = 1107,
  kIdHeaderBox = 1108,
  kIdItemBox = 1109,
  kIdItemLabel = 1110,
  kIdHeaderLabel = 1111,

  // "Download Sections and Cities" (the first run's catalog download).
  kIdHarvestLog = 2001,
  kIdBeginDownload = 2002,
  kIdHarvestCancel = 2003,
  kIdHarvestPicture = 2004,

  // "About Vemtrix" (the statistics lines are the range below).
  kIdAboutProduct = 3001,
  kIdAboutDescription = 3002,
  kIdAboutCredits = 3003,
  kIdAboutContact = 3004,
  kIdAboutWeb = 3005,
  kIdAboutHomepage = 3006,
  kIdAboutDisclaimer = 3007,
  kIdAboutOk = 3009,
  kIdAboutVisit = 3010,
  kIdAboutRadar = 3011,
  kIdAboutPicture = 3019,

  // "Search inside search results" (the quick filter).
  kIdQuickMatches = 5001,
  kIdQuickCsv = 5002,
  kIdQuickHtml = 5003,
  kIdQuickClose = 5004,
  kIdQuickFilterBox = 5005,
  kIdQuickMatchCount = 5006,
  kIdQuickFilterLabel = 5007,
  kIdQuickResultsLabel = 5008,
  kIdQuickPriceFromLabel = 5009,
  kIdQuickPriceFrom = 5010,
  kIdQuickPriceToLabel = 5011,
  kIdQuickPriceTo = 5012,

  // "New Search".
  kIdNewPrompt = 7001,
  kIdNewName = 7002,
  kIdNewButton = 7003,
  kIdNewCancel = 7004,

  // "Alerts", from "Vemtrix Settings".
  kIdAlertUrlLabel = 7401,
  kIdAlertUrl = 7402,
  kIdAlertKindLabel = 7403,
  kIdAlertKind = 7404,
  kIdAlertChatLabel = 7405,
  kIdAlertChat = 7406,
  kIdAlertFirstRun = 7407,
  kIdAlertTest = 7408,
  kIdAlertTestResult = 7409,
  kIdAlertOk = 7410,
  kIdAlertCancel = 7411,
  kIdMailToLabel = 7412,
  kIdMailTo = 7413,
  kIdSmtpServerLabel = 7414,
  kIdSmtpServer = 7415,
  kIdSmtpSecurity = 7416,
  kIdSmtpUserLabel = 7417,
  kIdSmtpUser = 7418,
  kIdSmtpPasswordLabel = 7419,
  kIdSmtpPassword = 7420,
  kIdMailTest = 7421,
  kIdMailTestResult = 7422,
};

// The worker rows of "Diagnostics", one block per kind of control and
// kind of run; slot i (0 .. kMaxWorkerSlots - 1) is worker i + 1.
inline constexpr IdRange kIdSearchWorkerBoxes{1120, kMaxWorkerSlots};
inline constexpr IdRange kIdScanWorkerBoxes{1140, kMaxWorkerSlots};
inline constexpr IdRange kIdSearchWorkerLabels{1160, kMaxWorkerSlots};
inline constexpr IdRange kIdScanWorkerLabels{1290, kMaxWorkerSlots};
inline constexpr IdRange kIdSearchWorkerIcons{1180, kMaxWorkerSlots};
inline constexpr IdRange kIdScanWorkerIcons{1200, kMaxWorkerSlots};
inline constexpr IdRange kIdSearchWorkerLights{1220, kMaxWorkerSlots};
inline constexpr IdRange kIdScanWorkerLights{1240, kMaxWorkerSlots};

// "About Vemtrix"'s statistics lines, one per line of AboutStatisticsLines;
// the last, the running time, is rewritten every second.
inline constexpr IdRange kIdAboutStatistics{3012, kAboutStatisticsLines};
inline constexpr int kIdAboutRunning = kIdAboutStatistics.Last();

// The city trees of Craigslist, Kijiji, Backpage, Daype, then their section trees.
inline constexpr std::array<int, 4> kCityTreeIds = {1016, 1103, 1071, 1073};
inline constexpr std::array<int, 4> kSectionTreeIds = {1020, 1104, 1072, 1074};

// Commands without a control of their own: keyboard shortcuts and the items
// of the Load button's menu of recent searches (BuildRecentMenu numbers them
// after the menu's title, kRecentMenuTitle).
inline constexpr IdRange kCmdRecentSearches{kRecentMenuTitle + 1, kMaxRecentSearches};
inline constexpr int kCmdShowDiagnostics = 7100;
inline constexpr int kCmdClose = 7101;

// Timers of the dialogs.
inline constexpr unsigned kTimerAboutSecond = 3017;
inline constexpr unsigned kTimerAboutRadar = 3018;
inline constexpr unsigned kTimerQuickRefill = 5100;
// The main window's timer that repeats a watched search.
inline constexpr unsigned kTimerRepeat = 7200;

// The notification-area icon that announces new ads.
inline constexpr unsigned kTrayIconId = 7300;

// Every id above once, single or block (timers and the icon too, though
// they do not share the controls' numbers, so no number means two things).
inline constexpr IdRange kEveryId[] = {
    kIdTab, kIdNameLabel, kIdName, kIdLoad, kIdSave, kIdHelpIcon, kIdStatusBar, kIdNew,
    kIdList, kIdClear, kIdOutputCsv, kIdViewHtml, kIdGo, kIdDeepScan, kIdFilter,
    kIdCitySelectAll, kIdCityClearAll, kIdSectionSelectAll, kIdSectionClearAll, kIdTermsLabel, kIdTerms, kIdGo2,
    kIdCityTreeName, kIdSectionTreeName,
    kCityTreeIds[0], kCityTreeIds[1], kCityTreeIds[2], kCityTreeIds[3],
    kSectionTreeIds[0], kSectionTreeIds[1], kSectionTreeIds[2], kSectionTreeIds[3],
    kIdSearchCraigslist, kIdSearchKijiji, kIdAutoDeepScan, kIdCheckForUpdates, kIdApply, kIdSettingsCancel, kIdAbout,
    kIdDiscardSearches, kIdMaxResultsLabel, kIdMaxResults, kIdMaxThreadsLabel, kIdMaxThreads, kIdMaxThreads2Label,
    kIdMaxThreads2, kIdUserAgentLabel, kIdUserAgent, kIdSearchTitles, kIdHasPictures, kIdAutoSync, kIdRssDescription,
    kIdOverrideRss, kIdIncludeSiteInCsv, kIdIncludeStateInCsv, kIdAllowMultipleInstances, kIdConfirmSpawn,
    kIdSearchBackpage, kIdSearchDaype, kIdAudioPrompts, kIdDaypeRss, kIdRepeatSearch, kIdRepeatMinutes,
    kIdRepeatMinutesLabel, kIdNotifyNewAds, kIdIncludePriceInCsv, kIdCsvForSpreadsheets, kIdCraigslistToday,
    kIdKijijiToday, kIdDownloadCatalogs,
    kIdResultCountLabel, kIdResultCount, kIdNewCountLabel, kIdNewCount, kIdBytesLabel, kIdBytes,
    kIdSearchWorkerBoxes, kIdScanWorkerBoxes, kIdSearchWorkerLabels, kIdScanWorkerLabels, kIdSearchWorkerIcons,
    kIdScanWorkerIcons, kIdSearchWorkerLights, kIdScanWorkerLights, kIdViewSearchStatus, kIdViewScanStatus, kIdAbort,
    kIdTemplateSave, kIdTemplateCancel, kIdTemplateReset, kIdHeaderBox, kIdItemBox, kIdItemLabel, kIdHeaderLabel,
    kIdHarvestLog, kIdBeginDownload, kIdHarvestCancel, kIdHarvestPicture,
    kIdAboutProduct, kIdAboutDescription, kIdAboutCredits, kIdAboutContact, kIdAboutWeb, kIdAboutHomepage,
    kIdAboutDisclaimer, kIdAboutOk, kIdAboutVisit, kIdAboutRadar, kIdAboutStatistics, kIdAboutPicture,
    kIdQuickMatches, kIdQuickCsv, kIdQuickHtml, kIdQuickClose, kIdQuickFilterBox, kIdQuickMatchCount,
    kIdQuickFilterLabel, kIdQuickResultsLabel, kIdQuickPriceFromLabel, kIdQuickPriceFrom, kIdQuickPriceToLabel,
    kIdQuickPriceTo,
    kIdNewPrompt, kIdNewName, kIdNewButton, kIdNewCancel,
    kIdAlerts, kIdAlertUrlLabel, kIdAlertUrl, kIdAlertKindLabel, kIdAlertKind, kIdAlertChatLabel, kIdAlertChat,
    kIdAlertFirstRun, kIdAlertTest, kIdAlertTestResult, kIdAlertOk, kIdAlertCancel, kIdMailToLabel, kIdMailTo,
    kIdSmtpServerLabel, kIdSmtpServer, kIdSmtpSecurity, kIdSmtpUserLabel, kIdSmtpUser, kIdSmtpPasswordLabel,
    kIdSmtpPassword, kIdMailTest, kIdMailTestResult,
    kRecentMenuTitle, kCmdRecentSearches, kCmdShowDiagnostics, kCmdClose,
    static_cast<int>(kTimerAboutSecond), static_cast<int>(kTimerAboutRadar), static_cast<int>(kTimerQuickRefill),
    static_cast<int>(kTimerRepeat), static_cast<int>(kTrayIconId),
};

}  // namespace vemtrix
