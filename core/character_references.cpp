/*
 * Decodes character references by scanning for each "&", replacing each one ReadReference
 * recognises with its UTF-8 character and copying the text between them in whole runs.
 * ReadableText first strips tags and comments into plain text, turning line breaks and br and p
 * tags into CR LF, then decodes that text and trims blanks and line breaks around it.
 */
#include "core/character_references.h"

#include <cstdint>

#include "core/text_encoding.h"

namespace vemtrix {
namespace {

// The character a code point is shown as; 0 when the reference stays as
// written. References to 128..159 name Windows-1252's characters of those
// bytes, as pages of the code page meant them ("&#150;" is the en dash).
std::uint32_t CharacterForCodePoint(std::uint32_t codePoint) {
  // Tab, LF and CR are the only control characters kept; other codes below 0x20 and anything past
  // U+10FFFF give 0, so the reference stays as written.
  if (codePoint == '\t' || codePoint == '\n' || codePoint == '\r') return codePoint;
  if (codePoint < 0x20 || codePoint > 0x10FFFF) return 0;
  // Example: "&#150;" gives 150, 0x96, which is looked up as the Windows-1252 byte 0x96.
  if (codePoint >= 0x80 && codePoint <= 0x9F) return Windows1252CodePoint(static_cast<unsigned char>(codePoint));
  return codePoint;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reference starting with the "&" at text[0]: its character and its
// length, or false when it is none this decoder replaces.
bool ReadReference(std::string_view text, std::uint32_t& character, std::size_t& length) {
  struct Named {
    std::string_view name;
    char byte;
  };
  static constexpr Named kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  // The shortest reference this decoder replaces, such as "&lt;" or "&#9;", has four characters,
  // so shorter text cannot hold one.
  if (text.size() < 4) return false;
  if (text[1] != '#') {
    for (const Named& named : kNamed) {
      if (text.substr(0, named.name.size()) == named.name) {
        character = static_cast<unsigned char>(named.byte);
        length = named.name.size();
        return true;
      }
    }
    return false;
  }
  const bool hex = text[2] == 'x' || text[2] == 'X';
  std::size_t i = hex ? 3 : 2;
  const std::size_t digitsStart = i;
  std::uint32_t value = 0;
  // At most eight digits are read, so the value stays within 32 bits; a ninth digit leaves i on a
  // digit rather than on ";", and the reference is refused.
  for (; i < text.size() && i - digitsStart < 8; ++i) {
    int digit = hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  // There must be at least one digit and a ";" right after the digits: "&#;", "&#36x;" and an
  // unclosed "&#36" all stay as written.
  if (i == digitsStart || i >= text.size() || text[i] != ';') return false;
  character = CharacterForCodePoint(value);
  if (character == 0) return false;
  length = i + 1;
  return true;
}

}  // namespace

void DecodeCharacterReferencesTo(std::string& out, std::string_view text) {
  std::size_t done = 0;
  // After a replacement, amp is set to the reference's last character, so the next find starts
  // just past it and no character inside a replaced reference is read as the start of another.
  for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
    std::uint32_t character = 0;
    std::size_t length = 0;
    // A "&" that is no reference is left inside the pending run that starts at done and is copied
    // with it later.
    if (amp < done || !ReadReference(text.substr(amp), character, length)) continue;
    out.append(text.substr(done, amp - done));
    AppendUtf8(out, character);
    done = amp + length;
    amp = done - 1;
  }
  out.append(text.substr(done));
}

std::string DecodeCharacterReferences(std::string_view text) {
  std::string out;
  // Text without any "&" is returned as a copy without a scan.
  if (text.find('&') == std::string_view::npos) return std::string(text);
  out.reserve(text.size());
  DecodeCharacterReferencesTo(out, text);
  return out;
}

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The tag's name in lower case: "<BR />" gives "br", "</p>" gives "p".
std::string TagName(std::string_view tag) {
  std::size_t at = 1;
  if (at < tag.size() && tag[at] == '/') ++at;
  std::string name;
  // OR with 0x20 turns an ASCII capital into its lower-case letter and leaves a lower-case one
  // unchanged.
  for (; at < tag.size() && IsLetter(tag[at]); ++at) name += static_cast<char>(tag[at] | 0x20);
  return name;
}

}  // namespace

std::string ReadableText(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      plain += "\r\n";
      // CR LF is consumed as one break, so "\r\n", a lone "\r" and a lone "\n" each give exactly
      // one CR LF.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // Only "<" followed by a letter, "/" or "!" can open a tag; in "a < b" the "<" is ordinary
    // text.
    const bool opensTag = c == '<' && i + 1 < text.size() &&
                          (IsLetter(text[i + 1]) || text[i + 1] == '/' || text[i + 1] == '!');
    if (!opensTag) {
      plain += c;
      ++i;
      continue;
    }
    const bool comment = text.substr(i, 4) == "<!--";
    // A comment ends at "-->" and may hold ">" inside it; any other tag ends at the first ">".
    const std::size_t close = comment ? text.find("-->", i + 4) : text.find('>', i + 1);
    // Unclosed: only the "<" is copied and the scan goes on from the next character, so the text
    // after it is kept.
    if (close == std::string_view::npos) {
      plain += c;
      ++i;
      continue;
    }
    const std::size_t end = close + (comment ? 3 : 1);
    if (!comment) {
      const std::string name = TagName(text.substr(i, end - i));
      if (name == "br" || name == "p") plain += "\r\n";
    }
    i = end;
  }
  // Decoding comes after the tags are removed, so "&lt;b&gt;" ends up as the visible text "<b>"
  // instead of being dropped as a tag.
  std::string decoded = DecodeCharacterReferences(plain);
  const std::size_t first = decoded.find_first_not_of(" \t\r\n");
  // Text that is all blanks and line breaks gives an empty string.
  if (first == std::string::npos) return std::string();
  const std::size_t last = decoded.find_last_not_of(" \t\r\n");
  return decoded.substr(first, last - first + 1);
}

}  // namespace vemtrix
