/*
 * Converts text between UTF-8 and the single-byte Windows-1252 and Latin-9 encodings, for files,
 * forms and downloaded pages. FileBytesFor writes text as ASCII, as Windows-1252 when those bytes
 * read back unchanged, or else as UTF-8 behind a byte-order mark, and TextOfFileBytes reads each
 * form back. PageTextInUtf8 picks a page's charset from a byte-order mark, the Content-Type, a
 * declaration near its top or the caller's default, in that order.
 */
#include "core/text_encoding.h"


namespace vemtrix {
namespace {

// Windows-1252's characters for bytes 0x80..0x9F; 0 where the code page
// has none (the byte then stands for the control character of its number).
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Lowers only A to Z, so the bytes of multibyte UTF-8 sequences pass unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The small letter of a capital one (codePoint itself when it is none).
std::uint32_t SmallLetter(std::uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  // In these ranges capitals are even and small letters odd, so setting bit 0 pairs them: 0x100
  // gives 0x101.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
  // Here capitals are odd: 0x139 gives 0x13A, while an even code is already small.
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) != 0 ? c + 1 : c;
  if (c == 0x178) return 0xFF;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Only the eight listed bytes differ from their own number; every other byte is the code point of
// the same value.
std::uint32_t Latin9CodePoint(unsigned char byte) {
  switch (byte) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return byte;
  }
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    // A replacement result marks invalid input unless the bytes read were the replacement
    // character's own encoding, which is kept as valid text.
    if (NextCodePoint(text, at) == kReplacementCharacter &&
        text.substr(start, at - start) != "\xEF\xBF\xBD") {
      return false;
    }
  }
  return true;
}

// Copies valid text as it is; otherwise each sequence is re-encoded from what NextCodePoint
// returns for it.
std::string ValidUtf8(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++at;
      continue;
    }
    AppendUtf8(out, NextCodePoint(text, at));
  }
  return out;
}

std::uint32_t Windows1252CodePoint(unsigned char byte) {
  if (byte < 0x80 || byte > 0x9F) return byte;
  const std::uint16_t code = kCp1252High[byte - 0x80];
  // A hole in the table leaves the byte standing for itself: 0x81 finds 0 and gives 0x81.
  return code != 0 ? code : byte;
}

int Windows1252Byte(std::uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  // A code from 0x80 to 0x9F has a byte only where the table has a hole, since elsewhere that byte
  // means another character: 0x81 gives 0x81, 0x80 gives -1.
  if (code <= 0x9F) return kCp1252High[code - 0x80] == 0 ? static_cast<int>(code) : -1;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == code) return 0x80 + i;
  }
  return -1;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  // Every byte has a character, so this conversion cannot fail.
  if (IsAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes) AppendUtf8(out, Windows1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

bool FitsWindows1252(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    if (Windows1252Byte(NextCodePoint(text, at)) < 0) return false;
  }
  return true;
}

namespace {

// Whether some line of bytes holds a byte above ASCII and is valid UTF-8:
// such a line would be read back as UTF-8 (UndeclaredTextInUtf8), so the
// text is not written in Windows-1252.
bool HoldsUtf8Line(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    // Lines end at LF and exclude it, so a CR stays on its line; a last line without LF is checked
    // too.
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(at, end - at);
    if (!IsAscii(line) && IsValidUtf8(line)) return true;
    at = end + 1;
  }
  return false;
}

// The Windows-1252 bytes text is written as; false when it is written in
// UTF-8: a character lacks a byte, or the bytes would read back as something
// else (valid UTF-8 such as "Ã©"'s, or "ï»¿"'s byte-order mark).
bool Windows1252FileBytes(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (!FitsWindows1252(text)) return false;
  // A character's Windows-1252 byte is never longer than its UTF-8 form.
  bytes.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) bytes += static_cast<char>(Windows1252Byte(NextCodePoint(text, at)));
  // ASCII text always reads back as it is; otherwise the bytes are refused when any line would
  // pass as UTF-8 or they begin with the byte-order mark, since TextOfFileBytes would then not
  // read them as Windows-1252.
  return IsAscii(text) || (!HoldsUtf8Line(bytes) && !bytes.starts_with(kUtf8ByteOrderMark));
}

}  // namespace

bool NeedsUtf8File(std::string_view text) {
  std::string bytes;
  return !Windows1252FileBytes(text, bytes);
}

