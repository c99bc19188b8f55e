// A small reader of JSON text (RFC 8259), for the lists some sites publish
// as JSON. It builds a tree of values and refuses anything malformed; it is
// safe on hostile input: nesting, the number of values and the input's size
// are bounded, and nothing is read past the end of the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vemtrix {

struct JsonValue {
  enum Kind { Null, False, True, Number, String, Array, Object };
  Kind kind = Null;
  // String: the decoded text (\u escapes as UTF-8); Number: the number as written.
  std::string text;
  std::vector<JsonValue> items;                             // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in the order written

  // The first member named name, or nullptr (also when this is no object).
  const JsonValue* Member(std::string_view name) const;
  // The member's text when it is a string or a number, else empty.
  std::string MemberText(std::string_view name) const;
};

inline constexpr int kJsonMaxDepth = 64;
inline constexpr std::size_t kJsonMaxValues = 1000000;
inline constexpr std::size_t kJsonMaxBytes = 32u * 1024u * 1024u;

// Reads one JSON value that makes up the whole text (blanks around it
// allowed, a UTF-8 byte-order mark before it too). False, with value left
// null, when the text is not JSON or passes a bound.
bool ReadJson(std::string_view text, JsonValue& value);

}  // namespace vemtrix
