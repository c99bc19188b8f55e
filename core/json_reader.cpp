/*
 * Parses JSON text into a JsonValue tree by recursive descent. Value looks at the first character
 * of each value and hands it to the reader of its kind; all readers advance one shared position,
 * at_. Every value counts against a budget and every nested level against a depth limit, so a deep
 * or huge document fails instead of growing without bound. Strings are decoded as they are read,
 * and numbers are kept as written. ReadJson bounds the size first and resets the tree on any
 * failure.
 */
#include "core/json_reader.h"

#include "core/text_encoding.h"

namespace vemtrix {

namespace {

// A recursive-descent reader over a view, with a depth and a value budget.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The byte-order mark is skipped only at the very start. After the one top-level value only
  // blanks may follow (the comma operator skips them before the end test), so "1 x" fails.
  bool Document(JsonValue& value) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
    return Value(value, 0) && (SkipBlanks(), at_ == text_.size());
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n')) {
      ++at_;
    }
  }

  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // Both bounds are checked before anything is read, and values_ counts every value begun in the
  // whole document, not only in one branch. Any first character other than the six listed goes to
  // NumberText, which refuses it unless it is a minus or a digit.
  bool Value(JsonValue& value, int depth) {
    if (depth > kJsonMaxDepth || ++values_ > kJsonMaxValues) return false;
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{': value.kind = JsonValue::Object; return ObjectBody(value, depth);
      case '[': value.kind = JsonValue::Array; return ArrayBody(value, depth);
      case '"': value.kind = JsonValue::String; return StringText(value.text);
      case 'n': value.kind = JsonValue::Null; return Literal("null");
      case 't': value.kind = JsonValue::True; return Literal("true");
      case 'f': value.kind = JsonValue::False; return Literal("false");
      default: value.kind = JsonValue::Number; return NumberText(value.text);
    }
  }

  // Each item is added before it is read, so a failure leaves a partial tree that ReadJson then
  // discards. "[1,]" fails because the value after the comma starts with ']'.
  bool ArrayBody(JsonValue& value, int depth) {
    ++at_;  // '['
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      value.items.emplace_back();
      if (!Value(value.items.back(), depth + 1)) return false;
      SkipBlanks();
      if (at_ >= text_.size()) return false;
      const char next = text_[at_++];
      if (next == ']') return true;
      if (next != ',') return false;
    }
  }

  // Members keep their written order, duplicates included, and Member finds the first of a name. A
  // key must be a string.
  bool ObjectBody(JsonValue& value, int depth) {
    ++at_;  // '{'
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      SkipBlanks();
      value.members.emplace_back();
      auto& member = value.members.back();
      if (at_ >= text_.size() || text_[at_] != '"' || !StringText(member.first)) return false;
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_++] != ':') return false;
      if (!Value(member.second, depth + 1)) return false;
      SkipBlanks();
      if (at_ >= text_.size()) return false;
      const char next = text_[at_++];
      if (next == '}') return true;
      if (next != ',') return false;
    }
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u" at at_ (which points after the 'u').
  bool Hex4(unsigned& code) {
    // The length test comes first, so no digit is read past the end of the text.
    if (text_.size() - at_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigit(text_[at_ + i]);
      if (digit < 0) return false;
      code = code * 16 + static_cast<unsigned>(digit);
    }
    at_ += 4;
    return true;
  }

  // A string from the opening quote at at_; the bytes between escapes are
  // taken as they are (UTF-8, as every page is once read).
  bool StringText(std::string& out) {
    ++at_;  // '"'
    for (;;) {
      // The run up to the next quote or backslash is checked for raw control characters and then
      // appended whole.
      const std::size_t end = text_.find_first_of("\"\\", at_);
      if (end == std::string_view::npos) return false;
      for (std::size_t i = at_; i < end; ++i) {
        if (static_cast<unsigned char>(text_[i]) < 0x20) return false;  // a raw control character
      }
      out.append(text_.substr(at_, end - at_));
      at_ = end + 1;
      if (text_[end] == '"') return true;
      if (at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          // A surrogate pair makes one character; a lone half becomes U+FFFD.
          if (code >= 0xD800 && code <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
            const std::size_t back = at_;
            at_ += 2;
            unsigned low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape is not a low half, so the position goes back and that escape is
              // read again on its own.
              at_ = back;
              code = 0xFFFD;
            }
          } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
          }
          AppendUtf8(out, code);
          break;
        }
        default: return false;
      }
    }
  }

  bool Digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  // Accepts an optional minus, digits, an optional fraction and an optional signed exponent. A
  // leading plus or dot fails.
  bool NumberText(std::string& out) {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (!Digits()) return false;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!Digits()) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!Digits()) return false;
    }
    out.assign(text_.substr(start, at_ - start));
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t values_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string JsonValue::MemberText(std::string_view name) const {
  const JsonValue* value = Member(name);
  return value != nullptr && (value->kind == String || value->kind == Number) ? value->text : std::string();
}

// The tree is reset first, so a refused text leaves value null, and the size bound is checked
// before any parsing.
bool ReadJson(std::string_view text, JsonValue& value) {
  value = JsonValue();
  if (text.size() > kJsonMaxBytes) return false;
  Reader reader(text);
  if (reader.Document(value)) return true;
  value = JsonValue();
  return false;
}

}  // namespace vemtrix
