// What the main window's files share: its handles, its pages, the list's
// display order, and the helpers every page uses. Window thread only.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_checks.h"
#include "commands/repeat_schedule.h"
#include "core/settings.h"
#include "core/site_id.h"
#include "ui/control_table.h"
#include "ui/logic/control_ids.h"
#include "ui/logic/result_order.h"
#include "ui/logic/window_text.h"

namespace vemtrix::ui {

enum Page : int { kPageResults = 0, kPageSearch = 1, kPageSettings = 2, kPageStatus = 3, kPageTemplate = 4 };
inline constexpr int kPageCount = 5;

struct MainWindowState {
  HWND window = nullptr;
  HWND tab = nullptr;
  HWND status = nullptr;
  HWND list = nullptr;
  std::array<HWND, kPageCount> pages{};
  HFONT boldFont = nullptr;
  HACCEL accelerators = nullptr;
  int currentPage = kPageResults;
  bool closing = false;
  bool closeRequested = false;  // the close command has begun (it may wait for workers)
  HWND focusBeforeDeactivate = nullptr;
  HWND hoveredCityTree = nullptr;
  HWND hoveredSectionTree = nullptr;
  bool compactStatus = true;     // the status page shows one worker block at a time
  bool statusShowsScan = false;  // which block compact mode shows
  ResultOrder order;             // the results list's rows, top first
  int progressPermille = 0;
  bool progressShown = false;
  std::string runStateText;      // the run-state part's text, which may widen it
  std::string requestText;       // the request part's text: a summary may widen it
  bool requestCut = false;       // that text is wider than its part
  std::string requestTip;        // the part's tooltip: the text whole when cut
  RunSummary watchedSummary;     // the last watched run's summary, as shown there
  bool watchedSaved = false;     // whether that run was saved
  std::string watchedNotSavedWhy;  // when it was not saved: why, in words
  bool placed = false;           // placed on the screen: laid out from then on
  bool searchRunning = false;    // from Go! until the run's end reaches the window
  bool deepScanRunning = false;  // as the deep scan last reported
  RepeatSchedule repeat;         // when a watched search runs next
  std::int32_t seenRows = 0;     // store rows the user has seen; later rows are drawn bold
  bool resultsInFront = false;   // the results page is shown in the active window
  std::uint64_t inFrontSinceMs = 0;  // when it came in front (GetTickCount64)
  bool trayIconShown = false;
  HFONT listBoldFont = nullptr;
  Balloon lastBalloon;           // what the notification last announced, as handed to the system
  ListSort sortShown;            // the column the list is sorted by, and which way
};

MainWindowState& Main();

// Window-level flags the engine threads never touch.
extern bool SettingsEdited;
extern bool SettingsLoading;

// The control with this id, on the window or any page; nullptr when none.
HWND Control(int id);
std::string ControlText(int id);
void SetControlText(int id, const std::string& text);
bool IsChecked(int id);
void SetCheck(int id, bool checked);
void EnableControl(int id, bool enabled);

// Selects a page as a click on its tab would.
void SelectPage(int page);

// Modal boxes of the window thread (owner: the main window).
int AskUser(const std::string& caption, const std::string& text, UINT flags);
void ErrorBox(const std::string& text, bool systemModal = true);
// A command's check said no: its "Error" box is shown (and the page it
// names); true when there was one.
bool Refused(const std::optional<CommandMessage>& refusal);
// A command's question: true when there is none or the user says Yes.
bool Agreed(const std::optional<CommandMessage>& question);

// The window's size in dialog units, as the layout and the settings see it.
SIZE WindowSizeDlu();
void LayoutWindow();
// The version shown in the title (666 when it could not be read).
int VersionCodeShown();

// ---- page tables and handlers (one file each)
std::vector<ControlSpec> ResultsPageTable();
std::vector<ControlSpec> SearchPageTable();
std::vector<ControlSpec> SettingsPageTable();
std::vector<ControlSpec> StatusPageTable();
std::vector<ControlSpec> TemplatePageTable();

// Results page
void InitResultsList();
// The columns' order and widths go to the settings (ResultColumns).
void RememberResultColumns();
void RebuildResultsList();
void ApplyAddedRows(const std::vector<std::int32_t>& rows);
void RefreshResultRow(std::int32_t row);
// Rows changed in place (a deep scan's date, price or text): the header's
// sort arrow goes when the list no longer stands in its order.
void DropSortArrowIfUnsorted(const std::vector<std::int32_t>& changedRows);
bool HandleResultsNotify(NMHDR* header, LRESULT* result);
std::vector<std::int32_t> SelectedStoreRows();
void OpenSelectedResult();
void GoCommand();
// Starts a run of the search as the window shows it, after Go!'s checks;
// false when they refused it (said in a box) or it did not start.
bool StartRunFromWindow();
void ClearCommand();
void RestoreAfterSearchRun();
void SetDeepScanButton(bool running);

// Search Settings page
void BuildTrees();
void DestroyTrees();
void ApplySiteVisibility();
void ShowMarksInTrees();
// After the catalogs were loaded anew: the trees' items built again from
// them, their marks shown, the sites' trees shown or hidden.
void RefillTrees();
void MarksFromTrees(bool enabledSitesOnly);
void CheckAllTrees(bool cities, bool checked);
void TreeChanged(int treeId);
bool IsTreeId(int id);
void EnableTrees(bool enabled);
void NameTreeUnderPointer(HWND tree);
bool HandleTreeNotify(NMHDR* header);

// Vemtrix Settings page
// A check box of the page: its id, caption, the setting it shows, its place
// (y and width in dialog units; x is the page's left column unless given)
// and whether a search run disables it.
struct SettingsCheck {
  int id;
  std::string caption;
  std::int32_t Settings::*setting;
  short y;
  short width;
  bool disabledDuringRun;
  short x = 2;
  // The setting's values when unchecked and checked.
  std::int32_t off = 0;
  std::int32_t on = 1;
  // A site's "Search ..." box: the site it switches (its setting is read
  // and written through the table of sites; setting is then null).
  SiteId site = SiteId::None;
};
const std::vector<SettingsCheck>& SettingsChecks();
// Whether id is the "Search ..." check box of a site that no longer answers
// (it stays disabled).
bool IsGoneSiteCheck(int id);
void ShowSettingsInControls();
void ApplySettingsCommand();
// "Download Sections and Cities...": the download dialog, then on success the
// new catalogs and site settings, the trees filled anew with their ticks.
void DownloadCatalogsCommand();
void CancelSettingsCommand();
void SettingsControlChanged(int id, int code);
void LeavingSettingsPage();

// Diagnostics page
void InitStatusPage();
void LayoutStatusPage(int width, int height);
void ShowWorkerBlock(bool scan);
void SetWorkerRow(bool scan, int slot, const std::string& text, int light, SiteId site);
void ShowCounters(std::int32_t newThisRun, std::int32_t total);
void ShowBytes(std::uint32_t bytes);

// HTML Template page
void ShowTemplateInControls();
void TemplateSaveCommand();
void TemplateCancelCommand();
void TemplateResetCommand();

// Watching a search: the repeat timer, each run's summary, the rows new
// since the user last looked, the notification of new ads.
// The window opened with its search (searchRead: read from its file): a
// watched search resumes, its first run at once.
void StartWatching(bool searchRead);
void StopWatching();
// The catalog walk a first run left (catalog_walk_window.cpp): started
// with the window when one is pending, stopped (and waited for) as it
// closes; rows it added during a search reach the trees when it ends.
void StartCatalogWalk();
void StopCatalogWalk();
void CatalogWalkSearchEnded();
void RunSummaryArrived(const RunSummary& summary);
// The watched search's save, written on its own thread, ended: a failure is
// told after the summary it belongs to, while that still stands.
void WatchedSaveOutcomeArrived();
// A deep scan ended: while the request part still shows a watched run's
// summary, it counts the ad texts that run's deep scan gave up since.
void DeepScanEndedWhileWatching();
// Shows the run-state part as the window's state (a search running, a deep
// scan running, a next run due) says; called whenever one of them changes.
void RefreshRunState();
void RepeatTimerTick();
void ShowFailedSearches();
// The results page came in front (true) or left it (false).
void ResultsPageInFront(bool inFront);
// The window is in front again: the notification icon goes.
void WindowInFront();
// The list was rebuilt (load, sort, delete, clear): no row is new any more.
void ForgetNewRows();
bool RowIsNew(std::int32_t storeRow);
void TrayIconClicked(LPARAM event);

// Status bar: the request line, the run state, the progress (owner-drawn).
inline constexpr int kStatusRequestPart = 0;
inline constexpr int kStatusRunStatePart = 1;
inline constexpr int kStatusProgressPart = 2;
void InitStatusBar();
void PlaceStatusParts();
void ShowStatusText(int part, const std::string& text);
void DrawProgressPart(const DRAWITEMSTRUCT* item);
// The progress part's drawing: the bar, its highlight strip and the percentage.
void DrawProgressInto(HDC dc, RECT part, int permille);
void SetProgress(int permille);

}  // namespace vemtrix::ui