// Tried in order: ASCII as it is, Windows-1252 when it reads back unchanged, else UTF-8 with
// invalid sequences replaced and a byte-order mark in front so TextOfFileBytes knows it.
std::string FileBytesFor(std::string text) {
  if (IsAscii(text)) return text;
  std::string bytes;
  if (Windows1252FileBytes(text, bytes)) return bytes;
  text = ValidUtf8(text);
  text.insert(0, kUtf8ByteOrderMark);
  return text;
}

// For text sent in a Windows-1252 form: a character without a byte goes as a decimal reference, so
// code 945 is sent as "&#945;".
std::string Windows1252FormBytes(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::uint32_t code = NextCodePoint(text, at);
    const int byte = Windows1252Byte(code);
    if (byte >= 0) {
      out += static_cast<char>(byte);
    } else {
      out += "&#" + std::to_string(code) + ";";
    }
  }
  return out;
}

std::string UndeclaredTextInUtf8(std::string_view bytes) {
  // Pure ASCII is valid UTF-8 and comes back unchanged; only text that is not valid UTF-8 as a
  // whole is read byte by byte as Windows-1252.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

std::string TextOfFileBytes(std::string_view bytes) {
  // A byte-order mark means UTF-8, which is stripped and cleaned; anything else is UTF-8 when
  // valid, else Windows-1252.
  if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    return ValidUtf8(bytes.substr(kUtf8ByteOrderMark.size()));
  }
  return UndeclaredTextInUtf8(bytes);
}

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (std::size_t at = 0; at < out.size();) {
    const auto byte = static_cast<unsigned char>(out[at]);
    if (byte < 0x80) {
      out[at] = AsciiLower(out[at]);
      ++at;
      continue;
    }
    const std::size_t start = at;
    const std::uint32_t code = NextCodePoint(out, at);
    const std::uint32_t small = SmallLetter(code);
    if (small == code) continue;
    // Every capital this folds has a small letter of its own length.
    std::string encoded;
    AppendUtf8(encoded, small);
    // Replacing only when the small letter's encoding is as long as the capital's keeps at and
    // every later position valid; a letter whose two forms differ in length stays as it is.
    if (encoded.size() == at - start) out.replace(start, encoded.size(), encoded);
  }
  return out;
}

// ---------------------------------------------------------------- pages

namespace {

// How far into a page its own declaration is looked for (saved pages put it
// a few kilobytes down, after their scripts' first lines).
constexpr std::size_t kDeclarationReach = 8192;

// Takes lowered text only: a quote, space, semicolon or closing bracket ends a label.
bool IsLabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
}

// The label after "charset" or "encoding" at `at` in lowered text: "=",
// then an optional quote; Unknown when none follows.
PageCharset LabelAfter(std::string_view lowered, std::size_t at) {
  while (at < lowered.size() && (lowered[at] == ' ' || lowered[at] == '\t')) ++at;
  // Only spaces and tabs may stand before the "=": text reading = "UTF-8" once lowered gives utf-8
  // and Utf8, while "charset;" gives Unknown.
  if (at >= lowered.size() || lowered[at] != '=') return PageCharset::Unknown;
  ++at;
  while (at < lowered.size() && (lowered[at] == ' ' || lowered[at] == '"' || lowered[at] == '\'')) ++at;
  std::size_t end = at;
  while (end < lowered.size() && IsLabelChar(lowered[end])) ++end;
  return CharsetOfLabel(lowered.substr(at, end - at));
}

}  // namespace

PageCharset CharsetOfLabel(std::string_view label) {
  while (!label.empty() && (label.front() == ' ' || label.front() == '"' || label.front() == '\'')) label.remove_prefix(1);
  while (!label.empty() && (label.back() == ' ' || label.back() == '"' || label.back() == '\'')) label.remove_suffix(1);
  std::string name(label);
  for (char& c : name) c = AsciiLower(c);
  // The name must match exactly after trimming and lowering; ASCII names are read as Windows-1252,
  // and an empty label is Unknown.
  static constexpr std::string_view kUtf8[] = {"utf-8", "utf8", "unicode-1-1-utf-8"};
  static constexpr std::string_view kWindows1252[] = {
      "windows-1252", "cp1252",     "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "iso88591", "latin1",
      "l1",           "iso-ir-100", "us-ascii", "ascii",      "cp819",     "ibm819",     "csisolatin1", "ansi_x3.4-1968"};
  static constexpr std::string_view kLatin9[] = {"iso-8859-15", "iso8859-15", "iso_8859-15", "latin9", "latin-9", "l9"};
  for (std::string_view known : kUtf8) {
    if (name == known) return PageCharset::Utf8;
  }
  for (std::string_view known : kWindows1252) {
    if (name == known) return PageCharset::Windows1252;
  }
  for (std::string_view known : kLatin9) {
    if (name == known) return PageCharset::Latin9;
  }
  return PageCharset::Unknown;
}

