/*
 * Builds in-memory dialog templates from DialogSpec and ControlSpec lists, and creates a child
 * page or a modal dialog from them. The other helpers convert between dialog units and pixels,
 * move and show or hide controls by id, and load icons from the program's resources with a cache.
 */
#include "ui/control_table.h"

#include <map>
#include <utility>

#include "platform/platform.h"

namespace vemtrix::ui {
namespace {

// Writes the text as UTF-16 units followed by a zero terminator, the string form the template's
// fields use.
void AppendWide(std::vector<WORD>& out, const std::string& text) {
  for (char16_t c : platform::Utf8ToUtf16(text)) out.push_back(static_cast<WORD>(c));
  out.push_back(0);
}

// Each control record must start on a 4-byte boundary. The vector holds 2-byte words, so an odd
// count gets one padding word.
void AlignDword(std::vector<WORD>& out) {
  if (out.size() % 2 != 0) out.push_back(0);
}

void AppendDword(std::vector<WORD>& out, DWORD value) {
  out.push_back(LOWORD(value));
  out.push_back(HIWORD(value));
}

}  // namespace

// The layout order matters: header words, caption, then font point size and name, then each
// control's record after alignment. The font fields are present because DS_SETFONT is always set.
// Coordinates are dialog units cut to 16 bits.
std::vector<WORD> BuildDialogTemplate(const DialogSpec& dialog, const std::vector<ControlSpec>& controls) {
  std::vector<WORD> out;
  // DLGTEMPLATE
  AppendDword(out, dialog.style | DS_SETFONT);
  AppendDword(out, dialog.exStyle);
  out.push_back(static_cast<WORD>(controls.size()));
  out.push_back(static_cast<WORD>(dialog.x));
  out.push_back(static_cast<WORD>(dialog.y));
  out.push_back(static_cast<WORD>(dialog.w));
  out.push_back(static_cast<WORD>(dialog.h));
  out.push_back(0);  // no menu
  out.push_back(0);  // the standard dialog class
  AppendWide(out, dialog.caption);
  out.push_back(static_cast<WORD>(dialog.fontPoints));
  AppendWide(out, dialog.fontName);
  for (const ControlSpec& control : controls) {
    AlignDword(out);
    // DLGITEMTEMPLATE
    AppendDword(out, control.style | WS_CHILD | WS_VISIBLE);
    AppendDword(out, control.exStyle);
    out.push_back(static_cast<WORD>(control.x));
    out.push_back(static_cast<WORD>(control.y));
    out.push_back(static_cast<WORD>(control.w));
    out.push_back(static_cast<WORD>(control.h));
    out.push_back(static_cast<WORD>(control.id));
    AppendWide(out, control.windowClass);
    AppendWide(out, control.caption);
    out.push_back(0);  // no creation data
  }
  return out;
}

HWND CreatePage(HWND parent, const std::vector<ControlSpec>& controls, DLGPROC proc, LPARAM param) {
  // DS_CONTROL together with WS_EX_CONTROLPARENT makes the page's controls join the parent's tab
  // and keyboard navigation.
  DialogSpec page{"", DS_CONTROL | WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 10, 10, WS_EX_CONTROLPARENT};
  std::vector<WORD> bytes = BuildDialogTemplate(page, controls);
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                    parent, proc, param);
}

INT_PTR RunModalDialog(HWND owner, const DialogSpec& dialog, const std::vector<ControlSpec>& controls, DLGPROC proc) {
  std::vector<WORD> bytes = BuildDialogTemplate(dialog, controls);
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                 proc, 0);
}

RECT DluToPixels(HWND dialog, int x, int y, int w, int h) {
  RECT rect{x, y, x + w, y + h};
  MapDialogRect(dialog, &rect);
  return rect;
}

// Inverts MapDialogRect by measuring a 400 by 800 unit rectangle, which keeps rounding small.
// Example: if 400 units map to 600 px, then 150 px gives 100 units. When the mapping gives zero,
// the pixels are returned as they are.
SIZE PixelsToDlu(HWND dialog, int widthPx, int heightPx) {
  RECT base{0, 0, 400, 800};
  MapDialogRect(dialog, &base);
  SIZE size{};
  size.cx = base.right > 0 ? MulDiv(widthPx, 400, base.right) : widthPx;
  size.cy = base.bottom > 0 ? MulDiv(heightPx, 800, base.bottom) : heightPx;
  return size;
}

// units is the window whose font defines the dialog units, which need not be parent.
void PlaceControl(HWND parent, HWND units, int id, int x, int y, int w, int h, bool visible) {
  HWND control = GetDlgItem(parent, id);
  if (control == nullptr) return;
  RECT rect = DluToPixels(units, x, y, w, h);
  SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // The control's own visibility, whether or not its page is showing.
  bool shown = (GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) != 0;
  // Visibility is changed only when it differs, and SW_SHOWNA shows the control without activating
  // it.
  if (shown != visible) ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

// Icons are cached per name and size and kept for the program's life, so callers must not destroy
// them. A failed load caches null as well and is not retried. Size 0 loads the default icon size.
HICON ResourceIcon(const std::string& name, int size) {
  static std::map<std::pair<std::string, int>, HICON> icons;
  auto key = std::make_pair(name, size);
  auto found = icons.find(key);
  if (found != icons.end()) return found->second;
  HICON icon = static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_ICON, size, size, size == 0 ? LR_DEFAULTSIZE : 0));
  icons[key] = icon;
  return icon;
}

}  // namespace vemtrix::ui
