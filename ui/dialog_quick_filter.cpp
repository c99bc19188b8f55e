// "Search inside search results": the quick filter. The matches are found on
// a thread of their own a moment after the user stops typing, and the list
// box holds no copy of them (it draws each visible title from the matches),
// so typing stays smooth on a million results.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>

#include "commands/output_commands.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "ui/dialogs.h"
#include "ui/window_state.h"
#include "ui/window_thread.h"

namespace vemtrix::ui {
namespace {

// Each change restarts a timer with this delay, so a refill starts 150 ms after the last keystroke
// rather than on each one.
constexpr UINT kRefillDelayMs = 150;

HWND quickFilter = nullptr;  // kept while the window is open
// The rows the list draws: the no-data list box keeps only their count, and each row's title is
// read from here when it is drawn.
std::vector<QuickFilterListRow> shown;
// Raised by each refill and by WM_DESTROY; a worker's result is used only while its own number is
// still the latest.
std::atomic<unsigned> generation{0};  // the latest refill asked for

void ShowMatches(HWND dialog, std::vector<QuickFilterListRow> matches);

// The price range the "Price from" and "to" boxes give (a blank box: no bound).
PriceRange PricesOf(HWND dialog) {
  // Both boxes are read on the window thread, so the worker gets a copy and never touches a
  // control.
  return PriceRangeFromBoxes(GetItemText(dialog, kIdQuickPriceFrom), GetItemText(dialog, kIdQuickPriceTo));
}

// Finds the matches of the field's text away from the window's thread; a
// result that a newer refill has overtaken is dropped.
void StartRefill(HWND dialog) {
  // The box's text and prices are read before the thread starts, and the lambda captures copies of
  // them.
  unsigned mine = ++generation;
  std::string filter = GetItemText(dialog, kIdQuickFilterBox);
  PriceRange prices = PricesOf(dialog);
  // The thread is never joined; its only way back is PostTask to the dialog, which the generation
  // checks and DropPostedTasks guard.
  platform::StartDetachedThread([dialog, mine, filter, prices] {
    // The predicate tells RefillQuickFilterList whether this refill is still the latest; the
    // matches go into a shared vector so the posted task holds that one vector rather than its own
    // copy.
    auto matches = std::make_shared<std::vector<QuickFilterListRow>>(
        RefillQuickFilterList(filter, prices, [mine] { return mine == generation.load(); }));
    // A stale result is not posted at all.
    if (mine != generation.load()) return;
    PostTask(dialog, [dialog, mine, matches] {
      // This is checked again on the window thread, because a newer refill or the dialog's end can
      // come between posting and running.
      if (mine == generation.load()) ShowMatches(dialog, std::move(*matches));
    });
  });
}

void ShowMatches(HWND dialog, std::vector<QuickFilterListRow> matches) {
  shown = std::move(matches);
  HWND list = GetDlgItem(dialog, kIdQuickMatches);
  // LB_SETCOUNT gives the no-data list its row count; the whole list is redrawn because the count
  // can stay the same while the rows change.
  SendMessageA(list, LB_SETCOUNT, shown.size(), 0);
  InvalidateRect(list, nullptr, TRUE);
  SetText(GetDlgItem(dialog, kIdQuickMatchCount), std::to_string(shown.size()));
}

void DrawMatch(const DRAWITEMSTRUCT* item) {
  // An itemID of -1 is an empty list being asked to draw its focus, and there is no row to paint.
  if (item->itemID == static_cast<UINT>(-1)) return;
  bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The background is painted for every item, but text is drawn only for an index that shown
  // holds.
  if (item->itemID < shown.size()) {
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = item->rcItem;
    text.left += 2;
    // Long titles end in an ellipsis, and DT_NOPREFIX keeps an "&" in a title from turning into an
    // underline.
    DrawTextW(item->hDC, Wide(shown[item->itemID].title).c_str(), -1, &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

INT_PTR CALLBACK QuickFilterProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      quickFilter = dialog;
      // The list is filled once at opening, before any typing.
      StartRefill(dialog);
      return TRUE;
    // Every row of the fixed owner-draw list is the dialog font's height plus 2 pixels: a tmHeight
    // of 13 gives rows of 15.
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      HDC dc = GetDC(dialog);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, old);
      ReleaseDC(dialog, dc);
      measure->itemHeight = static_cast<UINT>(metrics.tmHeight + 2);
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawMatch(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kTimerQuickRefill) {
        // The timer is killed so it fires once per pause in typing.
        KillTimer(dialog, kTimerQuickRefill);
        StartRefill(dialog);
      }
      return TRUE;
    case kMsgRunTask:
      // Runs on the window thread a task that a worker gave to PostTask.
      RunPostedTask(lParam);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY: {
      // Raising the generation drops any refill still running, and shrink_to_fit frees what may be
      // a very large vector.
      ++generation;  // a refill still running is dropped
      DropPostedTasks(dialog);  // matches posted but not yet taken
      quickFilter = nullptr;
      shown.clear();
      shown.shrink_to_fit();
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdQuickFilterBox:
        case kIdQuickPriceFrom:
        case kIdQuickPriceTo:
          // SetTimer with the same id replaces the pending timer, so each change pushes the refill
          // back by kRefillDelayMs.
          if (HIWORD(wParam) == EN_CHANGE) SetTimer(dialog, kTimerQuickRefill, kRefillDelayMs, nullptr);
          return TRUE;
        case kIdQuickMatches:
          if (HIWORD(wParam) == LBN_DBLCLK) {
            LRESULT index = SendDlgItemMessageA(dialog, kIdQuickMatches, LB_GETCURSEL, 0, 0);
            // The selection is checked against shown, which a refill may have shortened.
            if (index >= 0 && static_cast<std::size_t>(index) < shown.size())
              OpenResultInBrowser(shown[static_cast<std::size_t>(index)].row, AppSettings().ConfirmSpawn == 1);
          }
          return TRUE;
        case kIdQuickCsv:
          // The CSV and HTML commands work from the box's text and prices, not from shown.
          QuickFilterCsvCommand(GetItemText(dialog, kIdQuickFilterBox), PricesOf(dialog), AppSettings());
          return TRUE;
        case kIdQuickHtml:
          QuickFilterHtmlCommand(GetItemText(dialog, kIdQuickFilterBox), PricesOf(dialog), AppSettings());
          return TRUE;
        case kIdQuickClose:
        case IDCANCEL:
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

void ShowQuickFilter() {
  // The client area is 441 by 237 dialog units.
  DialogSpec frame{"Search inside search results", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME, 0,
                  0, 441, 237};
  // LBS_NODATA needs LBS_OWNERDRAWFIXED, which is why WM_MEASUREITEM and WM_DRAWITEM are handled;
  // LBS_NOINTEGRALHEIGHT keeps the list at exactly its given height.
  std::vector<ControlSpec> table = {
      {kIdQuickFilterLabel, "STATIC", "Quick filter:", SS_RIGHT, 2, 8, 50, 10},
      {kIdQuickFilterBox, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 55, 5, 170, 15},
      {kIdQuickPriceFromLabel, "STATIC", "Price from", SS_RIGHT, 228, 8, 40, 10},
      {kIdQuickPriceFrom, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 271, 5, 32, 15},
      {kIdQuickPriceToLabel, "STATIC", "to", SS_CENTER, 303, 8, 10, 10},
      {kIdQuickPriceTo, "EDIT", "", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 313, 5, 32, 15},
      {kIdQuickMatchCount, "EDIT", "0", ES_READONLY | ES_RIGHT, 355, 5, 45, 15, WS_EX_CLIENTEDGE},
      {kIdQuickResultsLabel, "STATIC", "results.", SS_LEFT, 405, 7, 25, 8},
      {kIdQuickMatches, "LISTBOX", "",
       LBS_NOTIFY | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 5,
       25, 430, 180},
      {kIdQuickCsv, "BUTTON", "Output CSV", BS_PUSHBUTTON | WS_TABSTOP, 5, 215, 55, 15},
      {kIdQuickHtml, "BUTTON", "View HTML", BS_PUSHBUTTON | WS_TABSTOP, 70, 215, 55, 15},
      {kIdQuickClose, "BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, 375, 215, 55, 15},
  };
  // This blocks until EndDialog; WM_DESTROY has already cleared the matches by the time it
  // returns.
  RunModalDialog(Main().window, frame, table, &QuickFilterProc);
}

}  // namespace vemtrix::ui
