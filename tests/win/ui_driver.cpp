/*
 * Drives another process's windows from outside for UI tests. Windows are found by polling
 * EnumWindows against a caption, a process and, optionally, the message-box shape. Controls are
 * then reached by ID at any depth, and their text and check state are read or set through
 * cross-process messages capped by a timeout. Clicks and answers are posted, so they return before
 * the target acts; callers then wait for a visible change. ChildProcess owns one
 * PROCESS_INFORMATION, and Kill ends the process and closes its handles. SaveWindowPng copies the
 * window's screen area and writes it with the small PNG encoder here.
 */
#include "win/ui_driver.h"

#include <commctrl.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vemtrix::uitest {

namespace {

// Interval of the polling loops; a 10000 ms wait therefore makes about 200 passes.
constexpr int kPollMs = 50;
// Upper bound for each SendMessageTimeoutA. With SMTO_ABORTIFHUNG, a hung or slow target costs at
// most 5 s instead of blocking the test.
constexpr UINT kSendTimeoutMs = 5000;

// Filter for MatchWindow. processId 0 accepts any process, messageBox demands the message-box
// shape, and anyCaption skips the caption compare. found carries the first match out of
// EnumWindows.
struct WindowQuery {
  std::string caption;
  DWORD processId = 0;
  bool messageBox = false;
  bool anyCaption = false;
  HWND found = nullptr;
};

std::string ClassName(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// "#32770" is the class of every standard dialog, file dialogs included. Requiring a child with ID
// 0xFFFF, the one ReadMessageBox takes the text from, narrows the match to message boxes.
bool IsMessageBox(HWND window) {
  return ClassName(window) == "#32770" && GetDlgItem(window, 0xFFFF) != nullptr;
}

// Cheap tests come first; the caption, which needs two cross-process messages, is read last.
// Returning FALSE stops the enumeration at the first match. The caption compare is exact and
// case-sensitive.
BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto* query = reinterpret_cast<WindowQuery*>(parameter);
  if (!IsWindowVisible(window)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (query->processId != 0 && owner != query->processId) return TRUE;
  if (query->messageBox && !IsMessageBox(window)) return TRUE;
  if (!query->anyCaption && WindowText(window) != query->caption) return TRUE;
  query->found = window;
  return FALSE;
}

// The query is taken by value so found can be reset on each pass. The window list is scanned at
// least once even with a timeout of 0, which FindAnyMessageBox relies on for a single look.
HWND WaitFor(WindowQuery query, int timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    query.found = nullptr;
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
    if (query.found || GetTickCount64() >= end) return query.found;
    Sleep(kPollMs);
  }
}

// Each '&' is skipped and the character after it is kept: "&Yes" gives "Yes" and "&&" gives "&". A
// lone '&' at the very end is kept.
std::string WithoutAmpersands(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// ------------------------------------------------------------------ PNG

std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
  // CRC-32 as PNG uses it, bit by bit without a table. 0u - (crc & 1) is all ones only when the
  // low bit is set, so the polynomial is XORed in without a branch. Inverting before and after
  // lets a finished crc be passed back in to continue.
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Most significant byte first, as PNG and zlib store their integers.
void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The length counts the data only, while the CRC covers type and data but not the length; that is
// why body is built first.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBigEndian(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

// An RGB image as PNG, its pixel data in uncompressed deflate blocks.
std::string EncodePng(int width, int height, const std::string& rgbRows) {
  // Each row gets filter byte 0 and then width*3 bytes, so rgbRows must hold width*height*3 bytes.
  // With width 2 and height 1, raw is 7 bytes.
  std::string raw;
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // no filter
    raw.append(rgbRows, static_cast<std::size_t>(y) * width * 3, static_cast<std::size_t>(width) * 3);
  }
  // zlib header: deflate, 32K window, no preset dictionary. 0x7801 = 30721 = 31 * 991, which meets
  // the rule that the header is a multiple of 31.
  std::string zlib = "\x78\x01";
  // Stored blocks carry at most 65535 bytes each. Each starts with a byte holding BFINAL and type
  // 00, followed by LEN and its complement NLEN, both little-endian. A raw of 100000 bytes gives
  // blocks of 65535 and 34465, the second marked last. The at == 0 test lets an empty raw still
  // emit one final empty block.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    std::size_t size = std::min<std::size_t>(65535, raw.size() - at);
    bool last = at + size >= raw.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(size & 0xFF);
    zlib += static_cast<char>(size >> 8);
    zlib += static_cast<char>(~size & 0xFF);
    zlib += static_cast<char>((~size >> 8) & 0xFF);
    zlib.append(raw, at, size);
    at += size;
    if (last) break;
  }
  // Adler-32 of the uncompressed bytes; a starts at 1 and both sums are reduced mod 65521 at every
  // step. The zlib stream ends with (b << 16) | a, big-endian.
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(zlib, (b << 16) | a);

  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, colour type 2 (truecolour), then compression, filter and interlace all 0.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png = "\x89PNG\r\n\x1a\n";
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace

// ------------------------------------------------------------------ processes

ChildProcess::~ChildProcess() {
  // A child still running when the object goes is terminated, and its handles are closed.
  Kill();
}

bool ChildProcess::Start(const std::string& commandLine, const std::string& workingFolder) {
  // Any earlier child is ended first, so its handles are not lost when info_ is overwritten.
  Kill();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // Under Wine a launch now and then fails for a moment (while the server
  // is busy starting another process): try a few times before giving up.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // CreateProcessA may write into the command-line buffer, so each attempt gets a fresh writable
    // copy.
    std::string line = commandLine;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info_)) {
      return true;
    }
    // A failed attempt leaves no stale handles, so Running stays false; lastError_ keeps the code
    // of the latest failure.
    info_ = {};
    lastError_ = GetLastError();
    Sleep(200);
  }
  return false;
}

