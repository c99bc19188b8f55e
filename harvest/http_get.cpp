#include "harvest/http_get.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "core/frontend.h"
#include "core/settings.h"
#include "core/text.h"
#include "harvest/sites.h"
#include "platform/platform.h"

namespace vemtrix {

std::atomic<std::uint32_t> BytesThisRun{0};

namespace {

struct ConnectTo {
  std::mutex lock;
  std::string address;
  int port = 0;
  int tlsPort = 0;
  std::vector<std::string> unresolved;  // lower-case domains whose hosts never resolve
};

ConnectTo& Override() {
  static ConnectTo override;
  return override;
}

// Where a download goes: the name of the host (the Host header's text and,
// over TLS, the name sent for SNI and checked in the certificate) and the
// address and port the connection really goes to.
struct Target {
  bool secure = false;
  bool unresolved = false;  // of a domain the test hook says does not resolve
  std::string hostHeader;  // name, or name:port as given
  std::string name;
  std::string address;
  int port = 80;
};

Target ResolveTarget(const WebAddress& address) {
  Target target;
  if (address.host.empty()) return target;  // no name: the request reaches nobody
  target.secure = address.secure;
  target.name = address.host;
  target.port = PortOf(address);
  target.hostHeader = address.port != 0 ? address.host + ":" + std::to_string(address.port) : address.host;
  target.address = target.name;
  const std::string lowered = ToLower(target.name);
  std::lock_guard<std::mutex> guard(Override().lock);
  for (const std::string& domain : Override().unresolved) {
    const bool under = lowered.size() > domain.size() && lowered[lowered.size() - domain.size() - 1] == '.' &&
                       lowered.compare(lowered.size() - domain.size(), domain.size(), domain) == 0;
    if (lowered == domain || under) {
      target.unresolved = true;
      return target;
    }
  }
  if (!Override().address.empty()) {
    target.address = Override().address;
    if (!target.secure) {
      target.port = Override().port;
    } else if (Override().tlsPort != 0) {
      target.port = Override().tlsPort;
    }
  }
  return target;
}

std::atomic<int> timeCapMs{0};

// The stop request of the HttpGet under way on this thread: each of its
// downloads (a redirect's too) polls it.
thread_local const std::function<bool()>* downloadStop = nullptr;

struct StopDuring {
  explicit StopDuring(const std::function<bool()>& stop) : previous(downloadStop) { downloadStop = &stop; }
  ~StopDuring() { downloadStop = previous; }
  StopDuring(const StopDuring&) = delete;
  StopDuring& operator=(const StopDuring&) = delete;
  const std::function<bool()>* previous;
};

// The connection of one download: plain, or TLS over it.
struct Channel {
  platform::TcpConnection tcp;
  platform::TlsConnection tls;
  bool secure = false;

  bool Send(std::string_view data) { return secure ? tls.Send(data) : tcp.Send(data); }
  int Receive(char* buffer, int size, platform::ReceiveEnd& end, const platform::WaitLimit& limit) {
    return secure ? tls.Receive(buffer, size, &end, limit) : tcp.Receive(buffer, size, &end, limit);
  }
  void Close() {
    tls.Close();
    tcp.Close();
  }
};

// TimeCap or Stopped when the limit has ended the download, else NoAnswer.
HttpReadEnd LimitEnd(const platform::WaitLimit& limit) {
  if (limit.stop && limit.stop()) return HttpReadEnd::Stopped;
  if (std::chrono::steady_clock::now() >= limit.deadline) return HttpReadEnd::TimeCap;
  return HttpReadEnd::NoAnswer;
}

// The value of a header of the response's head (lowerName with its colon,
// "content-type:"), blanks around it trimmed; empty when it has none. headEnd
// receives where the head ends (npos when it never does).
std::string HeaderValue(const std::string& response, std::string_view lowerName, std::size_t& headEnd) {
  headEnd = response.find("\r\n\r\n");
  if (headEnd == std::string::npos) return {};
  const std::string head = ToLower(std::string_view(response).substr(0, headEnd + 2));
  const std::size_t at = head.find("\r\n" + std::string(lowerName));
  if (at == std::string::npos) return {};
  const std::size_t valueAt = at + 2 + lowerName.size();
  return std::string(Trim(std::string_view(head).substr(valueAt, head.find("\r\n", valueAt) - valueAt), " \t"));
}

// The Content-Length of a response (-1 when it has none or an unreadable
// one) and where its head ends (npos when it never does).
std::int64_t ContentLength(const std::string& response, std::size_t& headEnd) {
  const std::string value = HeaderValue(response, "content-length:", headEnd);
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos || value.size() > 15) {
    return -1;
  }
  return static_cast<std::int64_t>(std::stoull(value));
}

// The Retry-After of a response in seconds (at most a day); -1 when it has
// none, or a date instead.
int RetryAfterSeconds(const std::string& response) {
  std::size_t headEnd = 0;
  const std::string value = HeaderValue(response, "retry-after:", headEnd);
  if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return -1;
  }
  return std::min(std::stoi(value), 86400);
}

