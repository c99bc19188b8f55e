/*
 * Converts text between the program's UTF-8 strings and the wide strings Windows calls take, and
 * reads or sets a window's or dialog control's text through those wide calls.
 */
#include "ui/wide_text.h"

#include "platform/platform.h"
#include "ui/logic/window_text.h"

namespace vemtrix::ui {

std::wstring Wide(std::string_view text) { return platform::Utf8ToWide(text); }

std::string Utf8(std::wstring_view text) { return platform::WideToUtf8(text); }

// A null pointer gives an empty string instead of being read.
std::string Utf8(const wchar_t* text) { return text != nullptr ? Utf8(std::wstring_view(text)) : std::string(); }

void CopyWide(std::string_view text, wchar_t* out, std::size_t room) {
  if (out == nullptr || room == 0) return;
  const std::u16string wide = platform::Utf8ToUtf16(text);
  // One unit of room is kept for the terminator, so room 1 yields just the terminator.
  const std::size_t length = Utf16UnitsWithin(wide, room - 1);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<wchar_t>(wide[i]);
  out[length] = L'\0';
}

std::string GetText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The extra unit holds the terminator; a window with no text still gets a one-unit buffer.
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  // The buffer is cut to the count actually copied, which may be below the length first reported.
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return Utf8(text);
}

std::string GetItemText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? GetText(control) : std::string();
}

void SetText(HWND window, std::string_view text) { SetWindowTextW(window, Wide(text).c_str()); }

}  // namespace vemtrix::ui
