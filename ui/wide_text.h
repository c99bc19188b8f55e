// The window's text at the system's edge: UTF-8 everywhere inside the
// program, UTF-16 at every Windows call that takes or gives text. The window
// and its controls are Unicode windows, so nothing passes through the
// system's 8-bit code page on the way.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vemtrix::ui {

std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);
std::string Utf8(const wchar_t* text);

// Copies text into a fixed buffer of room wide characters, the terminator
// included; a text too long is cut at a whole character.
void CopyWide(std::string_view text, wchar_t* out, std::size_t room);
template <std::size_t N>
void CopyWide(std::string_view text, wchar_t (&out)[N]) {
  CopyWide(text, out, N);
}

// A window's or control's text, and setting it.
std::string GetText(HWND window);
std::string GetItemText(HWND dialog, int id);
void SetText(HWND window, std::string_view text);

}  // namespace vemtrix::ui
