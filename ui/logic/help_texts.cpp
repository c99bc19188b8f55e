/*
 * Finds the context-help text for a main-window control id and places the help pop-up on screen.
 * HelpTextFor first searches a static table of inclusive id ranges, each mapped to a fixed text,
 * and returns the first range that holds the id. When no range matches, it asks each site in turn
 * through SiteHelpText, which builds a text from that site's data for the controls every site has.
 * PlaceHelpPopup is separate pure geometry: it moves a requested corner so the pop-up stays inside
 * a work area. Nothing here keeps state between calls, so calls may come in any order.
 */
#include "ui/logic/help_texts.h"

#include "catalogs/site_catalogs.h"
#include "core/site_interface.h"
#include "ui/logic/control_ids.h"

namespace vemtrix {

namespace {

// One row of the help table: the controls first..last share one text (a
// block of worker rows: its range's first and last id).
struct HelpEntry {
  // Lowest control id of the row, inclusive.
  int first;
  // Highest control id of the row, inclusive; it equals first when the row covers a single
  // control.
  int last;
  // Points at a string literal or a constant array with static storage, so rows that share a text,
  // such as both Go buttons, share one buffer.
  const char* text;
};

// Both "Go!" buttons (results page and search settings page).
constexpr const char kGoHelp[] =
    "Click this button to begin a new search, or if a search is already running, click it to abort "
    "the current search. Keyboard shortcut is Ctrl+G (or Ctrl+Enter).";

// The repeat check box and its minutes box.
constexpr const char kRepeatHelp[] =
    "Check this box to run the search again by itself, the given number of minutes after each search ends, "
    "until you press Abort or clear the box.";

// The texts are shown to the user as they stand, slips included.
const HelpEntry kHelpTable[] = {
    {kIdResultCountLabel, kIdResultCount,
     "This tells you how many search results are in your currently loaded list."},
    {kIdNewCountLabel, kIdNewCount,
     "This tells you how many new results have been retrieved in this session."},
    {kIdBytesLabel, kIdBytes,
     "This tells you how many bytes of data in search feeds and ads have been downloaded in this "
     "session."},
    {kIdSearchWorkerBoxes.first, kIdSearchWorkerBoxes.Last(),
     "This tells you the details (city, term, and section) of the search currently being performed."},
    {kIdScanWorkerBoxes.first, kIdScanWorkerBoxes.Last(),
     "This tells you the URL of the current ad being downloaded by the deep scan."},
    {kIdSearchWorkerIcons.first, kIdSearchWorkerIcons.Last(),
     "This is blank if nothing is happening, or shows either a Kijiji, Craigslist, Backpage, or Daype "
     "icon depending on which site is being searched."},
    {kIdScanWorkerIcons.first, kIdScanWorkerIcons.Last(),
     "This is blank if nothing is happening, or shows either a Kijiji, Craigslist, Backpage, or Daype "
     "icon depending on which site is being downloaded from."},
    {kIdSearchWorkerLights.first, kIdSearchWorkerLights.Last(),
     "These lights indicate the status of the current search: dark for inactive, green for "
     "downloading, or red if it's experiencing a problem."},
    {kIdScanWorkerLights.first, kIdScanWorkerLights.Last(),
     "These lights indicate the status of the current deep scan download: dark for inactive, green "
     "for downloading, or red if it's experiencing a problem."},
    {kIdViewSearchStatus, kIdViewSearchStatus,
     "This button hides the deep scan details and views information about the current searches."},
    {kIdViewScanStatus, kIdViewScanStatus,
     "This button hides the search details and views information about the current deep scan ad "
     "downloads."},
    {kIdTemplateSave, kIdTemplateSave,
     "Click this to save your current HTML template. It will not be used for output until you save it."},
    {kIdTemplateCancel, kIdTemplateCancel,
     "Click this to abort any chages you've made to your HTML template and revert to the most "
     "recently saved version."},
    {kIdTemplateReset, kIdTemplateReset,
     "Click this to discard your HTML template and replace it with the software's default template."},
    {kIdHelpIcon, kIdHelpIcon,
     "Clicking this gets you context sensitive help, as you may have already figured out -- click it, "
     "then anything else, for advice. Keyboard shortcut is Ctrl+H."},
    {kIdHeaderBox, kIdHeaderBox,
     "Enter the HTML header and container for the HTML output. You can use the macros **ITEM** for "
     "the location of the repeated items, **TIMESTAMP** for the time and date of the search, and "
     "**NAME** for the name of the search."},
    {kIdItemBox, kIdItemBox,
     "Enter the HTML for the repeated items. In the item, you can use the macros **COUNTER** for the "
     "numeric item counter (useful for Javascripts), **ITEMTITLE** for the title of the item, "
     "**ITEMDATE** for the item's date (when it was posted), **ITEMCITY** for the city the item was "
     "found in, **ITEMSECTION** for the section the item was found in, **DESCRIPTION** for the text "
     "of the item (assuming a deep scan has been done), **NEW** for the word 'New' if the item is "
     "new, and **ITEMLINK** for a linkback to the item on Craigslist or Kijiji."},
    {kIdAbort, kIdAbort,
     "Click this button to cancel an active search or an active deep scan."},
    {kIdGo, kIdGo, kGoHelp},
    {kIdGo2, kIdGo2, kGoHelp},
    {kIdLoad, kIdLoad,
     "Click this to load the results and settings of an older search. You can also right click for a "
     "pop-up list of recent searches. Keyboard shortcut is Ctrl+L."},
    {kIdSave, kIdSave,
     "Click this to save the results and settings of this search so you can work on it more later. "
     "Keyboard shortcut is Ctrl+S."},
    {kIdNew, kIdNew,
     "Click this to start a new search with a clear list and a new name. Keyboard shortcut is Ctrl+N."},
    {kIdStatusBar, kIdStatusBar,
     "This tells you the progress of the current search and other information about what Vemtrix is "
     "doing."},
    {kIdFilter, kIdFilter,
     "This allows you to easily search inside your downloaded search results to fine tune your query "
     "very quickly."},
    {kIdClear, kIdClear,
     "This deletes all current search results."},
    {kIdOutputCsv, kIdOutputCsv,
     "This outputs a CSV (comma separated volume) file of the current search results (either all, "
     "new, or selected items) for easy loading into spreadsheets, databases, and other programs."},
    {kIdViewHtml, kIdViewHtml,
     "This loads the results of your search into your browser (either all, new, or selected items)."},
    {kIdDeepScan, kIdDeepScan,
     "This goes through all your search results and downloads the result pages so you can view or "
     "search them offline."},
    {kIdList, kIdList,
     "This is the list of current results. You can double click an individual result to view it in "
     "your browser. You can also select multiple items to output or view specific records with the "
     "buttons below. Clicking on the column headers sorts the list."},
    {kIdCitySelectAll, kIdCitySelectAll,
     "Click this button to select all cities for searching."},
    {kIdCityClearAll, kIdCityClearAll,
     "Click this button to deselect all cities from searching."},
    {kIdSectionSelectAll, kIdSectionSelectAll,
     "Click this button to select all sections for searching."},
    {kIdSectionClearAll, kIdSectionClearAll,
     "Click this button to deselect all sections from searching."},
    {kIdTerms, kIdTerms,
     "Enter the terms you'd like to search for in this box, separating multiple terms with commas."},
    {kIdLeaveOut, kIdLeaveOut,
     "Enter words, separated by commas, that leave an ad out: an ad whose title or text holds one of them is "
     "not added to the results, not counted as new and not sent in an alert. The words are never sent to a "
     "site."},
    {kIdName, kIdName,
     "Enter a name for your search in this box."},
    {kIdRssDescription, kIdRssDescription,
     "Check this to attempt to get the full text of entries from the RSS feed (which should mean you "
     "won't need to do deep scans)."},
    {kIdAudioPrompts, kIdAudioPrompts,
     "Check this to have the software use audio prompts (ie. sound) when searches complete or fail."},
    {kIdDaypeRss, kIdDaypeRss,
     "Check this to search all of Daype via RSS. This can find more results (pro), but it means that "
     "you can't isolate specific sections (con)."},
    {kIdIncludeStateInCsv, kIdIncludeStateInCsv,
     "Check this box to include a two-letter state column in the CSV files being outputted."},
    {kIdAllowMultipleInstances, kIdAllowMultipleInstances,
     "If this box is checked you will be permitted to run multiple copies of the program at once. "
     "Otherwise only a single copy can run at once, although it automatically try to add batch "
     "commands from the command line to the first instance if a second is executed if unchecked."},
    {kIdConfirmSpawn, kIdConfirmSpawn,
     "Check this to display a warning and information box before loading an ad in your web browser."},
    {kIdIncludeSiteInCsv, kIdIncludeSiteInCsv,
     "Check this box to include a column indicating the search site (ie. 'Kijiji', 'Craigslist', "
     "etc.) source in CSV files being outputted."},
    {kIdOverrideRss, kIdOverrideRss,
     "Check this to have deep scans download entries even if they have already been preloaded from "
     "the RSS feed. These downloads will be done at a lower priority, happening after completely "
     "blank slots."},
    {kIdAutoDeepScan, kIdAutoDeepScan,
     "Check this box to automatically download the entries for each item as well as just the search "
     "results."},
    {kIdCheckForUpdates, kIdCheckForUpdates,
     "Check this box if you'd like to have the software check for updates and tell you when they are "
     "available. Note that no updates will be automatically performed."},
    {kIdDiscardSearches, kIdDiscardSearches,
     "Check this box to automatically discard search results that are more than two months old."},
    {kIdSearchTitles, kIdSearchTitles,
     "Check this box to only search the titles of ads (otherwise the text of the ad is searched as "
     "well)."},
    {kIdHasPictures, kIdHasPictures,
     "Check this box to only search for ads that have pictures."},
    {kIdAutoSync, kIdAutoSync,
     "Check this box to have the software automatically attempt to synchronize your city and search "
     "sections between all the sites being searched. It's not perfect, but it will save you time and "
     "is recommended."},
    {kIdMaxResults, kIdMaxResults,
     "Set the maximum number of results to allow (the more you allow, the more memory the software "
     "will allocate). Recommended default is 25000. If you run out of space, just save your search, "
     "increase the number and restart."},
    {kIdMaxThreads, kIdMaxThreads,
     "Set the maximum number of simultaneous internet connects to open per search. The more you use "
     "the faster it should go, although there is a maximum at which no gains are found."},
    {kIdMaxThreads2, kIdMaxThreads2,
     "Set the maximum number of simultaneous internet connects to open per deep scan session. The "
     "more you use the faster it should go, although there is a maximum at which no gains are found."},
    {kIdUserAgent, kIdUserAgent,
     "This sets the browser user agent string that it will pretend to be."},
    {kIdSettingsCancel, kIdSettingsCancel,
     "Click this to abort any changes you've made to the settings."},
    {kIdApply, kIdApply,
     "Click this to apply/save the changes you've made to the settings (if you don't click this, the "
     "changes will be discarded)."},
    {kIdDownloadCatalogs, kIdDownloadCatalogs,
     "Click this to download the cities and sections of the sites again, when a site has changed or one that "
     "no longer answered is back. What you have now is kept unless the whole download succeeds."},
    {kIdRepeatSearch, kIdRepeatSearch, kRepeatHelp},
    {kIdRepeatMinutes, kIdRepeatMinutes, kRepeatHelp},
    {kIdNotifyNewAds, kIdNotifyNewAds,
     "Check this box to be told in the notification area when a search finds new ads while the window "
     "is minimised or behind another."},
    {kIdCountRepostsAsNew, kIdCountRepostsAsNew,
     "Check this box to have an ad put up again under a new link (the same site, city, price and title as "
     "one that is gone) counted, shown and announced as new; leave it unchecked to have it take the old "
     "ad's place, marked \"reposted\"."},
    {kIdIncludePriceInCsv, kIdIncludePriceInCsv,
     "Check this box to add a column with each ad's price (taken from its title or text) to the CSV "
     "output."},
    {kIdAlerts, kIdAlerts,
     "Click this to choose where the new and cheaper ads a watched search finds are sent (a phone "
     "notification topic, a chat or a Telegram bot), and to send a test alert there."},
    {kIdCsvForSpreadsheets, kIdCsvForSpreadsheets,
     "Check this box to write CSV files the way spreadsheets read them: a double quote inside a cell "
     "is written twice, line breaks and backslashes are kept as they are, and a cell beginning with "
     "=, +, - or @ gets a leading apostrophe so that no spreadsheet takes it for a formula."},
};

// The help of the controls every site has (the site at place n of the table
// of sites), empty for another control.
std::string SiteHelpText(const SiteInfo& site, std::size_t n, int controlId) {
  // This is the site's name as the window shows it, used in the tree and check-box texts. It is
  // built before any id test, so it is computed even when the id belongs to none of this site's
  // controls.
  const std::string name = SiteNameInWindow(site);
  // The four id arrays are indexed by the site's place n, so n must be within their bounds;
  // HelpTextFor only passes n below kSiteCount. For example, with a window name "Kijiji" and no
  // regions, this branch gives "This lets you select which Kijiji cities you'd like to search."
  if (controlId == kCityTreeIds[n]) {
    // A site with no catalogs is treated as having cities only, so the null pointer is never
    // followed.
    const bool regions = site.catalogs != nullptr && site.catalogs->citiesHaveRegions;
    return "This lets you select which " + name + (regions ? " cities or regions" : " cities") +
           " you'd like to search.";
  }
  // The section tree's text differs from the city tree's only in naming sections and in mentioning
  // that a parent section includes its children.
  if (controlId == kSectionTreeIds[n]) {
    return "This lets you select which " + name +
           " sections will be searched. Selecting a parent section automatically  searches all sections within it.";
  }
  // This is the check box that takes part in choosing which sites are searched.
  if (controlId == kSearchCheckIds[n]) return "Check this box if you'd like to include " + name + " in your searching.";
  // The layout check box has help only when the site's search has a layoutSetting. Otherwise the
  // id falls through to the empty result, as if it belonged to no control. site.search itself is
  // read without a null test, so every site passed here must have one.
  if (controlId == kLayoutCheckIds[n] && site.search->layoutSetting != nullptr) {
    // This text uses site.name rather than the window name. Wrapping it in std::string makes the
    // first operand a string, so the later + operators append the char pointers and string pieces.
    // The todayInHelp and of2009InHelp pieces are appended directly with no separator added.
    return "Check this box to search " + std::string(site.name) + " as the site is today" +
           site.search->todayInHelp + "; leave it unchecked for the site as it was in 2009" +
           site.search->of2009InHelp + ".";
  }
  // An empty string is the signal HelpTextFor uses to try the next site.
  return "";
}

}  // namespace

// The fixed table is searched before the site controls. An id that lies both in a table range and
// in a site id array therefore gets the table text.
std::string HelpTextFor(int controlId) {
  // Rows are tried in declaration order and the first match wins, so overlapping ranges would
  // resolve to the earlier row.
  for (const HelpEntry& entry : kHelpTable) {
    // Both ends are inclusive. A worker-row block spans from its range's first id to Last(), so
    // any box, icon or light in that block gets the block's one text. The const char* is copied
    // into the returned std::string.
    if (controlId >= entry.first && controlId <= entry.last) return entry.text;
  }
  // Sites are tried in the order of AllSites(). The loop counter is an int, matching kSiteCount,
  // and is cast to std::size_t to serve as the index into the id arrays.
  for (int n = 0; n < kSiteCount; ++n) {
    // The text is kept by value before the test, so each site is asked once per call.
    const std::string text = SiteHelpText(*AllSites()[n], static_cast<std::size_t>(n), controlId);
    // The first site that recognises the id answers. The remaining sites are not consulted.
    if (!text.empty()) return text;
  }
  // This is reached for ids in no table row and in no site's arrays, such as a plain label. The
  // caller then sees an empty text.
  return "";
}

// Right and bottom overflow are corrected first, then left and top. For a work area of
// (0,0)-(1920,1040) and a 300x200 pop-up asked for at (1800,950), x becomes 1920-300=1620 and y
// becomes 1040-200=840, giving (1620,840). A pop-up that already fits comes back at the requested
// point unchanged.
ScreenPoint PlaceHelpPopup(ScreenPoint at, int width, int height, ScreenArea work) {
  // The requested point is copied, so each axis is adjusted independently of the other.
  ScreenPoint place = at;
  // This moves the pop-up left just far enough that its right edge meets work.right.
  if (place.x + width > work.right) place.x = work.right - width;
  // This moves the pop-up up just far enough that its bottom edge meets work.bottom.
  if (place.y + height > work.bottom) place.y = work.bottom - height;
  // This runs after the right-edge step, so it wins when the pop-up is wider than the area. For
  // example, width 2000 at x=100 in a 1920-wide area first gives x=-80, then x=0. The left edge
  // stays visible while the right side runs past the area.
  if (place.x < work.left) place.x = work.left;
  // Likewise, a pop-up taller than the work area keeps its top at work.top, and its bottom extends
  // below.
  if (place.y < work.top) place.y = work.top;
  // The result is a top-left corner only; the size is unchanged and remains the caller's to apply.
  return place;
}

}  // namespace vemtrix
