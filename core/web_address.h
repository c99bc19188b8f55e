// Web addresses: the one parser and the one writer of "http://" and
// "https://" links and of the hosts the program downloads from. Everything
// that takes an address apart (downloads, redirects, ad links, outputs, the
// catalogs) goes through here, so every place reads an address the same way.
#pragma once

#include <string>
#include <string_view>

namespace vemtrix {

struct WebAddress {
  bool secure = false;  // "https://"
  std::string host;     // the name as written (letters, digits, ".", "-", "_")
  int port = 0;         // 0: the scheme's own (80, 443)
  std::string path;     // from the first "/" after the host on; empty when none
};

inline constexpr std::string_view kHttpScheme = "http://";
inline constexpr std::string_view kHttpsScheme = "https://";

// A city's catalog address, read once (when a search plan is made): its
// text as the catalog gives it, shown and listed as it is, and the address
// read from it by ParseHostText (readable false, and address empty, when no
// host can be read from it).
struct CityAddress {
  CityAddress() = default;
  CityAddress(std::string_view entry);
  CityAddress(const char* entry) : CityAddress(std::string_view(entry)) {}
  CityAddress(const std::string& entry) : CityAddress(std::string_view(entry)) {}
  std::string text;
  WebAddress address;
  bool readable = false;
};

// Reads an absolute link: "http://" or "https://" (either in any case), a
// host of letters, digits, ".", "-" and "_", an optional ":port" (1 to
// 65535) and the path. False for anything else, and for a link holding a
// control character or a space anywhere: such text never reaches a request
// or the shell.
bool ParseWebLink(std::string_view link, WebAddress& address);
// Whether link is a web page's address that may be opened or fetched.
bool IsWebLink(std::string_view link);

// Reads a host as the program keeps it in catalogs and passes it to the
// downloader: "name", "name:port", "http://name[:port][/path]" or
// "https://name[:port][/path]". The path is kept apart (a city's address may
// go on to a page of its own). False when no host can be read.
bool ParseHostText(std::string_view text, WebAddress& address);

// The link of an address: scheme, host, ":port" when one was given, path.
std::string WebLinkText(const WebAddress& address);
// The link as a person reads it: WebLinkText with each run of escaped bytes
// that spells letters beyond ASCII in UTF-8 ("v%C3%A9lo") shown as those
// letters ("vélo"); every other escape stays as it is.
std::string ReadableLinkText(const WebAddress& address);
// The host as the downloader takes it: "name[:port]" for http,
// "https://name[:port]" for https.
std::string HostText(const WebAddress& address);
// The page at path on the host called name, over plain http or https.
WebAddress PlainPage(std::string_view name, std::string_view path);
WebAddress SecurePage(std::string_view name, std::string_view path);
// The same host's page at path.
WebAddress AtPath(WebAddress address, std::string_view path);
// Host normalisation: the host of a catalog's city address as the
// downloader takes it (ParseHostText, HostText): "http://" and a path
// (a trailing "/" or a city page's own) go; "https://" stays, in lower case,
// so that the download goes over TLS. Empty when no host can be read.
std::string NormaliseHost(std::string_view host);
// Reads a link that names no scheme ("//name/path") with the scheme of
// secure; false as ParseWebLink is.
bool ParseSchemeRelativeLink(std::string_view link, bool secure, WebAddress& address);
// The text without a leading "http://" or "https://" (either in any case).
std::string_view WithoutScheme(std::string_view text);
// The port the connection goes to.
int PortOf(const WebAddress& address);

// Whether text holds a byte below 0x21 or DEL: a line break, a tab, a space
// or another control character.
bool HoldsControlOrSpace(std::string_view text);

}  // namespace vemtrix