// Whether a whole head came with a Content-Length that the body meets.
bool LengthMet(const std::string& response) {
  std::size_t headEnd = 0;
  const std::int64_t length = ContentLength(response, headEnd);
  return HttpStatusOf(response) != 0 && length >= 0 &&
         static_cast<std::int64_t>(response.size() - (headEnd + 4)) >= length;
}

// The request line's path: the page's path and query without a fragment
// (the reader's), "/" when it has none.
std::string RequestTarget(const std::string& path) {
  const std::string target = path.substr(0, path.find('#'));
  return target.empty() ? "/" : target;
}

// What a POST sends after its head.
struct RequestBody {
  std::string_view contentType;
  std::string_view data;
};

std::string Download(const WebAddress& page, const std::string& userAgent, std::size_t maxBytes,
                     HttpOutcome& outcome, const RequestBody* body = nullptr, int capMs = 0) {
  HttpReadEnd& end = outcome.end;
  end = HttpReadEnd::NoAnswer;
  outcome.tls = platform::TlsCheck::Ok;
  const Target target = ResolveTarget(page);
  // A request to an empty host (no site matched) reaches nobody.
  if (target.name.empty()) return std::string();
  if (target.unresolved) {
    end = HttpReadEnd::HostNotFound;
    return std::string();
  }

  // The time cap covers the whole download: connecting, the handshake and
  // every receive.
  platform::WaitLimit limit;
  if (capMs <= 0) capMs = timeCapMs.load() > 0 ? timeCapMs.load() : kHttpMaxTotalMs;
  limit.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(capMs);
  if (downloadStop != nullptr) limit.stop = *downloadStop;

  Channel connection;
  if (!connection.tcp.Connect(target.address, target.port, kHttpReceiveTimeoutMs, limit)) {
    end = connection.tcp.HostNotFound() ? HttpReadEnd::HostNotFound : LimitEnd(limit);
    return std::string();
  }
  if (target.secure) {
    connection.secure = true;
    outcome.tls = connection.tls.Start(std::move(connection.tcp), target.name, limit);
    if (outcome.tls != platform::TlsCheck::Ok) {
      // A handshake the cap or a stop ended is that, not a failed handshake.
      end = LimitEnd(limit);
      if (end != HttpReadEnd::NoAnswer) outcome.tls = platform::TlsCheck::Ok;
      return std::string();
    }
  }

  std::vector<std::string> lines = {
      // The request line holds the path and query: a fragment is the reader's.
      std::string(body != nullptr ? "POST " : "GET ") + RequestTarget(page.path) + " HTTP/1.0\r\n",
      "Host: " + target.hostHeader + "\r\n",
      "User-Agent: " + userAgent + "\r\n",
      "Accept-Language: en-us\r\n",
  };
  if (body != nullptr) {
    lines.push_back("Content-Type: " + std::string(body->contentType) + "\r\n");
    lines.push_back("Content-Length: " + std::to_string(body->data.size()) + "\r\n");
  }
  lines.push_back("\r\n");
  for (const std::string& line : lines) {
    if (!connection.Send(line)) return std::string();
  }
  if (body != nullptr && !body->data.empty() && !connection.Send(body->data)) return std::string();

  std::string response;
  char buffer[4096];
  for (;;) {
    platform::ReceiveEnd how = platform::ReceiveEnd::Failed;
    int got = connection.Receive(buffer, sizeof buffer, how, limit);
    if (got <= 0) {
      switch (how) {
        case platform::ReceiveEnd::Silence: end = HttpReadEnd::Silence; break;
        case platform::ReceiveEnd::Deadline: end = HttpReadEnd::TimeCap; break;
        case platform::ReceiveEnd::Stopped: end = HttpReadEnd::Stopped; break;
        case platform::ReceiveEnd::Broken: end = HttpReadEnd::TlsError; break;
        // Without close_notify the end of the stream may be an attacker's
        // cut: the page is whole only when its Content-Length says so.
        case platform::ReceiveEnd::Cut: end = LengthMet(response) ? HttpReadEnd::Closed : HttpReadEnd::Cut; break;
        default: end = HttpReadEnd::Closed; break;
      }
      break;
    }
    response.append(buffer, static_cast<std::size_t>(got));
    // Bounds against hostile or broken servers: keep what has arrived.
    if (response.size() > maxBytes) {
      response.resize(maxBytes);
      end = HttpReadEnd::SizeCap;
      break;
    }
    // Data that keeps coming still ends at the cap or a stop.
    end = LimitEnd(limit);
    if (end != HttpReadEnd::NoAnswer) break;
  }
  connection.Close();
  if (response.empty() && (end == HttpReadEnd::Closed || end == HttpReadEnd::Silence || end == HttpReadEnd::Cut)) {
    end = HttpReadEnd::NoAnswer;
  }
  return response;
}

}  // namespace

