// The About box: the product, its maker's addresses, the lifetime statistics,
// the running time ticking each second and a radar turning every 1.2 s.
#include <windows.h>

#include <cstdio>

#include "core/recent_searches.h"
#include "core/settings.h"
#include "harvest/sites.h"
#include "ui/dialogs.h"
#include "ui/speech.h"
#include "ui/boxes_and_shell.h"
#include "ui/win32_frontend.h"
#include "ui/window_state.h"

namespace vemtrix::ui {
namespace {

const char kContact[] = "mailto:support@quillfen.com";

// The open About box, set in WM_INITDIALOG and cleared in WM_DESTROY, so CloseSecondaryDialogs
// ends it only while it is showing.
HWND about = nullptr;
// Both fonts are made anew for each showing and deleted in WM_DESTROY, because a control given a
// font through WM_SETFONT does not delete it.
HFONT boldFont = nullptr;
HFONT linkFont = nullptr;
HBITMAP picture = nullptr;  // the maker's picture, loaded for each showing of the box
// The radar's current frame, 1 to 24 while running; it is reset to 0 on each showing so the first
// tick shows frame 1.
int radarFrame = 0;
// Kept on deactivation and given the focus back on reactivation, but only if that window still
// exists.
HWND focusBeforeDeactivate = nullptr;

// The last two decimal digits of the code follow the dot, padded to two: code 105 gives "1.05",
// and 1230 gives "12.30".
std::string VersionText() {
  char text[32];
  int code = VersionCodeShown();
  std::snprintf(text, sizeof text, "%d.%02d", code / 100, code % 100);
  return text;
}

// The same string is the Web line's caption and the address opened when it is clicked.
std::string WebAddress() { return MakerHomeAddress(); }

// Everything the picture replaces, with the statistics lines.
const int kTextIds[] = {kIdAboutProduct,  kIdAboutDescription, kIdAboutCredits, kIdAboutContact, kIdAboutWeb,
                        kIdAboutHomepage, kIdAboutDisclaimer,  kIdAboutOk,      kIdAboutVisit,   kIdAboutRadar};

// With texts true, every text and the statistics lines show and the picture hides; with false,
// only the picture shows, so a click on the credits swaps the box's contents for the picture.
void ShowTexts(HWND dialog, bool texts) {
  for (int id : kTextIds) ShowWindow(GetDlgItem(dialog, id), texts ? SW_SHOW : SW_HIDE);
  for (int i = 0; i < kIdAboutStatistics.count; ++i)
    ShowWindow(GetDlgItem(dialog, kIdAboutStatistics[i]), texts ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, kIdAboutPicture), texts ? SW_HIDE : SW_SHOW);
}

// Returns an 8-point font the caller must delete; the negative height asks for character height in
// pixels, so at 96 dpi it is -MulDiv(8, 96, 72) = -11, and at 120 dpi it is -13.
HFONT MakeFont(HWND dialog, int weight, bool underline) {
  HDC dc = GetDC(dialog);
  int height = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(dialog, dc);
  return CreateFontW(height, 0, 0, 0, weight, FALSE, underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     L"MS Sans Serif");
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      about = dialog;
      // The picture is set here rather than named in the template: a static
      // control does not free a bitmap it loads itself, so every showing of
      // the box would keep one more.
      picture = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "ABOUTPICTURE", IMAGE_BITMAP, 0, 0, 0));
      SendDlgItemMessageA(dialog, kIdAboutPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
      boldFont = MakeFont(dialog, FW_BOLD, false);
      linkFont = MakeFont(dialog, FW_NORMAL, true);
      SendDlgItemMessageA(dialog, kIdAboutProduct, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont), TRUE);
      SendDlgItemMessageA(dialog, kIdAboutContact, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont), TRUE);
      SendDlgItemMessageA(dialog, kIdAboutWeb, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont), TRUE);
      // Only as many lines as there are both controls and strings are set: extra controls stay
      // blank and extra strings are dropped.
      std::vector<std::string> lines = AboutStatisticsLines(AppSettings());
      for (int i = 0; i < kIdAboutStatistics.count && i < static_cast<int>(lines.size()); ++i)
        SetText(GetDlgItem(dialog, kIdAboutStatistics[i]), lines[static_cast<std::size_t>(i)]);
      radarFrame = 0;
      // The running-time control is the last statistics line, so from the first tick on it
      // overwrites that line; until then the line keeps the text AboutStatisticsLines gave it.
      SetTimer(dialog, kTimerAboutSecond, 1000, nullptr);
      // 50 ms per frame over 24 frames makes one turn every 1.2 s.
      SetTimer(dialog, kTimerAboutRadar, 50, nullptr);
      // The picture starts hidden.
      ShowTexts(dialog, true);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kTimerAboutSecond) {
        SetText(GetDlgItem(dialog, kIdAboutRunning), "Time spent running: " + FormatDuration(ProgramTimeNow(AppSettings())));
      } else if (wParam == kTimerAboutRadar) {
        // 0 becomes 1 and 24 wraps back to 1, so the frames run 1 to 24 again and again.
        radarFrame = radarFrame % 24 + 1;
        // The icon comes from ResourceIcon's cache and is not destroyed here; the cache keeps it
        // for the next turn.
        HICON icon = ResourceIcon("VEMTRIXRADAR" + std::to_string(radarFrame), 0);
        SendDlgItemMessageA(dialog, kIdAboutRadar, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
      }
      return TRUE;
    // The two link lines get blue text on a transparent background with the button-face system
    // brush, which is not to be deleted; every other static keeps the default colours by returning
    // FALSE.
    case WM_CTLCOLORSTATIC: {
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (id == kIdAboutContact || id == kIdAboutWeb) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
      }
      return FALSE;
    }
    // wParam is the window under the cursor; setting DWLP_MSGRESULT to TRUE stops further cursor
    // handling, so the hand is not replaced by the arrow.
    case WM_SETCURSOR: {
      int id = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
      if (id == kIdAboutContact || id == kIdAboutWeb) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        focusBeforeDeactivate = GetFocus();
      } else if (focusBeforeDeactivate != nullptr && IsWindow(focusBeforeDeactivate)) {
        SetFocus(focusBeforeDeactivate);
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    // The timers are killed first so no tick arrives while the box is torn down.
    case WM_DESTROY:
      KillTimer(dialog, kTimerAboutSecond);
      KillTimer(dialog, kTimerAboutRadar);
      DeleteObject(boldFont);
      DeleteObject(linkFont);
      boldFont = linkFont = nullptr;
      // Setting a null image detaches the bitmap and returns the one shown; if that differs from
      // picture it is the control's own copy and is deleted too, before picture itself is deleted.
      if (HGDIOBJ shown = reinterpret_cast<HGDIOBJ>(
              SendDlgItemMessageA(dialog, kIdAboutPicture, STM_SETIMAGE, IMAGE_BITMAP, 0));
          shown != nullptr && shown != picture)
        DeleteObject(shown);  // a copy the control made of it
      DeleteObject(picture);
      picture = nullptr;
      // Cleared last, so CloseSecondaryDialogs no longer reaches this box.
      about = nullptr;
      return FALSE;
    // The statics made with SS_NOTIFY report clicks here under their own ids, so clicking the
    // picture brings the texts back.
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdAboutPicture: ShowTexts(dialog, true); return TRUE;
        case kIdAboutCredits: ShowTexts(dialog, false); return TRUE;
        case kIdAboutWeb: OpenWithShell(WebAddress()); return TRUE;
        case kIdAboutContact: OpenWithShell(kContact); return TRUE;
        case kIdAboutVisit: OpenWithShell(MakerPageAddress()); return TRUE;
        case kIdAboutOk:
        // Esc arrives as IDCANCEL and Enter as IDOK; both close the box like OK.
        case IDCANCEL:
        case IDOK:
          EndDialog(dialog, 0);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

void ShowAboutBox() {
  // The version is spoken split at its dot: "1.05" is read as "1 point 05".
  if (AppSettings().AudioPrompts == 1) {
    std::string version = VersionText();
    ui::Speak("Vem Trix Version " + version.substr(0, version.find('.')) + " point " +
              version.substr(version.find('.') + 1) + ". Made by Quillfen.");
  }
  // The client area is 232 by 227 dialog units.
  DialogSpec frame{"About Vemtrix", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME, 0, 0, 232, 227};
  std::vector<ControlSpec> table = {
      {kIdAboutPicture, "STATIC", "", SS_BITMAP | SS_NOTIFY, 0, 0, 0, 0},
      {kIdAboutProduct, "STATIC", "Classified Listing Harvester v" + VersionText(), SS_LEFT, 10, 10, 180, 10},
      {kIdAboutDescription, "STATIC",
       "A tool for automatically downloading search results from Craigslist, Kijiji, Backpage, and other classified "
       "ad sites using multiple search configurations.",
       SS_LEFT, 10, 20, 180, 35},  // four lines under the dialog font: from under the title to the credits
      {kIdAboutCredits, "STATIC", "Vemtrix is made by Quillfen. Click here for the picture.", SS_LEFT | SS_NOTIFY, 10, 55,
       215, 10},
      {kIdAboutContact, "STATIC", "Write to us", SS_LEFT | SS_NOTIFY, 45, 65, 70, 10},
      {kIdAboutWeb, "STATIC", WebAddress(), SS_LEFT | SS_NOTIFY, 45, 75, 95, 10},
      {kIdAboutHomepage, "STATIC", "Software homepage is at " + MakerPageAddress(), SS_LEFT,
       10, 90, 222, 10},  // to the dialog's edge, so the address stays on one line
      {kIdAboutDisclaimer, "STATIC",
       "Provided as is, without warranty. Not affiliated with the sites it searches. Use it at your own risk.",
       SS_LEFT, 10, 105, 215, 25},
  };
  // The statistics lines, one under the other.
  for (int i = 0; i < kIdAboutStatistics.count; ++i)
    table.push_back({kIdAboutStatistics[i], "STATIC", "", SS_LEFT, 10, static_cast<short>(140 + 10 * i), 215, 10});
  // The statistics lines start at y 140 and take 10 units each, and the buttons sit at y 200 below
  // them; the radar icon sits at the top right beside the title.
  table.insert(table.end(), {
      {kIdAboutOk, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 45, 200, 65, 15},
      {kIdAboutVisit, "BUTTON", "Visit Website", BS_PUSHBUTTON | WS_TABSTOP, 120, 200, 65, 15},
      {kIdAboutRadar, "STATIC", "HARDLYTHERE", SS_ICON | SS_CENTERIMAGE, 190, 10, 22, 22},
  });
  // This blocks until EndDialog, and its value is not used.
  RunModalDialog(Main().window, frame, table, &AboutProc);
}

// The About box is the only dialog this file tracks.
void CloseSecondaryDialogs() {
  if (about != nullptr) EndDialog(about, 0);
}


}  // namespace vemtrix::ui
