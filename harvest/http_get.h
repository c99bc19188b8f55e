// The program's minimal HTTP/1.0 client: every download goes through HttpGet.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "core/text_encoding.h"
#include "core/web_address.h"
#include "platform/platform.h"

namespace vemtrix {

// Bytes downloaded by status-showing requests since the program started.
extern std::atomic<std::uint32_t> BytesThisRun;

// Whether a "302 Found" answer is followed (once) or returned as it is.
enum class HttpRedirect { Return, Follow };
// Whether the request is shown in the status bar and counted in BytesThisRun.
enum class HttpDisplay { Quiet, StatusBar };

// Limits that keep a hostile server from exhausting memory or holding a
// worker forever; real pages never come near them.
inline constexpr std::size_t kHttpMaxResponseBytes = 32u * 1024u * 1024u;
inline constexpr int kHttpMaxTotalMs = 120000;
inline constexpr int kHttpReceiveTimeoutMs = 5500;

// How the read of the returned response ended.
enum class HttpReadEnd {
  NoAnswer,      // nothing arrived: no connection, or closed or silent at once
  HostNotFound,  // the host's name did not resolve: nothing was sent
  Closed,    // the server closed the connection (over TLS: with close_notify, or the body met its Content-Length)
  Silence,   // kHttpReceiveTimeoutMs passed without data
  SizeCap,   // more than the caller's size limit arrived
  TimeCap,   // the download (connecting and the handshake included) took longer than the time limit
  Cut,       // over TLS: the channel ended without close_notify and without a Content-Length the body met
  TlsError,  // over TLS: a record failed its check or broke the protocol
  Stopped,   // the caller's stop request ended it
};

// What HttpGet tells its caller beside the response text.
struct HttpOutcome {
  HttpReadEnd end = HttpReadEnd::NoAnswer;
  int status = 0;             // of the status line; 0 when there is none
  bool redirectLeft = false;  // following was asked and the answer still redirects
  bool cutShort = false;      // the head never ended, or the body is shorter than its Content-Length
  // How the secure channel of an "https://" download began: anything but Ok
  // means nothing was sent (end is NoAnswer). A handshake that the time cap
  // or a stop ended leaves Ok (end is TimeCap or Stopped).
  platform::TlsCheck tls = platform::TlsCheck::Ok;
  // The answer's Retry-After in seconds (-1 when it has none in seconds),
  // and the address of the redirect followed (empty when none was).
  int retryAfterSeconds = -1;
  std::string redirectedTo;
  // Set by PacedHttpGet when it stopped waiting out a site's 429 answers:
  // the seconds of a wait too long to wait at all, or that the site asked
  // for more waits than a request is given.
  int waitRefusedSeconds = 0;
  bool tooManyWaits = false;
  // Set by the caller that read the page: a 200 answer that has none of the
  // shapes its site's scanner knows.
  bool notRecognised = false;
};

// Why a download counts as a failed attempt (core/failure.h): the host not
// found, no answer, a server error, blocked by the site (403), too many
// requests (429), the site keeping or asking us to wait, a redirect left
// over, a page not recognised, cut short, too large, too long, stopped, and
// over TLS the certificate's faults or no secure connection. None when the
// response may be read. Every judgement of a download goes through here, so
// a new kind of failure is one more case.
Failure HttpFailureOf(const HttpOutcome& outcome);
// The same in words (FailureText): empty when the response may be read.
inline std::string HttpFailure(const HttpOutcome& outcome) { return FailureText(HttpFailureOf(outcome)); }
inline bool HttpFailed(const HttpOutcome& outcome) { return HttpFailureOf(outcome).kind != FailureKind::None; }
// Whether asking again soon cannot help: the site asked for longer waits
// than the program gives it (see HttpOutcome::tooManyWaits).
inline bool HttpWaitGivenUp(const HttpOutcome& outcome) {
  return outcome.tooManyWaits || outcome.waitRefusedSeconds > 0;
}

// The status code of a raw response ("HTTP/x.y NNN ..."), 0 without one;
// whether it is cut short (see HttpOutcome::cutShort).
int HttpStatusOf(const std::string& response);
bool HttpCutShort(const std::string& response);

// Downloads the page at `page` (its path "/" when it has none), sending
// userAgent, and returns the raw response (status line and headers
// included), or an empty text when nothing could be received; outcome (when
// given) says how the read ended and what came back. stop (when given) is
// asked at least every 100 ms while a download waits (connecting, the
// handshake, every receive): true ends it (Stopped). A secure address is
// fetched over TLS, port 443 unless given, with the same request inside;
// its certificate is always checked. An address without a host reaches
// nobody. The read stops once more than maxBytes have arrived. Every
// response counts in the lifetime SuperBytes. The caller passes the user
// agent it took from the settings when its work began, so no worker reads
// the settings record while the window may change it.
//
// Redirects: a redirect is a status of 301, 302, 303, 307 or 308 with a
// Location header. A plain request answered by one to the same host and path
// on https is sent again there, whatever redirect says: that is how a
// site that moved to https answers every plain request. With Follow, one
// redirect more is followed, to another host of the same site or to the same
// host on https; never from https to http. A path holding a control
// character is never sent, and a path's "#fragment" never: the request line
// holds the path and query only.
std::string HttpGet(const WebAddress& page, HttpRedirect redirect, HttpDisplay display, const std::string& userAgent,
                    HttpOutcome* outcome = nullptr, std::size_t maxBytes = kHttpMaxResponseBytes,
                    const std::function<bool()>& stop = {});

// The most of a POST's answer that is read: the caller needs its status.
inline constexpr std::size_t kHttpMaxPostAnswerBytes = 64u * 1024u;

// Sends body (of the given Content-Type, with its Content-Length) to the
// page at `page` (as HttpGet takes it; https with its certificate checked, the
// connect-to override obeyed) in a POST request, and returns the raw
// response; outcome (when given) says how it went, as for HttpGet. Quiet (no
// status bar, not in BytesThisRun); no redirect is followed. The download is
// capped at capMs milliseconds (0: as HttpGet is), and stop (when given)
// ends it as it ends HttpGet. Text holding a control character or a space
// where a request's head would take it is never sent.
std::string HttpPost(const WebAddress& page, std::string_view contentType,
                     std::string_view body, const std::string& userAgent, HttpOutcome* outcome = nullptr,
                     int capMs = 0, const std::function<bool()>& stop = {});

// The response with its body in UTF-8, as every page is read: in the
// charset its Content-Type names, else the one the page declares itself,
// else undeclared (PageTextInUtf8); the status line and headers stay as they
// came. Text without a status line and head (a page read from a file) is
// all body.
std::string ResponseInUtf8(const std::string& response, PageCharset undeclared);
// The charset a page of a site's layout is read in when it declares none:
// Windows-1252 for the layouts of 2009, UTF-8 for today's.
PageCharset UndeclaredCharsetOf(int layout);

// Whether status is one of a redirect: 301, 302, 303, 307 or 308.
bool IsHttpRedirectStatus(int status);
// Where a raw response redirects to: true when its status is a redirect's
// and its header block holds a Location that is a web address, or (with
// asked, the address the response answers) a relative one, read against
// asked as HTTP has it ("/path" on the same scheme, host and port).
bool HttpRedirectTarget(const std::string& response, WebAddress& target, const WebAddress* asked = nullptr);
// Whether a redirect from the address asked to `to` is followed:
// to the same host (another page, or the page on https) or to another host
// of the same site (a city page moving to the site's main host); never from
// https back to http, and never to a host of no site or of another site.
// Judged by SiteOfHost: another host only when it is one of the site's own;
// the same name (a host of no site, the maker's, included) only on the port
// asked or on https's own.
bool HttpRedirectAllowed(const WebAddress& from, const WebAddress& to);
// The redirect a response to the page at `asked` asks for, when it is followed
// (HttpRedirectTarget read against the address asked, HttpRedirectAllowed):
// true with `to` set (its path "/" at least).
bool HttpRedirectToFollow(const WebAddress& asked, const std::string& response, WebAddress& to);

// Process-wide "connect to" override: every connection goes to address:port
// (an "https://" one to address:tlsPort; tlsPort 0 keeps its own port) while
// the request (Host header, path, the name the certificate is checked
// against) stays the same. Links naming port or tlsPort count as the
// sites' own while it is on (SetTestSitePorts). Empty address turns it off.
// The program never sets it; tests and vemtrix-cli do.
void SetHttpConnectTo(const std::string& address, int port, int tlsPort = 0);
// Test hook beside it: hosts of these domains (comma-separated, "backpage.com")
// are not found (HostNotFound, nothing asked), as the names of a site that
// is gone; empty: none.
void SetHttpUnresolvedDomains(const std::string& domains);

// Process-wide time cap of one download in milliseconds (0: kHttpMaxTotalMs).
// The program never sets it; tests and vemtrix-cli do, to reach the cap fast.
void SetHttpTimeCap(int milliseconds);

}  // namespace vemtrix
