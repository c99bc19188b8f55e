/*
 * Takes http and https links and catalog host entries apart into a WebAddress, and writes them
 * back as text. ParseWebLink and ParseHostText first refuse text with controls or spaces, then
 * match a scheme without regard to case and pass the rest to ParseAfterScheme, which splits host,
 * port and path. IsWebLink and ParseSchemeRelativeLink both go through ParseWebLink. HostText and
 * WebLinkText write a port only when it is nonzero, so a default port stays unwritten.
 * ReadableLinkText rewrites WebLinkText's output, turning runs of high-byte escapes back into
 * letters when they read as valid UTF-8 with no C1 control or direction mark.
 */
#include "core/web_address.h"

#include "core/text.h"
#include "core/text_encoding.h"

namespace vemtrix {

namespace {

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// Host, port and path of what follows the scheme.
bool ParseAfterScheme(std::string_view rest, WebAddress& address) {
  // The authority ends at the first '/'. With none, substr(0, npos) takes the whole text and the
  // path stays empty.
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  address.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
  address.port = 0;
  // Only the last ':' marks a port, so "a:b:8080" leaves "a:b" as the host, which the character
  // check below refuses.
  if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    // At most five digits keeps stoi from overflowing. "99999" and "0" pass this check but fail
    // the range check below.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    const int port = std::stoi(std::string(digits));
    if (port < 1 || port > 65535) return false;
    address.port = port;
    authority = authority.substr(0, colon);
  }
  // A text with no host before the port, such as ":80/x", fails here.
  if (authority.empty()) return false;
  for (char c : authority) {
    if (!IsHostCharacter(c)) return false;
  }
  address.host = std::string(authority);
  return true;
}

bool StartsWithScheme(std::string_view text, std::string_view scheme) {
  return text.size() >= scheme.size() && ToLower(text.substr(0, scheme.size())) == scheme;
}

}  // namespace

bool HoldsControlOrSpace(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return true;
  }
  return false;
}

bool ParseWebLink(std::string_view link, WebAddress& address) {
  if (HoldsControlOrSpace(link)) return false;
  if (StartsWithScheme(link, kHttpsScheme)) {
    address.secure = true;
    return ParseAfterScheme(link.substr(kHttpsScheme.size()), address);
  }
  if (StartsWithScheme(link, kHttpScheme)) {
    address.secure = false;
    return ParseAfterScheme(link.substr(kHttpScheme.size()), address);
  }
  return false;
}

bool IsWebLink(std::string_view link) {
  WebAddress address;
  return ParseWebLink(link, address);
}

CityAddress::CityAddress(std::string_view entry) : text(entry) {
  readable = ParseHostText(entry, address);
  // A failed parse may already have set the path or port before the host was refused, so the whole
  // address is reset.
  if (!readable) address = WebAddress();
}

bool ParseHostText(std::string_view text, WebAddress& address) {
  if (StartsWithScheme(text, kHttpsScheme) || StartsWithScheme(text, kHttpScheme)) {
    return ParseWebLink(text, address);
  }
  // With no scheme, the text is read as "name[:port][/path]" over plain http.
  if (HoldsControlOrSpace(text)) return false;
  address.secure = false;
  return ParseAfterScheme(text, address);
}

std::string NormaliseHost(std::string_view host) {
  WebAddress address;
  return ParseHostText(host, address) ? HostText(address) : std::string();
}

WebAddress PlainPage(std::string_view name, std::string_view path) {
  return WebAddress{false, std::string(name), 0, std::string(path)};
}

WebAddress SecurePage(std::string_view name, std::string_view path) {
  return WebAddress{true, std::string(name), 0, std::string(path)};
}

WebAddress AtPath(WebAddress address, std::string_view path) {
  address.path = std::string(path);
  return address;
}

bool ParseSchemeRelativeLink(std::string_view link, bool secure, WebAddress& address) {
  if (link.substr(0, 2) != "//") return false;
  // The scheme's name and colon, then the link's own "//".
  const std::string_view scheme = secure ? kHttpsScheme : kHttpScheme;
  return ParseWebLink(std::string(scheme.substr(0, scheme.size() - 2)) + std::string(link), address);
}

std::string_view WithoutScheme(std::string_view text) {
  for (const std::string_view scheme : {kHttpsScheme, kHttpScheme}) {
    if (StartsWithScheme(text, scheme)) return text.substr(scheme.size());
  }
  return text;
}

int PortOf(const WebAddress& address) {
  if (address.port != 0) return address.port;
  return address.secure ? 443 : 80;
}

std::string HostText(const WebAddress& address) {
  std::string text = address.secure ? std::string(kHttpsScheme) : std::string();
  text += address.host;
  if (address.port != 0) text += ":" + std::to_string(address.port);
  return text;
}

std::string WebLinkText(const WebAddress& address) {
  std::string text(address.secure ? kHttpsScheme : kHttpScheme);
  text += address.host;
  if (address.port != 0) text += ":" + std::to_string(address.port);
  return text + address.path;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of an escape "%XX" at text[at], or -1 when there is none.
int EscapedByteAt(std::string_view text, std::size_t at) {
  // Two characters must follow the '%', so at + 2 has to lie inside text.
  if (at + 2 >= text.size() || text[at] != '%') return -1;
  const int high = HexValue(text[at + 1]);
  const int low = HexValue(text[at + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

std::string ReadableLinkText(const WebAddress& address) {
  const std::string link = WebLinkText(address);
  const std::string_view text = link;
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // A run of escapes of bytes above ASCII.
    std::string bytes;
    std::size_t end = at;
    // The run stops at the first escape below 0x80 or at any other character, so "%C3%A9%20"
    // gathers only C3 A9.
    for (int byte; (byte = EscapedByteAt(text, end)) >= 0x80; end += 3)
      bytes.push_back(static_cast<char>(byte));
    if (bytes.empty()) {
      out.push_back(text[at++]);
      continue;
    }
    // Only text that reads whole in UTF-8, with no control character
    // (U+0080 to U+009F) and no mark that turns the line's direction round.
    bool readable = IsValidUtf8(bytes);
    for (std::size_t i = 0; readable && i + 1 < bytes.size(); ++i)
      readable = !(bytes[i] == '\xC2' && static_cast<unsigned char>(bytes[i + 1]) < 0xA0);
    for (const char* mark : {"\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066",
                             "\u2067", "\u2068", "\u2069"})
      readable = readable && bytes.find(mark) == std::string::npos;
    // A run that is not readable is copied back as its escapes, unchanged. For example, "%C3%A9"
    // shows as "é", while a lone "%C3" stays as it is.
    out += readable ? bytes : std::string(text.substr(at, end - at));
    at = end;
  }
  return out;
}

}  // namespace vemtrix