void SetHttpConnectTo(const std::string& address, int port, int tlsPort) {
  std::lock_guard<std::mutex> guard(Override().lock);
  Override().address = address;
  Override().port = port;
  Override().tlsPort = tlsPort;
  // Links naming the override's ports are taken as the sites' own.
  SetTestSitePorts(address.empty() ? std::vector<int>() : std::vector<int>{port, tlsPort});
}

void SetHttpUnresolvedDomains(const std::string& domains) {
  std::vector<std::string> list;
  for (std::size_t at = 0; at <= domains.size();) {
    std::size_t comma = domains.find(',', at);
    if (comma == std::string::npos) comma = domains.size();
    const std::string domain = ToLower(Trim(std::string_view(domains).substr(at, comma - at), kBlanks));
    if (!domain.empty()) list.push_back(domain);
    at = comma + 1;
  }
  std::lock_guard<std::mutex> guard(Override().lock);
  Override().unresolved = std::move(list);
}

void SetHttpTimeCap(int milliseconds) { timeCapMs = milliseconds > 0 ? milliseconds : 0; }

int HttpStatusOf(const std::string& response) {
  // "HTTP/1.0 404 Not Found": the three digits after the first space.
  if (response.compare(0, 5, "HTTP/") != 0) return 0;
  std::size_t space = response.find(' ');
  if (space == std::string::npos || space > 12 || response.size() < space + 4) return 0;
  int status = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (response[i] < '0' || response[i] > '9') return 0;
    status = status * 10 + (response[i] - '0');
  }
  return status;
}

bool HttpCutShort(const std::string& response) {
  if (HttpStatusOf(response) == 0) return false;  // no HTTP head to hold it to
  std::size_t headEnd = 0;
  const std::int64_t length = ContentLength(response, headEnd);
  if (headEnd == std::string::npos) return true;
  return length >= 0 && static_cast<std::int64_t>(response.size() - (headEnd + 4)) < length;
}

bool IsHttpRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

namespace {

// Whether text begins with a URI scheme ("file:", "javascript:"): letters,
// digits, "+", "-" and "." before a ":" that comes before any "/", "?" or "#".
bool HasScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || text.find_first_of("/?#") < colon) return false;
  for (char c : text.substr(0, colon)) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// A Location read against the address asked, as HTTP has it: "//name/path"
// keeps the scheme, "/path" the scheme, host and port too, "?query" the
// path as well, and any other relative path the path's folder.
bool ResolveLocation(std::string_view value, const WebAddress& asked, WebAddress& target) {
  if (ParseWebLink(value, target)) return true;
  if (value.empty() || HoldsControlOrSpace(value) || HasScheme(value)) return false;
  if (value.substr(0, 2) == "//") {
    return ParseSchemeRelativeLink(value, asked.secure, target);
  }
  target = asked;
  std::string base = asked.path.empty() ? "/" : asked.path;
  base = base.substr(0, base.find_first_of("?#"));
  if (value[0] == '/') {
    target.path = std::string(value);
  } else if (value[0] == '?' || value[0] == '#') {
    target.path = base + std::string(value);
  } else {
    target.path = base.substr(0, base.rfind('/') + 1) + std::string(value);
  }
  return true;
}

}  // namespace

