// parse, query and path: one search query's request path, download and scan.
#include <iostream>

#include "core/settings.h"
#include "harvest/query_site.h"
#include "harvest/sites.h"
#include "platform/platform.h"
#include "tools/cli/cli.h"

namespace vemtrix::cli {
namespace {

// Prints the count on a line of its own, then one line per ad held in ads: date, title, link and
// description, tab-separated and escaped, so no field can break a line.
void PrintEntries(int count, const AdLists& ads) {
  std::string out = std::to_string(count) + "\n";
  for (std::size_t i = 0; i < ads.Count(); ++i) {
    out += Escape(ads.dates[i]) + "\t" + Escape(ads.titles[i]) + "\t" + Escape(ads.links[i]) + "\t" +
           Escape(ads.descriptions[i]) + "\n";
  }
  Print(out);
}

}  // namespace

// Scans a page already saved to --file, with no download: the request is built for the normalised
// host so that the page is converted to UTF-8 and parsed as that host's answer would be.
int RunParse(const Arguments& args) {
  int status = 0;
  if (!CheckOptions(args, {"host", "term", "file", "section", "catalogs", "set", "settings"}, {"host", "term", "file"}, status)) {
    return status;
  }
  if (!ApplySets(args)) return kExitFileProblem;
  if (!LoadCliCatalogs(args)) return kExitFileProblem;
  std::string page;
  if (!platform::ReadWholeFile(Option(args, "file"), page)) {
    std::cerr << "vemtrix-cli: cannot read " << Option(args, "file") << "\n";
    return 1;
  }
  // Sized after ApplySets, so a --set of MaxResults bounds how many ads the scan keeps.
  AdLists ads(static_cast<std::size_t>(AppSettings().MaxResults));
  const QueryOptions options = QueryOptions::From(AppSettings());
  const SearchRequest request = SearchRequestAtHost(NormaliseHost(Option(args, "host")), options);
  int count = ParseResponse(SearchResponseInUtf8(page, request), Option(args, "term"), request, ads);
  PrintEntries(count, ads);
  return 0;
}

// Asks the site itself; the console frontend is set only while QuerySite runs, so its messages go
// to standard error and standard output keeps only the entries.
int RunQuery(const Arguments& args) {
  int status = 0;
  if (!CheckOptions(args, {"host", "term", "section", "catalogs", "set", "settings", "connect-to"}, {"host", "term", "section"},
                    status) ||
      !ApplyConnectTo(args, status)) {
    return status;
  }
  if (!ApplySets(args)) return kExitFileProblem;
  if (!LoadCliCatalogs(args)) return kExitFileProblem;
  AdLists ads(static_cast<std::size_t>(AppSettings().MaxResults));
  ConsoleFrontend console;
  SetFrontend(&console);
  int count = QuerySite(Option(args, "term"), Option(args, "host"), Option(args, "section"),
                        QueryOptions::From(AppSettings()), ads);
  SetFrontend(nullptr);
  PrintEntries(count, ads);
  return 0;
}

// Prints, without downloading, the host and request path a query of term in section would use,
// tab-separated on one line.
int RunPath(const Arguments& args) {
  int status = 0;
  if (!CheckOptions(args, {"host", "term", "section", "catalogs", "set", "settings"}, {"host", "term", "section"}, status)) {
    return status;
  }
  if (!ApplySets(args)) return kExitFileProblem;
  if (!LoadCliCatalogs(args)) return kExitFileProblem;
  const QueryOptions options = QueryOptions::From(AppSettings());
  const SearchRequest request =
      ResolveSearchRequest(Option(args, "term"), CityAddress(Option(args, "host")), Option(args, "section"), options);
  Print(HostText(request.host) + "\t" + request.path + "\n");
  return 0;
}

}  // namespace vemtrix::cli
