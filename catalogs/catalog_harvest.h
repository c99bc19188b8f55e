// The first-run catalog download: HarvestCatalogs fetches the four sites'
// own city and section pages, scans them for links and writes the nine
// catalog files into ProgramDirectory(), reporting to a HarvestView (log,
// button caption and state, the site being harvested).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogs/catalog_files.h"
#include "core/site_id.h"

namespace vemtrix {

struct Settings;

// 0 while nothing has finished, 1 when all nine steps succeeded, -1 when a
// step gave up. The start-up sets it to 0 before showing the dialog.
extern std::atomic<std::int32_t> FirstRunResult;
// The site being harvested, for the dialog's picture (SiteId::None: stopped).
extern std::atomic<SiteId> HarvestPhase;

// What the catalog download reports while it runs: the "Download Sections
// and Cities" dialog, or the command-line tool's log. Called from the
// harvesting thread; each call must return at once.
class HarvestView {
 public:
  virtual ~HarvestView() = default;
  // text was appended to the harvest log (HarvestLogText() has it all).
  virtual void LogAppended(const std::string& text) = 0;
  // The "Begin Download" button's caption (a step's title, then "Start" or
  // "Exit (Try Later)").
  virtual void ButtonCaption(const std::string& caption) = 0;
  // Which of the dialog's two buttons take clicks.
  virtual void ButtonsEnabled(bool beginDownload, bool cancel) = 0;
  // The site being harvested changed (SiteId::None: idle). The first site of
  // a run starts the picture animation.
  virtual void SiteChanged(SiteId site) = 0;
};

// The harvesting thread's body: each site's steps, the sites in their
// download order (Backpage, Daype, Craigslist, Kijiji). A page that stays bad after six
// attempts ends the run with FirstRunResult -1; the files of the steps
// finished before it stay written. A site whose first page's host never
// resolves is gone: its files get their header line only and the run goes on. Every page is requested with userAgent.
// It reports to view, which must outlive the call.
// Where a download puts the catalogs: into their files (the first run), or
// kept in memory (a download again from the window, which must leave the
// catalogs in use as they are unless the whole download succeeds).
// The sites goneSites names (codes, as the settings' GoneSites) are not
// asked: a download again knows them gone, and each gets one log line and
// empty catalogs, as a site found gone does. The run's log lines start on a
// line of their own after any text the log holds.
enum class HarvestOutput { Files, Kept };
void HarvestCatalogs(const std::string& userAgent, HarvestView& view, HarvestOutput output = HarvestOutput::Files,
                     const std::string& goneSites = std::string());

// True from a download's start to its end.
bool HarvestUnderWay();
// Asks the download under way to stop: it asks no further page, writes and
// keeps nothing more, and ends as failed. The next download clears it.
void StopHarvest();
// The catalogs a HarvestOutput::Kept download gathered: each table's file
// text, in the order they were finished. Taken once.
std::vector<std::pair<CatalogId, std::string>> TakeKeptCatalogs();

// What a download found out about the sites, for the settings: the layout
// each site was read in (kLayout2009 or kLayout2026) and the sites whose
// hosts no longer resolve (codes, "BP,DA").
struct HarvestFindings {
  std::int32_t CLLayout = 2009;
  std::int32_t KJLayout = 2009;
  std::string GoneSites;
};
// The findings of the last HarvestCatalogs (the defaults while none ran).
HarvestFindings LastHarvestFindings();
// Puts a successful download's findings into settings: the layouts, a
// current browser's UserAgent when a site was switched to 2026 while the
// user agent is still the default one (today's sites refuse the old one),
// GoneSites, a gone site's search switched off and one that came back
// switched on. True when anything changed.
bool ApplyHarvestFindings(const HarvestFindings& findings, Settings& settings);

// The harvest log: one growing text. AppendHarvestLog adds text and tells
// the running harvest's view; ResetHarvestLog starts it anew with initial.
void AppendHarvestLog(std::string_view text);
std::string HarvestLogText();
void ResetHarvestLog(std::string_view initial = {});

// ISO 3166-1 alpha-2 as of 2009, in code order: "AD Andorra" ... "ZW Zimbabwe"
// (code, one space, English short name).
inline constexpr int kCountryCodeCount = 246;
extern const char* const CountryCodeList[kCountryCodeCount];

}  // namespace vemtrix