std::string ResponseInUtf8(const std::string& response, PageCharset undeclared) {
  std::size_t headEnd = 0;
  const std::string contentType = HeaderValue(response, "content-type:", headEnd);
  if (headEnd == std::string::npos || HttpStatusOf(response) == 0) return PageTextInUtf8(response, {}, undeclared);
  const std::size_t bodyAt = headEnd + 4;
  return response.substr(0, bodyAt) + PageTextInUtf8(std::string_view(response).substr(bodyAt), contentType, undeclared);
}

PageCharset UndeclaredCharsetOf(int layout) {
  return LayoutOf(layout) == kLayout2026 ? PageCharset::Utf8 : PageCharset::Windows1252;
}

bool HttpRedirectTarget(const std::string& response, WebAddress& target, const WebAddress* asked) {
  if (!IsHttpRedirectStatus(HttpStatusOf(response))) return false;
  // The header block only: a page's text never redirects.
  const std::size_t headEnd = response.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  const std::string_view head = std::string_view(response).substr(0, headEnd + 2);
  const std::size_t at = ToLower(head).find("\r\nlocation:");
  if (at == std::string::npos) return false;
  const std::size_t valueAt = at + 11;
  const std::string_view value = Trim(head.substr(valueAt, head.find("\r\n", valueAt) - valueAt), " \t");
  // A Location holding a line break or another control character is refused
  // with the rest (ParseWebLink), so no header text reaches a request.
  if (asked == nullptr) return ParseWebLink(value, target);
  return ResolveLocation(value, *asked, target);
}

bool HttpRedirectAllowed(const WebAddress& from, const WebAddress& to) {
  if (from.host.empty() || (from.secure && !to.secure)) return false;
  // Another host: one of the site's own.
  const SiteId site = SiteOfAddress(to);
  if (site != SiteId::None && site == SiteFamilyOfAddress(from)) return true;
  // The same name (the maker's too), on the port asked or on https's own.
  return ToLower(from.host) == ToLower(to.host) && (to.port == from.port || (to.secure && to.port == 0));
}

bool HttpRedirectToFollow(const WebAddress& asked, const std::string& response, WebAddress& to) {
  if (asked.host.empty()) return false;
  if (!HttpRedirectTarget(response, to, &asked) || !HttpRedirectAllowed(asked, to)) return false;
  if (to.path.empty()) to.path = "/";
  return true;
}

Failure HttpFailureOf(const HttpOutcome& outcome) {
  switch (outcome.tls) {
    case platform::TlsCheck::NotTrusted: return {FailureKind::CertificateNotTrusted};
    case platform::TlsCheck::Expired: return {FailureKind::CertificateExpired};
    case platform::TlsCheck::OtherHost: return {FailureKind::CertificateForAnotherHost};
    case platform::TlsCheck::HandshakeFailed: return {FailureKind::NoSecureConnection};
    case platform::TlsCheck::Ok: break;
  }
  switch (outcome.end) {
    case HttpReadEnd::NoAnswer: return {FailureKind::NoAnswer};
    case HttpReadEnd::HostNotFound: return {FailureKind::HostNotFound};
    case HttpReadEnd::SizeCap: return {FailureKind::TooLarge};
    case HttpReadEnd::TimeCap: return {FailureKind::TookTooLong};
    case HttpReadEnd::TlsError: return {FailureKind::NoSecureConnection};
    case HttpReadEnd::Stopped: return {FailureKind::Stopped};
    case HttpReadEnd::Closed:
    case HttpReadEnd::Silence:
    case HttpReadEnd::Cut: break;
  }
  if (outcome.status >= 500 && outcome.status <= 599) return {FailureKind::ServerError, outcome.status};
  // A site that refuses the client answers 403: no page without ads.
  if (outcome.status == 403) return {FailureKind::Blocked};
  // Waited out where the caller can (PacedHttpGet), within bounds.
  if (outcome.tooManyWaits) return {FailureKind::KeepsAskingToWait};
  if (outcome.waitRefusedSeconds > 0) return {FailureKind::AskedToWait, outcome.waitRefusedSeconds};
  if (outcome.status == 429) return {FailureKind::TooManyRequests};
  if (outcome.redirectLeft) return {FailureKind::RedirectLeftOver};
  if (outcome.cutShort || outcome.end == HttpReadEnd::Cut) return {FailureKind::CutShort};
  if (outcome.notRecognised) return {FailureKind::NotRecognised};
  return {};
}

