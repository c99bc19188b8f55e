// The pieces the catalog harvesting steps share (fetching with retries, the
// catalog text, writing, the marker scanning), the nine steps, and the page
// scanners they use, in namespace catalogs. The scanners are pure functions
// of a page's text so the tests can feed them pages directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogs/catalog_files.h"
#include "harvest/http_get.h"

namespace vemtrix::catalogs {

using Row = std::vector<std::string>;

// What one scanned page gives: its rows and its progress lines.
struct PageScan {
  std::vector<Row> rows;
  std::string log;
};

// The harvest's button shows a step's title ("Grabbing CL Sections").
void ShowStepTitle(const std::string& title);

// ---------------------------------------------------------------- fetching

// The Kijiji steps' fatal line has no leading spaces. Deferred: the failed
// download is logged but the run is not ended yet (the caller has another
// source to try, and ends the run with ReportFatal when that fails too).
enum class FatalLine { Indented, Plain, Deferred };

inline constexpr int kFetchAttempts = 6;
inline constexpr int kFetchRetryWaitMs = 4000;
inline constexpr std::size_t kMinimumPageLength = 50;

// Fetches the page at address (quietly) until the download does not fail
// (HttpFailed) and the page is at least 50 characters long and holds marker
// (an empty marker: any page), six attempts four seconds apart. False when
// every attempt failed. The page comes in UTF-8 (ResponseInUtf8), read in
// undeclared when it declares no charset.
bool FetchGoodPage(const WebAddress& address, std::string_view marker, HttpRedirect redirect,
                   const std::string& userAgent, std::string& page,
                   PageCharset undeclared = PageCharset::Windows1252);
// A site's first catalog page. A download asks every site's at its start,
// side by side, each with its retries, so that sites which no longer answer
// cost their retries once together rather than one after another; the
// site's step then takes the page (or the failure) from FetchGoodPage as if
// it had asked it then. Each site's catalog steps name theirs once.
//
// A site with a layout of today names that layout's first page too: it is
// asked once, beside the page of 2009; when it answers as the site's page
// the page of 2009 is not waited for (its attempts end), and the site's
// steps take it from TakeTodayFirstPage.
struct TodayFirstPage {
  bool recognised = false;  // it answered as the site's page of today
  HttpOutcome outcome;
  std::string page;
};
using TodayFirstPageFetch = TodayFirstPage (*)(const std::string& userAgent, const std::function<bool()>& stop);
struct FirstCatalogPage {
  WebAddress address;
  std::string marker;
  PageCharset undeclared = PageCharset::Windows1252;
  TodayFirstPageFetch today = nullptr;
};
bool RegisterFirstCatalogPage(SiteId site, FirstCatalogPage (*page)());
// The site's first page of today as asked at the download's start (waited
// for), or asked now when it was not; not recognised when it has none.
TodayFirstPage TakeTodayFirstPage(SiteId site, const std::string& userAgent);

// Whether every attempt of the last FetchGoodPage on this thread failed
// because the host's name did not resolve.
bool LastFetchHostNotFound();
// True once StopHarvest asked the download under way to stop.
bool HarvestStopped();
// Whether the download under way keeps its catalogs in memory
// (HarvestOutput::Kept: a download again) rather than writing their files.
bool HarvestKeepsCatalogs();
// Sleeps ms, asking HarvestStopped every 100 ms; false when it ended the sleep.
bool HarvestPause(int ms);
// The log lines of a page that could not be downloaded; FirstRunResult -1
// (with FatalLine::Deferred only the first line, and nothing else changes).
void ReportFailedDownload(const WebAddress& address, FatalLine fatal);
// The fatal line (Indented or Plain) after a deferred failure; FirstRunResult -1.
void ReportFatal(FatalLine fatal);
// FetchGoodPage, reporting the failure.
bool FetchOrReport(const WebAddress& address, std::string_view marker, HttpRedirect redirect,
                   const std::string& userAgent, FatalLine fatal, std::string& page,
                   PageCharset undeclared = PageCharset::Windows1252);

// ---------------------------------------------------------------- output

// One catalog's file text: its header line, then one row per Add.
class CatalogText {
 public:
  explicit CatalogText(CatalogId id);
  void Add(const Row& row);
  void Add(const std::vector<Row>& rows);
  const std::string& Text() const { return text_; }
  CatalogId Id() const { return id_; }

