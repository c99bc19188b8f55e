#include "output/html_text.h"

#include <algorithm>
#include <vector>

#include "core/character_references.h"
#include "core/text.h"
#include "core/web_address.h"

namespace vemtrix {
namespace {

// The tags an ad text keeps as formatting (lower-case names): none can run,
// load or send anything once its attributes are gone. The ad pages' own
// blocks and headings (div, span, h1 to h6) are among them, so their texts
// render as they did. "a" and "img" are written anew from their address alone.
constexpr std::string_view kFormattingTags[] = {"br", "p",  "b",  "strong", "i",  "em", "u",  "ul", "ol",
                                                "li", "hr", "div", "span",  "h1", "h2", "h3", "h4", "h5", "h6"};
constexpr std::string_view kLinkTag = "a";
constexpr std::string_view kImageTag = "img";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The blanks that separate a tag's name and attributes for a browser.
bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool IsFormattingTag(std::string_view name) {
  for (std::string_view tag : kFormattingTags) {
    if (name == tag) return true;
  }
  return false;
}

struct Attribute {
  std::string name;  // lower-case
  std::string_view value;
};

// A tag as a browser reads it, from the "<" at text[0].
struct Tag {
  bool end = false;
  std::string name;  // lower-case
  std::vector<Attribute> attributes;
  std::size_t length = 0;  // through its ">"
};

enum class TagRead { Tag, NoTag, Unclosed };

// Reads the tag starting at text[0] the way a browser's tokenizer does:
// the name runs to a blank, "/" or ">"; attribute values may be quoted (a
// ">" inside quotes does not end the tag); of an attribute given twice the
// first counts. NoTag when "<" is not followed by a letter, or by "/" and a
// letter (a browser shows it as text); Unclosed when the text ends inside
// the tag (a browser drops the rest).
TagRead ReadTag(std::string_view text, Tag& tag) {
  std::size_t i = 1;
  tag.end = i < text.size() && text[i] == '/';
  if (tag.end) ++i;
  if (i >= text.size() || !IsLetter(text[i])) return TagRead::NoTag;
  const std::size_t nameStart = i;
  while (i < text.size() && !IsTagBlank(text[i]) && text[i] != '/' && text[i] != '>') ++i;
  tag.name = ToLower(text.substr(nameStart, i - nameStart));
  while (i < text.size()) {
    const char c = text[i];
    if (c == '>') {
      tag.length = i + 1;
      return TagRead::Tag;
    }
    if (IsTagBlank(c) || c == '/') {
      ++i;
      continue;
    }
    // An attribute name; a leading "=" belongs to it.
    const std::size_t nameAt = i++;
    while (i < text.size() && !IsTagBlank(text[i]) && text[i] != '/' && text[i] != '>' && text[i] != '=') ++i;
    Attribute attribute{ToLower(text.substr(nameAt, i - nameAt)), {}};
    std::size_t j = i;
    while (j < text.size() && IsTagBlank(text[j])) ++j;
    if (j < text.size() && text[j] == '=') {
      ++j;
      while (j < text.size() && IsTagBlank(text[j])) ++j;
      if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
        const std::size_t close = text.find(text[j], j + 1);
        if (close == std::string_view::npos) return TagRead::Unclosed;
        attribute.value = text.substr(j + 1, close - j - 1);
        i = close + 1;
      } else {
        const std::size_t valueStart = j;
        while (j < text.size() && !IsTagBlank(text[j]) && text[j] != '>') ++j;
        attribute.value = text.substr(valueStart, j - valueStart);
        i = j;
      }
    }
    bool given = false;
    for (const Attribute& earlier : tag.attributes) given = given || earlier.name == attribute.name;
    if (!given) tag.attributes.push_back(std::move(attribute));
  }
  return TagRead::Unclosed;
}

// The web address an attribute of the tag names, as a browser reads it
// (character references decoded, blanks at its ends dropped); empty when
// the attribute is missing or holds anything but an http or https address.
std::string AddressOf(const Tag& tag, std::string_view attributeName) {
  for (const Attribute& attribute : tag.attributes) {
    if (attribute.name != attributeName) continue;
    const std::string decoded = DecodeCharacterReferences(attribute.value);
    const std::string_view address = Trim(decoded, " \t\r\n\f");
    return IsWebLink(address) ? std::string(address) : std::string();
  }
  return std::string();
}

// An address as a double-quoted attribute value that a browser reads back
// unchanged.
std::string AddressAsAttribute(std::string_view address) {
  std::string out;
  for (char c : address) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Whether the "<!--" at text[open] opens a comment that a browser closes at
// the first ">" after it, gt: that ">" must end "-->" and come after the
// opener ("<!-->", "<!--->" and "--!>" end a comment early).
bool IsClosedComment(std::string_view text, std::size_t open, std::size_t gt) {
  constexpr std::string_view kOpen = "<!--";
  if (text.substr(open, kOpen.size()) != kOpen || gt == std::string_view::npos) return false;
  return gt >= open + kOpen.size() + 2 && text.substr(gt - 2, 3) == "-->";
}

// The tag as the page keeps it, or empty when it goes as text.
std::string KeptTag(std::string_view tagText, const Tag& tag) {
  if (IsFormattingTag(tag.name) || ((tag.name == kLinkTag || tag.name == kImageTag) && tag.end)) {
    if (tag.attributes.empty()) return std::string(tagText);
    return (tag.end ? "</" : "<") + tag.name + ">";
  }
  if (tag.name == kLinkTag || tag.name == kImageTag) {
    const bool link = tag.name == kLinkTag;
    const std::string address = AddressOf(tag, link ? "href" : "src");
    if (address.empty()) return std::string();
    return (link ? "<a href=\"" : "<img src=\"") + AddressAsAttribute(address) + "\">";
  }
  return std::string();
}

std::string EscapeEach(std::string_view text, std::string_view special) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (special.find(c) == std::string_view::npos) {
      out += c;
      continue;
    }
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
    }
  }
  return out;
}

}  // namespace

