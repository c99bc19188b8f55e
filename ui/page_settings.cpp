// The "Vemtrix Settings" page: a check box per option, the number and text
// fields, and Apply/Cancel. Edits count only when the user made them; leaving
// the page with unapplied edits puts the stored settings back.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <iterator>

#include "catalogs/catalog_files.h"
#include "commands/catalog_download.h"
#include "commands/command_checks.h"
#include "core/settings.h"
#include "core/site_interface.h"
#include "harvest/sites.h"
#include "platform/platform.h"
#include "ui/logic/window_text.h"
#include "ui/main_window.h"
#include "ui/window_state.h"
#include "ui/window_thread.h"

namespace vemtrix::ui {
namespace {

// Where the number and text fields start, in dialog units.
constexpr short kFieldsTop = 85;

bool IsSettingsCheck(int id) {
  const std::vector<SettingsCheck>& checks = SettingsChecks();
  return std::any_of(checks.begin(), checks.end(), [id](const SettingsCheck& c) { return c.id == id; });
}

// Writes a number box's clamped value back when it differs from what was typed.
std::int32_t ShowClamped(int id, std::int32_t value) {
  if (std::to_string(value) != ControlText(id)) SetControlText(id, std::to_string(value));
  return value;
}

// The width of the first layout boxes, side by side: their captions under
// the dialog font; a later one takes the widest.
constexpr short kLayoutCheckWidths[] = {150, 143};

// Whether a check box's setting is on, and setting it.
bool CheckedInSettings(const Settings& settings, const SettingsCheck& check) {
  if (check.site != SiteId::None) return SiteSearched(settings, check.site);
  return settings.*check.setting != check.off;
}

void StoreCheck(Settings& settings, const SettingsCheck& check, bool checked) {
  if (check.site != SiteId::None) SetSiteSearched(settings, check.site, checked);
  else settings.*check.setting = checked ? check.on : check.off;
}

// The site a "Search ..." check box switches, SiteId::None for other boxes.
SiteId SiteOfSearchCheck(int id) {
  for (int n = 0; n < kSiteCount; ++n) {
    if (kSearchCheckIds[static_cast<std::size_t>(n)] == id) return AllSites()[n]->id;
  }
  return SiteId::None;
}

// The site whose layout a check box chooses, SiteId::None for other boxes.
SiteId SiteOfLayoutCheck(int id) {
  for (int n = 0; n < kSiteCount; ++n) {
    const SiteInfo& site = *AllSites()[n];
    if (site.search->layoutSetting != nullptr && kLayoutCheckIds[static_cast<std::size_t>(n)] == id) return site.id;
  }
  return SiteId::None;
}

// A gone site's box says so and takes no clicks.
void ShowGoneSites() {
  for (const SettingsCheck& check : SettingsChecks()) {
    const SiteId site = SiteOfSearchCheck(check.id);
    if (site == SiteId::None) continue;
    const bool gone = SiteIsGone(AppSettings(), site);
    const std::string caption = gone ? check.caption + " (no longer answers)" : check.caption;
    if (ControlText(check.id) != caption) SetControlText(check.id, caption);
    if (gone) EnableControl(check.id, false);
  }
}

void ShowStoredSettings() {
  SettingsLoading = true;
  const Settings& settings = AppSettings();
  for (const SettingsCheck& check : SettingsChecks()) SetCheck(check.id, CheckedInSettings(settings, check));
  ShowGoneSites();
  SetControlText(kIdMaxResults, std::to_string(settings.MaxResults));
  SetControlText(kIdMaxThreads, std::to_string(settings.MaxThreads));
  SetControlText(kIdMaxThreads2, std::to_string(settings.MaxThreads2));
  SetControlText(kIdUserAgent, settings.UserAgent);
  SetControlText(kIdRepeatMinutes, std::to_string(settings.RepeatMinutes));
  SettingsLoading = false;
}

// The boxes a download can change: the sites searched, their layouts, the
// user agent. Other edits not yet applied stay as typed.
void ShowSiteSettings() {
  SettingsLoading = true;
  const Settings& settings = AppSettings();
  for (const SettingsCheck& check : SettingsChecks()) {
    if (SiteOfSearchCheck(check.id) != SiteId::None || SiteOfLayoutCheck(check.id) != SiteId::None) {
      SetCheck(check.id, CheckedInSettings(settings, check));
      if (SiteOfSearchCheck(check.id) != SiteId::None) EnableControl(check.id, !IsGoneSiteCheck(check.id));
    }
  }
  ShowGoneSites();
  SetControlText(kIdUserAgent, settings.UserAgent);
  SettingsLoading = false;
}

CatalogDownloadDialog catalogDownloadDialog = nullptr;

}  // namespace

void SetCatalogDownloadDialog(CatalogDownloadDialog dialog) { catalogDownloadDialog = dialog; }

void DownloadCatalogsCommand() {
  if (Refused(CheckDownloadCatalogs()) || catalogDownloadDialog == nullptr) return;
  // The walk a first run left writes the catalog files: it waits meanwhile,
  // and goes on after a download that replaced nothing.
  StopCatalogWalk();
  // Cancel, or a download that failed: nothing changes.
  if (!catalogDownloadDialog(Main().window)) {
    StartCatalogWalk();
    return;
  }
  MarksFromTrees(false);
  std::string problem;
  const bool replaced = ReplaceCatalogsWithDownload(AppSettings(), problem);
  RefillTrees();
  if (replaced) {
    SaveWindowSettings();
    ShowSiteSettings();
  }
  if (!problem.empty()) ErrorBox(problem, false);
  StartCatalogWalk();  // nothing to do once the download replaced the walk's catalogs
}

bool IsGoneSiteCheck(int id) {
  const SiteId site = SiteOfSearchCheck(id);
  return site != SiteId::None && SiteIsGone(AppSettings(), site);
}

const std::vector<SettingsCheck>& SettingsChecks() {
  static const std::vector<SettingsCheck> checks = [] {
    // A "Search ..." box per site, one under the other.
    std::vector<SettingsCheck> sites;
    for (int n = 0; n < kSiteCount; ++n) {
      const SiteInfo& site = *AllSites()[n];
      SettingsCheck box{kSearchCheckIds[static_cast<std::size_t>(n)], "Search " + std::string(site.webName), nullptr,
                        static_cast<short>(5 + 10 * n), 255, true};
      box.site = site.id;
      sites.push_back(box);
    }
    // The layout each site is read in: today's site, or the site of 2009.
    // Side by side, clear of the repeat minutes box below on the right.
    std::vector<SettingsCheck> layouts;
    for (int n = 0; n < kSiteCount; ++n) {
      const SiteInfo& site = *AllSites()[n];
      const std::size_t k = layouts.size();
      if (site.search->layoutSetting == nullptr) continue;
      const short width = k < std::size(kLayoutCheckWidths) ? kLayoutCheckWidths[k] : kLayoutCheckWidths[0];
      layouts.push_back({kLayoutCheckIds[static_cast<std::size_t>(n)],
                         "Read " + std::string(site.name) + " as it is today (2026)", site.search->layoutSetting, 75,
                         width, true, static_cast<short>(2 + 158 * k), kLayout2009, kLayout2026});
    }
    std::vector<SettingsCheck> checks = sites;
    std::vector<SettingsCheck> others{
        {kIdAutoDeepScan, "Automatically do a deep scan", &Settings::AutoDeepScan, 45, 255, true},
        {kIdCheckForUpdates, "Check quillfen server for updates", &Settings::CheckForUpdates, 55, 255, false},
        {kIdDiscardSearches, "Automatically discard old results after two months", &Settings::DiscardSearches, 65,
         255, false},
        {kIdSearchTitles, "Only search in the titles of ads", &Settings::SearchTitles, 150, 255, false},
        {kIdHasPictures, "Only include ads with images in the search results", &Settings::HasPictures, 160, 255,
         false},
        {kIdAutoSync, "Attempt to automatically synchronize sites being searched", &Settings::AutoSync, 170, 255,
         false},
        {kIdRssDescription, "Attempt to harvest full text from RSS feeds", &Settings::RSSdescription, 180, 255, true},
        {kIdOverrideRss, "Re-download RSS pre-loaded descriptions when deep scanning", &Settings::OverrideRSS, 190,
         255, true},
        {kIdIncludeSiteInCsv, "Include site in CSV output", &Settings::IncludeSiteInCSV, 200, 150, false},
        {kIdIncludeStateInCsv, "Include state code in CSV output", &Settings::IncludeStateInCSV, 210, 150, false},
        {kIdAllowMultipleInstances, "Allow multiple instances of the software to run at once",
         &Settings::AllowMultipleInstances, 220, 255, false},
        {kIdConfirmSpawn, "Confirm before viewing ad in web browser", &Settings::ConfirmSpawn, 230, 255, false},
        {kIdAudioPrompts, "Use audio prompts when searches finish or fail", &Settings::AudioPrompts, 240, 255, false},
        // Wide enough for the caption under the dialog font.
        {kIdDaypeRss,
         "Search " + std::string(Site(SiteId::Daype).webName) +
             " sitewise using their RSS feed (better search, but can't specify sections)",
         &Settings::DaypeRSS, 250, 340, true},
        // Watching a search, right of the number fields.
        {kIdRepeatSearch, "Repeat the search every", &Settings::RepeatSearch, 85, 102, false, 200},
        {kIdNotifyNewAds, "Announce new ads when out of sight", &Settings::NotifyNewAds, 100, 150, false, 200},
        {kIdCountRepostsAsNew, "Count reposted ads as new", &Settings::CountRepostsAsNew, 114, 110, false, 200},
        // Beside the other CSV check boxes.
        {kIdIncludePriceInCsv, "Include price in CSV output", &Settings::IncludePriceInCSV, 200, 150, false, 160},
        {kIdCsvForSpreadsheets, "Write CSV for spreadsheets (standard quoting)", &Settings::CsvForSpreadsheets, 210,
         190, false, 160},
    };
    // In the order the page has always listed them: the layouts below the
    // discard box.
    const auto discard = std::find_if(others.begin(), others.end(),
                                      [](const SettingsCheck& c) { return c.id == kIdDiscardSearches; });
    others.insert(discard + 1, layouts.begin(), layouts.end());
    checks.insert(checks.end(), others.begin(), others.end());
    return checks;
  }();
  return checks;
}

std::vector<ControlSpec> SettingsPageTable() {
  const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
  // Top to bottom, which is also the keyboard's order: the check boxes above
  // the fields, the fields, the check boxes below them, the buttons.
  std::vector<ControlSpec> table;
  auto addChecks = [&](bool above) {
    for (const SettingsCheck& c : SettingsChecks())
      if ((c.y < kFieldsTop) == above) table.push_back({c.id, "BUTTON", c.caption, check, c.x, c.y, c.width, 10});
  };
  addChecks(true);
  std::vector<ControlSpec> fields = {
      {kIdMaxResultsLabel, "STATIC", "Maximum number of search results:", SS_RIGHT, 2, 87, 135, 10},
      {kIdMaxResults, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 140, 85, 50, 12},
      {kIdMaxThreadsLabel, "STATIC", "Maximum # of search threads:", SS_RIGHT, 2, 102, 135, 10},
      {kIdMaxThreads, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 140, 100, 50, 12},
      {kIdMaxThreads2Label, "STATIC", "Maximum # of deep scan threads:", SS_RIGHT, 2, 117, 135, 10},
      {kIdMaxThreads2, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 140, 115, 50, 12},
      {kIdUserAgentLabel, "STATIC", "Fake browser user agent:", SS_RIGHT, 2, 132, 135, 10},
      {kIdUserAgent, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 140, 130, 200, 12},
      {kIdRepeatMinutes, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 304, 84, 30, 12},
      {kIdRepeatMinutesLabel, "STATIC", "minutes", SS_LEFT, 337, 86, 35, 10},
      // Where a watched search's news is sent: a dialog of its own.
      // Right of "Count reposted ads as new", its right edge under "minutes".
      {kIdAlerts, "BUTTON", "Alerts...", BS_PUSHBUTTON | WS_TABSTOP, 314, 112, 58, 14},
  };
  table.insert(table.end(), fields.begin(), fields.end());
  addChecks(false);
  // The resize layout places the buttons.
  std::vector<ControlSpec> buttons = {
      {kIdSettingsCancel, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdApply, "BUTTON", "Apply", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdDownloadCatalogs, "BUTTON", "Download Sections and Cities...", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
      {kIdAbout, "BUTTON", "About...", BS_PUSHBUTTON | WS_TABSTOP, 0, 0, 0, 0},
  };
  table.insert(table.end(), buttons.begin(), buttons.end());
  return table;
}

void ShowSettingsInControls() { ShowStoredSettings(); }

void SettingsControlChanged(int id, int code) {
  if (SettingsLoading) return;
  bool box = (id == kIdMaxResults || id == kIdMaxThreads || id == kIdMaxThreads2 || id == kIdUserAgent ||
              id == kIdRepeatMinutes) &&
             code == EN_CHANGE;
  bool click = IsSettingsCheck(id) && code == BN_CLICKED;
  if (box || click) SettingsEdited = true;
  // A layout the catalogs in use do not fit: offer to download them anew
  // (with the choice applied, so the download and the searches after it
  // read the site as chosen).
  if (const SiteId site = click ? SiteOfLayoutCheck(id) : SiteId::None; site != SiteId::None) {
    const std::string question = LayoutSwitchQuestion(site, IsChecked(id) ? kLayout2026 : kLayout2009);
    if (!question.empty()) {
      PostTask(Main().window, [question] {
        if (AskUser("Vemtrix Settings", question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        ApplySettingsCommand();
        DownloadCatalogsCommand();
      });
    }
  }
}

void ApplySettingsCommand() {
  Settings& settings = AppSettings();
  SettingsEdited = false;
  for (const SettingsCheck& check : SettingsChecks()) StoreCheck(settings, check, IsChecked(check.id));
  // With no site searched, the first is.
  if (std::none_of(AllSites(), AllSites() + kSiteCount,
                   [&](const SiteInfo* site) { return SiteSearched(settings, site->id); })) {
    SetSiteSearched(settings, AllSites()[0]->id, true);
    SettingsLoading = true;
    SetCheck(kSearchCheckIds[0], true);
    SettingsLoading = false;
  }
  settings.CurrentSearchName = ControlText(kIdName);
  SettingsLoading = true;
  settings.MaxResults = ShowClamped(kIdMaxResults, MaxResultsFromBox(ControlText(kIdMaxResults), settings.MaxResults));
  settings.MaxThreads = ShowClamped(kIdMaxThreads, ThreadCountFromBox(ControlText(kIdMaxThreads), settings.MaxThreads));
  settings.MaxThreads2 =
      ShowClamped(kIdMaxThreads2, ThreadCountFromBox(ControlText(kIdMaxThreads2), settings.MaxThreads2));
  settings.RepeatMinutes =
      ShowClamped(kIdRepeatMinutes, RepeatMinutesFromBox(ControlText(kIdRepeatMinutes), settings.RepeatMinutes));
  // A control character would reach every request's head: such a text is
  // refused, and the box shows the one kept.
  const std::string agent = ControlText(kIdUserAgent);
  if (IsSettingText(agent)) settings.UserAgent = agent;
  else SetControlText(kIdUserAgent, settings.UserAgent);
  SettingsLoading = false;
  SaveWindowSettings();
  ApplySiteVisibility();  // shows or hides the trees and lays the window out again
}

void CancelSettingsCommand() {
  SettingsEdited = false;
  ShowStoredSettings();
}

void LeavingSettingsPage() {
  if (!SettingsEdited) return;
  SettingsEdited = false;
  ShowStoredSettings();
  // Told once the page switch under way has finished.
  PostTask(Main().window, [] {
    AskUser("Vemtrix Settings",
            "Changes to the settings have been canceled (if you wanted to keep them, you should have clicked the "
            "'apply' button to save).",
            MB_OK | MB_ICONINFORMATION);
  });
}

}  // namespace vemtrix::ui
