/*
 * Reads and writes the program's CSV lines. ReadCsvFields splits a plain comma list whose fields
 * may be quoted but hold no escapes. EscapeCsvTextTo and ReadEscapedFieldsInto form a pair: a
 * backslash escapes a backslash or a quote, and every line break is written as \n and read back as
 * CR LF. AppendCsvRow quotes each field, encodes it by its CsvText kind and ends the row with CR
 * LF.
 */
#include "core/csv_fields.h"

#include <algorithm>
#include <cstring>

namespace vemtrix {

std::vector<std::string> ReadCsvFields(std::string_view line, int count) {
  // A count of zero or less gives an empty vector and no reading; fields that the line does not
  // reach stay empty.
  std::vector<std::string> fields(count > 0 ? static_cast<std::size_t>(count) : 0);
  std::size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    std::size_t comma;
    // Quoted field: taken up to the next quote with no escapes; anything between that quote and
    // the next comma is dropped.
    if (pos < line.size() && line[pos] == '"') {
      const std::size_t close = line.find('"', pos + 1);
      // An unclosed quote takes the rest of the line and ends the read.
      if (close == std::string_view::npos) {
        fields[i] = line.substr(pos + 1);
        break;
      }
      fields[i] = line.substr(pos + 1, close - pos - 1);
      comma = line.find(',', close + 1);
    } else {
      comma = line.find(',', pos);
      // Unquoted field: runs up to the comma, or to the line's end when there is none, with
      // trailing spaces trimmed; leading spaces were skipped above.
      std::string_view field = line.substr(pos, comma == std::string_view::npos ? comma : comma - pos);
      while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
      fields[i] = field;
    }
    // With no comma left, the remaining fields stay empty.
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return fields;
}

void EscapeCsvTextTo(std::string& out, std::string_view text) {
  std::size_t plain = 0;  // start of the run of characters that need nothing
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Characters that need no escape are skipped here and later appended as one run.
    if (c != '\\' && c != '"' && c != '\r' && c != '\n' && c != '\f') continue;
    out.append(text.data() + plain, i - plain);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r':
        // Example: "a\r\nb" is written as a\nb with a literal backslash and n, the same as "a\nb";
        // a lone CR, LF or form feed also becomes \n.
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one line break
        out += "\\n";
        break;
      default: out += "\\n";
    }
    plain = i + 1;
  }
  out.append(text.data() + plain, text.size() - plain);
}

std::size_t ReadEscapedFieldsInto(std::string_view line, std::string* fields, std::size_t count) {
  // All count fields are cleared first, so fields past the returned count are empty rather than
  // holding earlier text.
  for (std::size_t i = 0; i < count; ++i) fields[i].clear();
  const char* p = line.data();
  const char* const end = p + line.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::string& field = fields[i];
    const char* open = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
    // Returns how many fields were opened before the quotes ran out.
    if (open == nullptr) return i;
    p = open + 1;
    // Plain runs are copied whole; memchr finds the next quote and backslash.
    for (;;) {
      std::size_t left = static_cast<std::size_t>(end - p);
      const char* quote = static_cast<const char*>(std::memchr(p, '"', left));
      // The backslash search stops at the quote, so in \" the backslash is found first and its
      // escape is handled, and the escaped quote never closes the field.
      const char* slash = static_cast<const char*>(std::memchr(p, '\\', quote ? static_cast<std::size_t>(quote - p) : left));
      if (slash == nullptr) {
        const char* stop = quote ? quote : end;
        field.append(p, static_cast<std::size_t>(stop - p));
        // A field whose closing quote is missing takes the rest of the line.
        p = quote ? quote + 1 : end;
        break;
      }
      field.append(p, static_cast<std::size_t>(slash - p));
      if (slash + 1 >= end) {  // a backslash that ends the line stays
        field += '\\';
        p = end;
        break;
      }
      char next = slash[1];
      if (next == '\\') field += '\\';
      else if (next == '"') field += '"';
      else if (next == 'n') field += "\r\n";
      else {
        // An unknown escape keeps both characters: \t stays as a backslash followed by t.
        field += '\\';
        field += next;
      }
      p = slash + 2;
    }
  }
  return count;
}

std::vector<std::string> ReadAllEscapedFields(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos) return fields;
    // The field runs to its closing quote: past escaped quotes and backslashes.
    std::size_t close = open + 1;
    while (close < line.size() && line[close] != '"') close += line[close] == '\\' ? 2 : 1;
    fields.emplace_back();
    // Each field, cut from its opening quote through its closing one, is decoded alone by
    // ReadEscapedFieldsInto with a count of one.
    ReadEscapedFieldsInto(line.substr(open, std::min(close + 1, line.size()) - open), &fields.back(), 1);
    // A field without a closing quote is the last one read.
    if (close >= line.size()) return fields;
    line.remove_prefix(close + 1);
  }
}

namespace {

void AppendFlattened(std::string& out, std::string_view text) {
  for (char c : text) {
    // Quotes become apostrophes and each CR or LF becomes a space, so a CR LF gives two spaces and
    // the field stays on one line.
    if (c == '"') {
      out += '\'';
    } else if (c == '\r' || c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
}

void AppendForSpreadsheet(std::string& out, std::string_view text) {
  // A formula's first characters, and the tab and carriage return a
  // spreadsheet skips before one.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) out += '\'';
  // Each quote is doubled, as spreadsheets expect inside a quoted field: a"b is written as a""b.
  for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"')) {
    out.append(text.substr(0, quote + 1));
    out += '"';
    text.remove_prefix(quote + 1);
  }
  out.append(text);
}

void AppendRow(std::string& out, const CsvField* fields, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += '"';
    switch (fields[i].text) {
      // AsIs adds nothing: the value goes between the quotes exactly as given.
      case CsvText::AsIs: out += fields[i].value; break;
      case CsvText::Escaped: EscapeCsvTextTo(out, fields[i].value); break;
      case CsvText::Flattened: AppendFlattened(out, fields[i].value); break;
      case CsvText::Spreadsheet: AppendForSpreadsheet(out, fields[i].value); break;
    }
    out += '"';
  }
  // Every row ends with CR LF, including the last.
  out += "\r\n";
}

}  // namespace

void AppendCsvRow(std::string& out, std::initializer_list<CsvField> fields) {
  AppendRow(out, fields.begin(), fields.size());
}

void AppendCsvRow(std::string& out, const std::vector<CsvField>& fields) {
  AppendRow(out, fields.data(), fields.size());
}

}  // namespace vemtrix