std::string AdTextAsHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  // The first ">" at or after a position, kept from one "<" to the next so
  // that a text full of "<!--" is read once.
  std::size_t gt = text.find('>');
  auto nextGt = [&](std::size_t from) {
    if (gt != std::string_view::npos && gt < from) gt = text.find('>', from);
    return gt;
  };
  while (i < text.size()) {
    const std::size_t open = text.find('<', i);
    if (open == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    if (const std::size_t end = nextGt(open); IsClosedComment(text, open, end)) {
      out.append(text.substr(open, end + 1 - open));
      i = end + 1;
      continue;
    }
    const std::string_view rest = text.substr(open);
    Tag tag;
    const TagRead read = ReadTag(rest, tag);
    if (read == TagRead::NoTag) {
      out += "&lt;";
      i = open + 1;
      continue;
    }
    // A tag the page does not keep is text, all of it: what a browser read
    // inside it never becomes markup. So is the rest after an unclosed one.
    const std::string_view tagText = read == TagRead::Tag ? rest.substr(0, tag.length) : rest;
    const std::string kept = read == TagRead::Tag ? KeptTag(tagText, tag) : std::string();
    out += kept.empty() ? ReplaceAll(tagText, "<", "&lt;") : kept;
    i = open + tagText.size();
  }
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

std::string TextAsHtml(std::string_view text) { return EscapeEach(text, "<>"); }

std::string TextAsAttribute(std::string_view text) { return EscapeEach(text, "<>\"' \t\r\n\f=`"); }

std::string LinkAsHtml(std::string_view link) {
  if (!IsWebLink(link)) return std::string();
  return EscapeEach(link, "<>\"'");
}

}  // namespace vemtrix
