// A search job's request, worked out once when the plan is made (its city's
// site, the site's layout, where it goes and at what pace, how its answer
// is read): the dispatcher's queue, the worker, the run's note of an error
// page and the site's scanner all read it as it is, so none of them takes
// the address apart or looks for its site again.
#pragma once

#include <string>

#include "core/site_id.h"
#include "core/site_interface.h"
#include "core/text_encoding.h"
#include "core/web_address.h"

namespace vemtrix {

struct SearchRequest {
  SiteId site = SiteId::None;  // the site of the city's address
  int layout = kLayout2009;    // the layout the site is read in
  WebAddress host;             // where it goes, without a path (empty: the city has no address)
  std::string path;            // the request path; empty: the site has none for it
  std::string fault;           // why no request can be made (RequestFault); empty: it can
  int paceMs = kUnpaced;       // the pace of requests to host
  PageCharset undeclared = PageCharset::Windows1252;  // the charset of an answer that declares none
  QueryOptions options;        // what the scanner and the download read

  // Whether a request is made at all: no fault, and a path to ask.
  bool Asks() const { return fault.empty() && !path.empty(); }
  // The page asked: the host at the path; an empty address when there is
  // no path (a download of it gets nothing).
  WebAddress Page() const { return path.empty() ? WebAddress() : AtPath(host, path); }
};

}  // namespace vemtrix