bool ChildProcess::WaitForExit(int timeoutMs) {
  // False when there is no process (never started, or killed) and when the wait times out.
  return info_.hProcess && WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0;
}

bool ChildProcess::Running() const {
  return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

// STILL_ACTIVE is returned both while the child runs and when there is no process at all.
DWORD ChildProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (info_.hProcess) GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void ChildProcess::Kill() {
  if (!info_.hProcess) return;
  // Only a running child is terminated, with exit code 1, and it is given up to 5 s to end. A
  // child that already exited just has its handles closed.
  if (Running()) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
  info_ = {};
}

DWORD ProcessOfWindow(HWND window) {
  DWORD processId = 0;
  // 0 when the window is null.
  if (window != nullptr) GetWindowThreadProcessId(window, &processId);
  return processId;
}

std::string ProcessImagePath(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return "";
  // On success, length comes back as the number of characters written, without the terminator. The
  // result is empty when the process cannot be opened or queried.
  char path[MAX_PATH * 4] = {};
  DWORD length = sizeof path;
  std::string image = QueryFullProcessImageNameA(process, 0, path, &length) ? std::string(path, length) : "";
  CloseHandle(process);
  return image;
}

bool EndProcess(DWORD processId, int timeoutMs) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) return false;
  // A process that has already ended counts as ended without being terminated. Otherwise it is
  // terminated and waited on for up to timeoutMs.
  bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0 ||
               (TerminateProcess(process, 1) && WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0);
  CloseHandle(process);
  return ended;
}

// ------------------------------------------------------------------ windows

HWND WaitForWindow(const std::string& caption, DWORD processId, int timeoutMs) {
  return WaitFor({caption, processId, false, false, nullptr}, timeoutMs);
}

HWND WaitForMessageBox(const std::string& caption, DWORD processId, int timeoutMs) {
  return WaitFor({caption, processId, true, false, nullptr}, timeoutMs);
}

HWND FindAnyMessageBox(DWORD processId) {
  // With timeout 0 this is a single scan: null at once when no message box of that process is
  // visible.
  return WaitFor({"", processId, true, true, nullptr}, 0);
}

// A window counts as gone once destroyed or hidden; an absent window returns true at once.
bool WaitForWindowGone(HWND window, int timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount64() >= end) return false;
    Sleep(kPollMs);
  }
  return true;
}

// WM_GETTEXT and WM_SETTEXT are copied between processes by the system.
std::string WindowText(HWND window) {
  // First the length, then the text, into a buffer one larger for the terminator. copied trims the
  // string to what actually arrived, even if the text changed in between. A failed or hung send
  // gives "", the same result as an empty caption.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
    return "";
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied))
    return "";
  text.resize(copied);
  return text;
}

HWND FindControl(HWND window, int id) {
  // GetDlgItem looks only at direct children. The fallback searches every depth and takes the
  // first child with that ID, for example a control on a tab page. Null when none matches.
  if (HWND direct = GetDlgItem(window, id)) return direct;
  struct Query {
    int id;
    HWND found;
  } query{id, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM parameter) -> BOOL {
        auto* q = reinterpret_cast<Query*>(parameter);
        if (GetDlgCtrlID(child) != q->id) return TRUE;
        q->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&query));
  return query.found;
}

