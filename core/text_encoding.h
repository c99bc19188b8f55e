// Text inside the program is UTF-8: every row, catalog, setting and message.
// These functions convert at its edges: a page as it came (by the charset
// it declares), and files written and read in Windows-1252 or in UTF-8 with
// a byte-order mark. The UTF-16 of the system's calls: platform.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vemtrix {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
// The codec and the wide text of the system's calls (platform.h).
using platform::AppendUtf8;
using platform::kReplacementCharacter;
using platform::NextCodePoint;
using platform::Utf8ToWide;
using platform::WideToUtf8;

bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);
// text with every invalid sequence replaced by U+FFFD (see NextCodePoint).
std::string ValidUtf8(std::string_view text);

// The character of Windows-1252 byte `byte` (bytes 0x81, 0x8D, 0x8F, 0x90
// and 0x9D, which the code page leaves empty, stand for the control
// characters of the same number, so that every byte comes back unchanged).
std::uint32_t Windows1252CodePoint(unsigned char byte);
// The Windows-1252 byte of codePoint, or -1 when the code page has none.
int Windows1252Byte(std::uint32_t codePoint);

std::string Windows1252ToUtf8(std::string_view bytes);
// Whether every character of UTF-8 text has a Windows-1252 byte.
bool FitsWindows1252(std::string_view text);

// The bytes a text file is written as: Windows-1252 when every character
// fits it (exactly the bytes of before), otherwise a byte-order mark and
// UTF-8; UTF-8 too when the Windows-1252 bytes would read back as other text
// (a line of them valid UTF-8, or a start like a byte-order mark).
std::string FileBytesFor(std::string text);
// Whether FileBytesFor(text) is UTF-8.
bool NeedsUtf8File(std::string_view text);
// The bytes a form on a Windows-1252 page sends for text (a search term of
// a site of 2009): each character's byte, one the code page lacks as the
// numeric reference "&#N;" browsers send for it.
std::string Windows1252FormBytes(std::string_view text);
// Text that declares no charset: UTF-8 when the bytes are valid UTF-8 and
// hold a byte above ASCII (what today's editors and pages write), otherwise
// Windows-1252 (a Windows-1252 text with such bytes is almost never valid
// UTF-8, so the files and pages of 2009 read as they always did).
std::string UndeclaredTextInUtf8(std::string_view bytes);
// The text of a file's bytes: UTF-8 after a byte-order mark (invalid
// sequences U+FFFD), UndeclaredTextInUtf8 without one.
std::string TextOfFileBytes(std::string_view bytes);

// Text for comparing without regard to letter case: capital letters become
// small ones (ASCII exactly as ToLower; the accented capitals of Latin-1 and
// Latin Extended-A, Greek and Cyrillic too). Each character keeps its length
// in bytes; invalid bytes stay as they are.
std::string FoldCase(std::string_view text);

// ---------------------------------------------------------------- pages

// The charsets a page is read in.
enum class PageCharset { Unknown, Utf8, Windows1252, Latin9 };

// The charset a label names ("utf-8", "ISO-8859-1", "windows-1252",
// "us-ascii", "iso-8859-15", ... any case, blanks and quotes around it);
// Unknown for labels the program cannot read. Latin-1 and ASCII labels are
// read as Windows-1252, as browsers do.
PageCharset CharsetOfLabel(std::string_view label);
// The charset parameter of a Content-Type value ("text/html; charset=utf-8");
// Unknown without one.
PageCharset CharsetOfContentType(std::string_view contentType);
// The charset a page declares in its own text, near its top: a
// byte-order mark, <meta charset="...">, <meta http-equiv="Content-Type"
// content="...; charset=...">, or an XML declaration's encoding="...".
PageCharset CharsetDeclaredIn(std::string_view page);

// The page's text in UTF-8: read in the charset its Content-Type names,
// else the one it declares itself, else `undeclared` (Windows-1252 as
// UndeclaredTextInUtf8 reads it: valid UTF-8 stays UTF-8). Invalid
// sequences become U+FFFD; a UTF-8 byte-order mark goes.
std::string PageTextInUtf8(std::string_view page, std::string_view contentType, PageCharset undeclared);

}  // namespace vemtrix
