// Character references in feed text ("&amp;", "&#x0024;", "&#36;"), decoded
// for what the user reads and for the price reader. The stored text keeps
// them as they came: duplicates, searching and the files see the raw text.
#pragma once

#include <string>
#include <string_view>

namespace vemtrix {

// The five XML entities (&amp; &lt; &gt; &quot; &apos;) and numeric
// references (&#36; &#x24;, closed by ";") replaced by their character, in one
// pass ("&amp;#36;" gives "&#36;"), in UTF-8 as all the program's text:
// tab, line feed and carriage return among the control characters (other
// controls and 0 stay as written), 128..159 as Windows-1252's characters of
// those bytes (the euro sign, curly quotes, dashes ...), a surrogate as
// U+FFFD, every other code point up to U+10FFFF as itself. Anything else,
// unknown names and unclosed references among it, stays as written.
std::string DecodeCharacterReferences(std::string_view text);

// The same, appended to out.
void DecodeCharacterReferencesTo(std::string& out, std::string_view text);

// Markup as a person reads it, for files meant for reading (CSV for
// spreadsheets): comments (the program's own "<!--RSS-->" mark among them)
// and tags are dropped, except that "<br>" (any letter case, "<br/>",
// "<br />") and paragraph tags become line breaks; every line break is CR LF;
// then character references are decoded; blanks and line breaks around the
// whole are trimmed. A "<" that begins no tag (not followed by a letter, "/"
// or "!", or never closed) stays as written.
std::string ReadableText(std::string_view text);

}  // namespace vemtrix