std::string ControlText(HWND window, int id) {
  HWND control = FindControl(window, id);
  return control ? WindowText(control) : "";
}

// False when the control is missing, the send fails, or the control reports that it did not take
// the text.
bool SetControlText(HWND window, int id, const std::string& text) {
  HWND control = FindControl(window, id);
  DWORD_PTR result = 0;
  return control && SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                        SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) && result;
}

// -1 when the control is missing or the send fails; otherwise the BST_ value (0, 1 or 2).
int CheckState(HWND window, int id) {
  HWND control = FindControl(window, id);
  DWORD_PTR state = 0;
  if (!control || !SendMessageTimeoutA(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &state))
    return -1;
  return static_cast<int>(state);
}

// BM_CLICK makes the control notify its parent as a user's click would, which BM_SETCHECK does
// not. The clicks are sent synchronously, so the state read afterwards reflects them. Three clicks
// at most, enough for a three-state box: from checked it takes two clicks to reach unchecked.
bool SetChecked(HWND window, int id, bool checked) {
  HWND control = FindControl(window, id);
  if (!control) return false;
  const int wanted = checked ? BST_CHECKED : BST_UNCHECKED;
  for (int clicks = 0; clicks < 3 && CheckState(window, id) != wanted; ++clicks) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &ignored);
  }
  return CheckState(window, id) == wanted;
}

// Posted, so it returns before the program handles the click. True only means the message was
// queued.
bool PressButton(HWND window, int id) {
  HWND control = FindControl(window, id);
  return control && PostMessageA(control, BM_CLICK, 0, 0);
}

// Takes the same route as the title-bar close box, so the program's own close handling runs.
bool CloseWithCloseBox(HWND window) {
  return PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// ------------------------------------------------------------------ message boxes

namespace {

// Collects the captions of visible buttons, in enumeration order and without ampersands. hasIcon
// is set only when an SS_ICON static really holds an icon. Always returns TRUE so that every child
// is visited.
BOOL CALLBACK ReadBoxChild(HWND child, LPARAM parameter) {
  auto* info = reinterpret_cast<MessageBoxInfo*>(parameter);
  if (!IsWindowVisible(child)) return TRUE;
  std::string kind = ClassName(child);
  LONG style = GetWindowLongA(child, GWL_STYLE);
  if (kind == "Button") {
    info->buttons.push_back(WithoutAmpersands(WindowText(child)));
  } else if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
    DWORD_PTR icon = 0;
    SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &icon);
    if (icon) info->hasIcon = true;
  }
  return TRUE;
}

}  // namespace

