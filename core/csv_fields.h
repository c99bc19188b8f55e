// Comma-separated values as the program reads and writes them: the one
// reading dialect of every comma-separated input, the one field writer of
// every comma-separated output (catalogs, saved searches, CSV export), and
// the backslash escaping of free text in saved searches and CSV files.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vemtrix {

// The reading dialect: fields 1 to count of one line (no line end). Spaces
// before a field are skipped; a field that begins with a double quote runs
// to the next double quote (commas included, anything up to the following
// comma ignored; an unclosed quote runs to the line's end); any other field
// runs to the next comma, trailing spaces dropped. Fields beyond the line's
// last read as empty.
std::vector<std::string> ReadCsvFields(std::string_view line, int count);

// Backslash, double quote and line breaks escaped for a quoted field
// (CR LF, a lone CR, LF or form feed each become backslash and "n").
void EscapeCsvTextTo(std::string& out, std::string_view text);

// The first count double-quoted fields of a saved result line into existing
// strings (so a loop over many lines reuses them), escapes undone (backslash
// and "n" gives CR LF; an unknown escape keeps both characters); returns how
// many the line holds (up to count); the others are empty.
std::size_t ReadEscapedFieldsInto(std::string_view line, std::string* fields, std::size_t count);
// Every double-quoted field of the line, escapes undone.
std::vector<std::string> ReadAllEscapedFields(std::string_view line);

// How a value goes between its double quotes.
enum class CsvText {
  AsIs,      // unchanged
  Escaped,   // EscapeCsvTextTo
  Flattened,  // a double quote becomes a single quote, a line break a space
  Spreadsheet  // a double quote doubled, everything else as it is (RFC 4180),
               // and an apostrophe before a value that begins with "=", "+",
               // "-", "@", a tab or a carriage return, so that a spreadsheet
               // reads it as text, never as a formula
};
struct CsvField {
  std::string_view value;
  CsvText text = CsvText::Escaped;
};

// Appends one row: every value in double quotes, commas between, CR LF at
// the end.
void AppendCsvRow(std::string& out, std::initializer_list<CsvField> fields);
void AppendCsvRow(std::string& out, const std::vector<CsvField>& fields);

}  // namespace vemtrix