PageCharset CharsetOfContentType(std::string_view contentType) {
  std::string lowered(contentType);
  for (char& c : lowered) c = AsciiLower(c);
  const std::size_t at = lowered.find("charset");
  // The first "charset" in the header counts, and 7 is its length: "text/html;
  // charset=ISO-8859-15" gives Latin9.
  return at == std::string::npos ? PageCharset::Unknown : LabelAfter(lowered, at + 7);
}

PageCharset CharsetDeclaredIn(std::string_view page) {
  if (page.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) return PageCharset::Utf8;
  std::string lowered(page.substr(0, kDeclarationReach));
  for (char& c : lowered) c = AsciiLower(c);
  const std::size_t body = lowered.find("<body");
  // Only the head is searched: the first kDeclarationReach bytes, cut at "<body", so text in the
  // body cannot declare the page's charset.
  if (body != std::string::npos) lowered.resize(body);
  // An XML declaration comes first in its document.
  const std::size_t xml = lowered.find("<?xml");
  // The XML declaration counts only as the first thing after white space; it runs to "?>" or,
  // unclosed, to the end of the searched text, and 8 is the length of "encoding".
  if (xml != std::string::npos && lowered.find_first_not_of(" \t\r\n") == xml) {
    const std::size_t close = lowered.find("?>", xml);
    const std::string_view declaration = std::string_view(lowered).substr(xml, close == std::string::npos ? close : close - xml);
    const std::size_t encoding = declaration.find("encoding");
    // An encoding named here ends the search even when its label is Unknown, so meta tags are not
    // looked at then.
    if (encoding != std::string::npos) return LabelAfter(declaration, encoding + 8);
  }
  // Each meta tag up to its '>' is tried in turn, which finds both a charset attribute and a
  // charset inside a content value; a tag whose label is unknown passes to the next.
  for (std::size_t meta = lowered.find("<meta"); meta != std::string::npos; meta = lowered.find("<meta", meta + 5)) {
    const std::size_t close = lowered.find('>', meta);
    const std::string_view tag = std::string_view(lowered).substr(meta, close == std::string::npos ? close : close - meta);
    const std::size_t charset = tag.find("charset");
    if (charset == std::string::npos) continue;
    const PageCharset named = LabelAfter(tag, charset + 7);
    if (named != PageCharset::Unknown) return named;
  }
  return PageCharset::Unknown;
}

std::string PageTextInUtf8(std::string_view page, std::string_view contentType, PageCharset undeclared) {
  PageCharset charset = PageCharset::Unknown;
  // A byte-order mark outweighs every label, as in browsers.
  if (page.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    return ValidUtf8(page.substr(kUtf8ByteOrderMark.size()));
  }
  charset = CharsetOfContentType(contentType);
  if (charset == PageCharset::Unknown) charset = CharsetDeclaredIn(page);
  if (charset == PageCharset::Unknown) {
    // An undeclared page with a Windows-1252 default is still read as UTF-8 when it is valid
    // UTF-8, while a page declared Windows-1252 is converted byte by byte without that check.
    if (undeclared == PageCharset::Windows1252) return UndeclaredTextInUtf8(page);
    charset = undeclared;
  }
  switch (charset) {
    case PageCharset::Windows1252: return Windows1252ToUtf8(page);
    case PageCharset::Latin9: {
      // Decoded byte by byte through Latin9CodePoint; an ASCII page is returned as it is.
      if (IsAscii(page)) return std::string(page);
      std::string out;
      out.reserve(page.size() + page.size() / 8);
      for (const char c : page) AppendUtf8(out, Latin9CodePoint(static_cast<unsigned char>(c)));
      return out;
    }
    case PageCharset::Utf8:
    // UTF-8 and a still-unknown charset both end at ValidUtf8, so invalid sequences come back
    // replaced.
    case PageCharset::Unknown: break;
  }
  return ValidUtf8(page);
}

}  // namespace vemtrix