 private:
  CatalogId id_;
  std::string text_;
};

// One row of a catalog file: every value in double quotes, separated by
// commas, CR LF at the end. The format has no escape, so a double quote in a
// value is written as a single quote and a line break as a space: a stray
// character on a page cannot break the row apart.
std::string CsvRow(const Row& row);

// Writes the catalog's file in ProgramDirectory() whole (or keeps its text,
// for HarvestOutput::Kept). A file that cannot be written, or a stopped
// download, ends the run like a failed download (FirstRunResult -1).
bool WriteCatalog(const CatalogText& catalog, FatalLine fatal);
// The end of a Craigslist or Kijiji step: "Done" logged, the file written,
// then doneLine logged. False when the file could not be written.
bool FinishStep(const CatalogText& catalog, FatalLine fatal, std::string_view doneLine);

// ---------------------------------------------------------------- steps

using Step = bool (*)(const std::string& userAgent);
// A site's two steps. The first page's failed download is deferred: when
// its host never resolved the site is gone (LeaveSiteGone), otherwise the
// run ends with fatal's line. False when the run must end.
bool TwoSteps(SiteId site, FatalLine fatal, Step first, Step second, const std::string& userAgent);
// A step of one page: log intro, fetch the page at address until it holds marker,
// scan it, write the catalog and log what was written. A site's first step
// defers a failed download's fatal line (the site may be gone).
bool PageStep(const char* title, CatalogId id, const std::string& intro, const WebAddress& address,
              std::string_view marker, PageScan (*scanner)(std::string_view), const char* written,
              const std::string& userAgent, FatalLine fetchFatal = FatalLine::Indented);

// ---------------------------------------------------------------- scanning

inline constexpr std::size_t npos = std::string_view::npos;

// The link that starts at offset (just after "href=" or "<a href="): an
// opening double quote is skipped, and the link runs to the next double
// quote (or the end of text).
std::string_view LinkAt(std::string_view text, std::size_t offset, std::size_t* end = nullptr);
// The label: the text after the next ">" from offset up to the next "<".
// gt receives the position of that ">"; false when there is none.
bool LabelAt(std::string_view text, std::size_t offset, std::string& label, std::size_t& gt);
// Calls visit(link, label) for each anchor that starts with marker ("<a
// href=" and the like): the link just after the marker and the label after
// the next ">". Stops when a label cannot be read or visit returns false.
template <typename Visit>
void ForEachAnchor(std::string_view text, std::string_view marker, Visit visit) {
  for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at)) {
    std::size_t linkEnd = 0;
    std::string link(LinkAt(text, at + marker.size(), &linkEnd));
    std::string label;
    std::size_t gt = 0;
    if (!LabelAt(text, linkEnd, label, gt)) return;
    at = gt;
    if (!visit(link, label)) return;
  }
}
// Whether a link's host is on one of site's family of domains, listed or
// not (SiteFamilyOfHost): a catalog page names the site's cities there.
bool OnSiteFamily(SiteId site, const WebAddress& address);
// The smaller of two positions, npos counting as the largest.
std::size_t Nearer(std::size_t a, std::size_t b);

// ---------------------------------------------------------------- progress

void SetHarvestPhase(SiteId site);
void Log(std::string_view text);
// The layout (kLayout2009, kLayout2026) a site's catalogs were read in.
void NoteHarvestedLayout(SiteId site, std::int32_t layout);
// A site whose host names no longer resolve: its catalog files are written
// with their header line only, the log says so and the download's findings
// name it gone. With knownGone the site was not asked at all (the settings
// name it gone, and a download again does not wait for it), and the log says
// that instead. False when a file could not be written (the run ends).
bool LeaveSiteGone(SiteId site, bool knownGone = false);

}  // namespace vemtrix::catalogs