namespace {

std::string Fetch(const WebAddress& page, HttpDisplay display, const std::string& userAgent, std::size_t maxBytes,
                  HttpOutcome& outcome) {
  const bool showStatus = display == HttpDisplay::StatusBar;
  if (showStatus) UI().ShowRequestLine("Get: " + ReadableLinkText(page));

  std::string response = Download(page, userAgent, maxBytes, outcome);

  if (showStatus) {
    std::uint32_t total = BytesThisRun.fetch_add(static_cast<std::uint32_t>(response.size())) +
                          static_cast<std::uint32_t>(response.size());
    UI().ShowBytesDownloaded(total);
  }
  AppSettings().SuperBytes += static_cast<std::int64_t>(response.size());
  outcome.status = HttpStatusOf(response);
  outcome.cutShort = HttpCutShort(response);
  outcome.redirectLeft = false;
  outcome.retryAfterSeconds = RetryAfterSeconds(response);
  return response;
}

// Whether to is the address of from's host and port on https.
bool SameHostOnHttps(const WebAddress& from, const WebAddress& to) {
  return to.secure && ToLower(to.host) == ToLower(from.host) && to.port == from.port;
}

// One request, sent again over TLS when a plain one is answered by a redirect
// to the same host and path on https.
std::string FetchUpgrading(const WebAddress& page, HttpDisplay display, const std::string& userAgent,
                           std::size_t maxBytes, HttpOutcome& outcome) {
  std::string response = Fetch(page, display, userAgent, maxBytes, outcome);
  if (page.host.empty() || page.secure) return response;
  WebAddress to;
  if (!HttpRedirectTarget(response, to) || !to.secure) return response;
  if (to.path.empty()) to.path = "/";
  if (!SameHostOnHttps(page, to) || to.path != page.path) return response;
  return Fetch(to, display, userAgent, maxBytes, outcome);
}

}  // namespace

std::string HttpPost(const WebAddress& page, std::string_view contentType, std::string_view body,
                     const std::string& userAgent, HttpOutcome* outcome, int capMs,
                     const std::function<bool()>& stop) {
  const StopDuring stopping(stop);
  HttpOutcome local;
  HttpOutcome& result = outcome != nullptr ? *outcome : local;
  result = HttpOutcome();
  if (HoldsControlOrSpace(page.host) || HoldsControlOrSpace(page.path) ||
      HoldsControlOrSpace(ReplaceAll(contentType, " ", ""))) {
    return std::string();
  }
  const RequestBody request{contentType, body};
  std::string response = Download(page, userAgent, kHttpMaxPostAnswerBytes, result, &request, capMs);
  AppSettings().SuperBytes += static_cast<std::int64_t>(response.size());
  result.status = HttpStatusOf(response);
  result.cutShort = HttpCutShort(response);
  result.retryAfterSeconds = RetryAfterSeconds(response);
  return response;
}

std::string HttpGet(const WebAddress& page, HttpRedirect redirect, HttpDisplay display, const std::string& userAgent,
                    HttpOutcome* outcome, std::size_t maxBytes, const std::function<bool()>& stop) {
  const StopDuring stopping(stop);
  HttpOutcome local;
  HttpOutcome& result = outcome != nullptr ? *outcome : local;
  // Text from a page (a link, a Location) never becomes part of a request.
  if (HoldsControlOrSpace(page.host) || HoldsControlOrSpace(ReplaceAll(page.path, " ", ""))) {
    result = HttpOutcome();
    return std::string();
  }
  result.redirectedTo.clear();
  WebAddress asked = page;
  if (asked.path.empty()) asked.path = "/";
  std::string response = FetchUpgrading(asked, display, userAgent, maxBytes, result);
  if (redirect != HttpRedirect::Follow) return response;

  // Read against the address asked: after a move to https a relative
  // Location is asked on plain http first, and moved again.
  WebAddress to;
  if (HttpRedirectToFollow(asked, response, to)) {
    result.redirectedTo = WebLinkText(to);
    // A second redirect is not followed: it comes back as it is.
    response = FetchUpgrading(to, display, userAgent, maxBytes, result);
  }
  result.redirectLeft = IsHttpRedirectStatus(result.status);
  return response;
}

}  // namespace vemtrix
