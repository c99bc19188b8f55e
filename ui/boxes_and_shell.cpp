/*
 * Wraps the system message box and the shell's "open" verb for the window. ShowMessageBox turns
 * the engine's icon, button and modality choices into MessageBoxW flags, and maps the button
 * pressed back to the engine's answer. An atomic counter tracks how many boxes are showing across
 * all threads. OpenWithShell sets up COM around ShellExecuteW for threads that lack it.
 */
#include "ui/boxes_and_shell.h"

#include <objbase.h>
#include <shellapi.h>

#include <atomic>

#include "ui/wide_text.h"

namespace vemtrix::ui {
namespace {

std::atomic<int> boxesWaiting{0};

UINT IconFlags(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return MB_ICONERROR;
    case MessageIcon::Warning: return MB_ICONWARNING;
    case MessageIcon::Information: return MB_ICONINFORMATION;
    case MessageIcon::Question: return MB_ICONQUESTION;
    case MessageIcon::None: break;
  }
  return 0;
}

UINT ButtonFlags(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::YesNo: return MB_YESNO;
    case MessageButtons::YesNoDefaultNo: return MB_YESNO | MB_DEFBUTTON2;
    case MessageButtons::YesNoCancel: return MB_YESNOCANCEL;
    case MessageButtons::Ok: break;
  }
  return MB_OK;
}

// Any other result reads as Ok. That includes IDOK and the 0 that MessageBoxW returns when it
// fails.
MessageAnswer AnswerOf(int pressed) {
  switch (pressed) {
    case IDYES: return MessageAnswer::Yes;
    case IDNO: return MessageAnswer::No;
    case IDCANCEL: return MessageAnswer::Cancel;
    default: return MessageAnswer::Ok;
  }
}

}  // namespace

MessageAnswer ShowMessageBox(HWND owner, const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons, MessageModality modality) {
  UINT flags = IconFlags(icon) | ButtonFlags(buttons);
  if (modality == MessageModality::System) flags |= MB_SYSTEMMODAL;
  // The counter goes up before the blocking call and down after it, so BoxesWaiting counts boxes
  // that are showing at that moment on any thread.
  ++boxesWaiting;
  const int pressed = MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), flags);
  --boxesWaiting;
  return AnswerOf(pressed);
}

int BoxesWaiting() { return boxesWaiting.load(); }

HWND BoxOwner(HWND window) {
  HWND popup = GetLastActivePopup(window);
  return popup != nullptr ? popup : window;
}

bool OpenWithShell(const std::string& target) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // The shell's own result: above 32 when it opened the target.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(GetDesktopWindow(), L"open", Wide(target).c_str(), nullptr, nullptr, SW_SHOWDEFAULT));
  // CoUninitialize balances only a successful CoInitializeEx, which includes S_FALSE on a thread
  // already set up. A thread already in another apartment mode has its COM left untouched.
  if (SUCCEEDED(com)) CoUninitialize();
  return result > 32;
}

}  // namespace vemtrix::ui
