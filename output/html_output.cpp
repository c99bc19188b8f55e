#include "output/html_output.h"

#include <cstdio>
#include <vector>

#include "core/current_search.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "core/price.h"
#include "output/html_text.h"

namespace vemtrix {
namespace {

// The mark the deep scan gives an expired posting.
constexpr std::string_view kExpiredDate = "0000-00-00";

// The macros of the header and of the item.
enum class Macro { Timestamp, Name, Item, Price, Link, Title, Counter, New, Date, City, Section, Description };
struct MacroName {
  std::string_view marker;
  Macro macro;
};
constexpr MacroName kHeaderMacros[] = {
    {"**TIMESTAMP**", Macro::Timestamp}, {"**NAME**", Macro::Name}, {"**ITEM**", Macro::Item}};
constexpr MacroName kItemMacros[] = {
    {"**ITEMPRICE**", Macro::Price},   {"**ITEMLINK**", Macro::Link},       {"**ITEMTITLE**", Macro::Title},
    {"**COUNTER**", Macro::Counter},   {"**NEW**", Macro::New},             {"**ITEMDATE**", Macro::Date},
    {"**ITEMCITY**", Macro::City},     {"**ITEMSECTION**", Macro::Section}, {"**DESCRIPTION**", Macro::Description}};

// One macro of a template, with the template text before it.
struct TemplatePart {
  std::string_view before;
  Macro macro;
  bool inTag;  // inside a tag (an attribute's value): the value is escaped for it
};
// A template read once: its parts in order, and the text after the last.
struct ReadTemplate {
  std::vector<TemplatePart> parts;
  std::string_view tail;
};

// Where a browser is in the template: page text (or a comment), inside a
// tag, or in an attribute's value that is quoted, unquoted or about to begin.
enum class Place { Text, Comment, Tag, ValueStart, Quoted, Unquoted };

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Finds the macros of the template in one pass, left to right (a marker is
// taken where it begins first), and notes for each whether it stands inside
// a tag. Text that a macro places is never read here, so a value holding a
// marker stays as it is.
template <std::size_t N>
ReadTemplate ReadMacros(std::string_view text, const MacroName (&macros)[N]) {
  ReadTemplate read;
  Place place = Place::Text;
  char quote = 0;
  std::size_t from = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '*') {
      const MacroName* found = nullptr;
      for (const MacroName& macro : macros) {
        if (text.substr(i, macro.marker.size()) == macro.marker) found = &macro;
      }
      if (found != nullptr) {
        if (place == Place::ValueStart) place = Place::Unquoted;
        read.parts.push_back({text.substr(from, i - from), found->macro, place != Place::Text && place != Place::Comment});
        i += found->marker.size();
        from = i;
        continue;
      }
    }
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : 0;
    switch (place) {
      case Place::Text:
        if (text.substr(i, 4) == "<!--") {
          place = Place::Comment;
          i += 3;
        } else if (c == '<' && (IsLetter(next) || next == '/' || next == '!' || next == '?')) {
          place = Place::Tag;
        }
        break;
      case Place::Comment:
        if (text.substr(i, 3) == "-->") {
          place = Place::Text;
          i += 2;
        }
        break;
      case Place::Tag:
        if (c == '>') place = Place::Text;
        if (c == '=') place = Place::ValueStart;
        break;
      case Place::ValueStart:
        if (c == '"' || c == '\'') {
          quote = c;
          place = Place::Quoted;
        } else if (c == '>') {
          place = Place::Text;
        } else if (!IsBlank(c)) {
          place = Place::Unquoted;
        }
        break;
      case Place::Quoted:
        if (c == quote) place = Place::Tag;
        break;
      case Place::Unquoted:
        if (c == '>') place = Place::Text;
        if (IsBlank(c)) place = Place::Tag;
        break;
    }
    ++i;
  }
  read.tail = text.substr(from);
  return read;
}

// The template with each macro replaced by value(macro, inTag).
template <typename Value>
std::string Fill(const ReadTemplate& read, const Value& value) {
  std::string out;
  for (const TemplatePart& part : read.parts) {
    out.append(part.before);
    out += value(part.macro, part.inTag);
  }
  out.append(read.tail);
  return out;
}

// A text from a site, or the search's name, as the place it goes may hold it.
std::string PlacedText(std::string_view text, bool inTag) { return inTag ? TextAsAttribute(text) : TextAsHtml(text); }

}  // namespace

std::string HtmlTimestamp(const platform::LocalDateTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d-%02d-%04d", now.hour, now.minute, now.second, now.month,
                now.day, now.year);
  return text;
}

std::string HtmlPageText(const OutputRecords& records, const Settings& settings) {
  const ReadTemplate item = ReadMacros(settings.HTMLitem, kItemMacros);
  std::string items;
  ForEachRecordInScope(records, [&](std::int32_t index, const SearchResult& row, std::int32_t price) {
    if (row.date == kExpiredDate) return;
    items += Fill(item, [&](Macro macro, bool inTag) -> std::string {
      switch (macro) {
        case Macro::Price: return PriceText(price);
        case Macro::Link: return LinkAsHtml(row.link);
        case Macro::Title: return PlacedText(row.title, inTag);
        case Macro::Counter: return std::to_string(index);
        case Macro::New: return row.newFlag.empty() ? "" : "NEW";
        case Macro::Date: return PlacedText(row.date, inTag);
        case Macro::City: return PlacedText(row.city, inTag);
        case Macro::Section: return PlacedText(row.section, inTag);
        case Macro::Description: return inTag ? TextAsAttribute(row.fullText) : AdTextAsHtml(row.fullText);
        default: return std::string();
      }
    });
  });
  const ReadTemplate header = ReadMacros(settings.HTMLheader, kHeaderMacros);
  const std::string timestamp = HtmlTimestamp(platform::LocalNow());
  return Fill(header, [&](Macro macro, bool inTag) -> std::string {
    switch (macro) {
      case Macro::Timestamp: return timestamp;
      case Macro::Name: return PlacedText(Trim(CurrentSearch().name), inTag);
      case Macro::Item: return items;
      default: return std::string();
    }
  });
}

namespace {

// Where the page's <head> tag ends ("<head>" or "<head ...>", never a
// "<header>" of a template before it); npos without one.
std::size_t HeadTagEnd(const std::string& page) {
  const std::string lowered = ToLower(page);
  for (std::size_t at = lowered.find("<head"); at != std::string::npos; at = lowered.find("<head", at + 5)) {
    const char next = at + 5 < lowered.size() ? lowered[at + 5] : '\0';
    if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n') return lowered.find('>', at);
  }
  return std::string::npos;
}

}  // namespace

std::string HtmlFileBytes(std::string page) {
  if (NeedsUtf8File(page)) {
    // The page says so itself too, for a browser that reads it without
    // minding the byte-order mark.
    const std::size_t close = HeadTagEnd(page);
    if (close != std::string::npos) page.insert(close + 1, "<meta charset=\"utf-8\">");
  }
  return FileBytesFor(std::move(page));
}

bool WriteHtml(const std::string& path, const OutputRecords& records, const Settings& settings) {
  platform::FileProblem problem = platform::FileProblem::None;
  if (!platform::WriteWholeFile(path, HtmlFileBytes(HtmlPageText(records, settings)), &problem)) {
    ReportOutputWriteFailure(path, problem);
    return false;
  }
  return true;
}

}  // namespace vemtrix