MessageBoxInfo ReadMessageBox(HWND box) {
  MessageBoxInfo info;
  info.caption = WindowText(box);
  info.text = ControlText(box, 0xFFFF);
  // The message text comes from the 0xFFFF child, the same one IsMessageBox requires.
  info.topmost = (GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  EnumChildWindows(box, ReadBoxChild, reinterpret_cast<LPARAM>(&info));
  return info;
}

bool AnswerMessageBox(HWND box, int button) {
  // Posts the WM_COMMAND the button itself would send, carrying its ID (IDYES, IDOK...) and its
  // handle.
  return PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                      reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
}

std::vector<MessageBoxInfo> AnswerBoxesUntilExit(ChildProcess& process, int button, int timeoutMs) {
  std::vector<MessageBoxInfo> boxes;
  ULONGLONG end = GetTickCount64() + timeoutMs;
  // Each box found is recorded, answered, and waited on until it goes before the next search. The
  // loop ends when the child exits or the deadline passes; boxes come back in the order they were
  // answered.
  while (process.Running() && GetTickCount64() < end) {
    if (HWND box = FindAnyMessageBox(process.Id())) {
      boxes.push_back(ReadMessageBox(box));
      AnswerMessageBox(box, button);
      WaitForWindowGone(box);
    } else {
      Sleep(kPollMs);
    }
  }
  return boxes;
}

// ------------------------------------------------------------------ pictures

bool AnswerFileDialog(const std::string& title, const std::string& name, DWORD processId, int timeoutMs) {
  HWND dialog = WaitForWindow(title, processId, timeoutMs);
  // An empty name cancels the dialog instead of choosing a file. Finding the dialog and waiting
  // for it to close may each take up to timeoutMs.
  if (dialog == nullptr) return false;
  if (name.empty()) {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return WaitForWindowGone(dialog, timeoutMs);
  }
  // The name box is an Edit somewhere inside the control 0x47C (a combo box
  // in the explorer-style dialog) or that control itself.
  HWND box = FindControl(dialog, 0x47C);
  HWND edit = nullptr;
  if (box != nullptr) {
    if (ClassName(box) == "Edit") {
      edit = box;
    } else {
      EnumChildWindows(
          box,
          [](HWND child, LPARAM parameter) -> BOOL {
            if (ClassName(child) != "Edit") return TRUE;
            *reinterpret_cast<HWND*>(parameter) = child;
            return FALSE;
          },
          reinterpret_cast<LPARAM>(&edit));
    }
  }
  // Without a name box, false is returned and the dialog is left open.
  if (edit == nullptr) return false;
  // The name is UTF-8, as the program's own text: typed whole in any language.
  const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
  // WM_SETTEXT is sent wide so non-ANSI characters survive. The posted IDOK then acts like the
  // dialog's OK button, and success means the dialog went away in time.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  return WaitForWindowGone(dialog, timeoutMs);
}

void EndProcessesNamed(const std::string& exeName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    // Only the executable name is compared, without its path and ignoring case. Each match is
    // terminated and given up to 5 s; processes that cannot be opened are skipped.
    if (lstrcmpiA(entry.szExeFile, exeName.c_str()) != 0) continue;
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(process, 1);
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
}

namespace {

// Whether a control's caption, drawn in its font, fits the control; what
// it needs and what it has go to *sizes.
bool CaptionFits(HWND control, std::string* sizes) {
  char className[32] = {};
  GetClassNameA(control, className, sizeof className);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  const std::string text = WindowText(control);
  // An empty caption always counts as fitting.
  if (text.empty()) return true;
  RECT client{};
  GetClientRect(control, &client);

  // DT_CALCRECT makes DrawTextA measure into needed without drawing. Word-wrapped text is measured
  // at the available width, so text that is too long shows up as extra height.
  UINT format = DT_CALCRECT | DT_EXPANDTABS;
  int room = client.right;  // what the text may take across
  int margin = 0;           // and above and below it together
  if (lstrcmpiA(className, "Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) {
      format |= DT_SINGLELINE;
    } else if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
      format |= DT_WORDBREAK;
    } else {
      return true;  // pictures, frames, owner-drawn
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  } else if (lstrcmpiA(className, "Button") == 0) {
    const LONG type = style & BS_TYPEMASK;
    format |= DT_SINGLELINE;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
      // For a push button 80 px wide, the text may take 74 px, and its height plus 4 must fit into
      // the client height.
      room -= 6;  // the button's edges
      margin = 4;
    } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
               type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and its gap
    } else if (type == BS_GROUPBOX) {
      room -= 10;
    } else {
      return true;
    }
    // A multiline button wraps its text instead of keeping it on one line.
    if (style & BS_MULTILINE) format = (format & ~DT_SINGLELINE) | DT_WORDBREAK;
  } else {
    return true;
  }

  HDC dc = GetDC(control);
  // The text is measured in the control's own font; when the control has none, the DC's default
  // font is used.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  // The width is at least 1, so word breaking always has a positive width even when room dropped
  // to 0 or below.
  RECT needed{0, 0, std::max(room, 1), 0};
  DrawTextA(dc, text.c_str(), -1, &needed, format);
  if (old != nullptr) SelectObject(dc, old);
  ReleaseDC(control, dc);
  *sizes = " (needs " + std::to_string(needed.right) + " x " + std::to_string(needed.bottom + margin) + " px, has " +
           std::to_string(room) + " x " + std::to_string(client.bottom) + ")";
  // For a push button whose text measures 80 x 13 with 74 x 23 available, this returns false and
  // sizes becomes " (needs 80 x 17 px, has 74 x 23)".
  return needed.right <= room && needed.bottom + margin <= client.bottom;
}

BOOL CALLBACK CollectCutOff(HWND control, LPARAM found) {
  std::string sizes;
  // WS_VISIBLE is read from the control's own style rather than through IsWindowVisible, so
  // controls on hidden tab pages are still checked. Entries read "ID: caption (needs ... has
  // ...)".
  if ((GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) && !CaptionFits(control, &sizes)) {
    reinterpret_cast<std::vector<std::string>*>(found)->push_back(std::to_string(GetDlgCtrlID(control)) + ": " +
                                                                  WindowText(control) + sizes);
  }
  return TRUE;
}

}  // namespace

std::vector<std::string> CutOffCaptions(HWND window) {
  std::vector<std::string> found;
  EnumChildWindows(window, &CollectCutOff, reinterpret_cast<LPARAM>(&found));  // all depths
  return found;
}

// Copies the screen at the window's rectangle, so anything lying over the window on screen is
// captured too. CAPTUREBLT includes layered windows.
bool SaveWindowPng(HWND window, const std::string& path) {
  RECT area{};
  if (!GetWindowRect(window, &area)) return false;
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;

  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height gives top-down rows, so row 0 is the top row, in the order PNG expects.
  format.bmiHeader.biHeight = -height;  // top-down
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    copied = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY | CAPTUREBLT);
    // GDI may batch drawing, so it is flushed before the bits are read.
    GdiFlush();
    SelectObject(memory, old);
  }
  std::string rgb;
  if (copied) {
    const auto* pixels = static_cast<const unsigned char*>(bits);
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    // DIB pixels are stored blue, green, red, then an unused byte; they are reordered to RGB and
    // the fourth byte is dropped.
    for (int i = 0; i < width * height; ++i) {
      rgb += static_cast<char>(pixels[i * 4 + 2]);
      rgb += static_cast<char>(pixels[i * 4 + 1]);
      rgb += static_cast<char>(pixels[i * 4 + 0]);
    }
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (!copied) return false;

  std::string png = EncodePng(width, height, rgb);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

DWORD GdiObjectsOf(HANDLE process) {
  using QueryInformationProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryInformationProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  ULONG length = 0;
  // Information class 0 is ProcessBasicInformation, which gives the PEB address. Any failure in
  // the steps that follow makes the result 0.
  if (query == nullptr || query(process, 0, &basic, sizeof basic, &length) != 0) return 0;
  std::uint64_t table = 0;
  SIZE_T read = 0;
  // PEB.GdiSharedHandleTable of a 64-bit process.
  if (!ReadProcessMemory(process, reinterpret_cast<const char*>(basic.PebBaseAddress) + 0xF8, &table, sizeof table,
                         &read) ||
      table == 0)
    return 0;
  struct Entry {
    std::uint64_t object;
    std::uint32_t owner;
    std::uint16_t unique;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint64_t user;
  };
  // 65536 entries of 24 bytes each, about 1.5 MB read in one call. Every entry with a nonzero type
  // field is counted.
  std::vector<Entry> entries(0x10000);
  if (!ReadProcessMemory(process, reinterpret_cast<const void*>(table), entries.data(), entries.size() * sizeof(Entry),
                         &read))
    return 0;
  DWORD live = 0;
  for (const Entry& e : entries) live += e.type != 0 ? 1 : 0;
  return live;
}

void SelectTabByKeys(HWND window, int page) {
  // The selection moves one arrow key at a time, as a user would press them, and is re-read after
  // each step. At most 10 steps of 300 ms each, then a last 300 ms pause for the page to settle.
  HWND tab = FindControl(window, kIdTab);
  for (int tries = 0; tries < 10; ++tries) {
    int now = static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0));
    if (now == page) break;
    PostMessageA(tab, WM_KEYDOWN, now < page ? VK_RIGHT : VK_LEFT, 0);
    Sleep(300);
  }
  Sleep(300);
}

int CheckedTreeItems(HWND tree) {
  // Handles and states only: no pointer crosses to the tree's process.
  int checked = 0;
  // Depth-first walk with an explicit stack. Each item pushes its first child and its next
  // sibling, and the null handles that end a branch are popped and skipped.
  std::vector<LPARAM> pending{SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)};
  while (!pending.empty()) {
    const LPARAM item = pending.back();
    pending.pop_back();
    if (item == 0) continue;
    const LRESULT state = SendMessageA(tree, TVM_GETITEMSTATE, static_cast<WPARAM>(item), TVIS_STATEIMAGEMASK);
    // The state image index sits in bits 12 to 15, and index 2 is counted as checked: a state of
    // 0x2000 counts, 0x1000 does not.
    if ((state & TVIS_STATEIMAGEMASK) >> 12 == 2) ++checked;
    pending.push_back(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, item));
    pending.push_back(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, item));
  }
  return checked;
}

}  // namespace vemtrix::uitest
