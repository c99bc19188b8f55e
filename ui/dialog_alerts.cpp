// "Alerts", from the "Vemtrix Settings" page: where a watched search's new
// and cheaper ads are sent ("Send new ads to:" a web address and its kind;
// "Mail new ads to:" an address through an SMTP server), "Alert on the first
// run", and beside each a "Send a test alert" button, which sends on a
// thread of its own and says "Sent." or why not. OK keeps the choices (in
// vemtrix.ini, the password only protected for the user); Cancel leaves
// them as they were.
#include <windows.h>

#include <atomic>

#include "core/settings.h"
#include "core/text.h"
#include "harvest/alerts.h"
#include "harvest/mail.h"
#include "harvest/run_control.h"
#include "harvest/worker_runs.h"
#include "platform/platform.h"
#include "ui/app_messages.h"
#include "ui/control_table.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/wide_text.h"
#include "ui/window_state.h"
#include "ui/window_thread.h"

namespace vemtrix::ui {
namespace {

std::atomic<unsigned> testGeneration{0};  // the latest test asked for

constexpr const char* kSecurityNames[] = {"none", "starttls", "tls"};

// The mail settings the boxes give; the password typed, else the one kept.
MailTarget MailOf(HWND dialog) {
  MailTarget mail;
  mail.to = std::string(Trim(GetItemText(dialog, kIdMailTo)));
  mail.server = std::string(Trim(GetItemText(dialog, kIdSmtpServer)));
  const LRESULT security = SendDlgItemMessageW(dialog, kIdSmtpSecurity, CB_GETCURSEL, 0, 0);
  ParseSmtpSecurity(security >= 0 && security < 3 ? kSecurityNames[security] : "starttls", mail.security);
  mail.user = std::string(Trim(GetItemText(dialog, kIdSmtpUser)));
  mail.password = GetItemText(dialog, kIdSmtpPassword);
  if (mail.password.empty()) mail.password = SmtpPassword(AppSettings());
  return mail;
}

AlertTarget TargetOf(HWND dialog) {
  AlertTarget target;
  target.url = std::string(Trim(GetItemText(dialog, kIdAlertUrl)));
  const LRESULT kind = SendDlgItemMessageW(dialog, kIdAlertKind, CB_GETCURSEL, 0, 0);
  target.kind = kind >= 0 && kind < static_cast<LRESULT>(std::size(kAlertKindNames)) ? kAlertKindNames[kind] : "ntfy";
  target.chat = std::string(Trim(GetItemText(dialog, kIdAlertChat)));
  return target;
}

void ShowChatFor(HWND dialog) {
  const bool telegram = TargetOf(dialog).kind == std::string("telegram");
  EnableWindow(GetDlgItem(dialog, kIdAlertChat), telegram);
  EnableWindow(GetDlgItem(dialog, kIdAlertChatLabel), telegram);
}

// Sends the test message to what the boxes say now (the web address, or
// with mail the mail's), away from the window's thread; the answer of a
// test a newer one overtook is dropped.
void SendTest(HWND dialog, bool mail) {
  const unsigned mine = ++testGeneration;
  const AlertTarget target = TargetOf(dialog);
  const MailTarget mailTarget = MailOf(dialog);
  const std::string userAgent = AppSettings().UserAgent;
  const int result = mail ? kIdMailTestResult : kIdAlertTestResult;
  SetText(GetDlgItem(dialog, kIdAlertTestResult), "");
  SetText(GetDlgItem(dialog, kIdMailTestResult), "");
  SetText(GetDlgItem(dialog, result), "Sending...");
  // A work thread: closing the program stops the message and waits for it.
  StartWorkThread([dialog, mine, target, mailTarget, userAgent, mail, result] {
    const auto ending = [] { return EndOfWorkRequested(); };
    std::string reason;
    if (mail) {
      reason = mailTarget.to.empty() ? std::string("no address to send to")
                                     : SendMail(mailTarget, "Vemtrix: test alert", kTestAlertText, ending);
    } else {
      reason = target.url.empty() ? std::string("no address to send to")
                                  : SendAlert(target, kTestAlertText, userAgent, ending);
    }
    PostTask(dialog, [dialog, mine, reason, result] {
      if (mine == testGeneration.load()) SetText(GetDlgItem(dialog, result), reason.empty() ? "Sent." : reason);
    });
  });
}

INT_PTR CALLBACK AlertsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const Settings& settings = AppSettings();
      SetText(GetDlgItem(dialog, kIdAlertUrl), settings.AlertURL);
      SetText(GetDlgItem(dialog, kIdAlertChat), settings.AlertChat);
      AlertKind kind = AlertKind::Ntfy;
      ParseAlertKind(settings.AlertKind, kind);
      for (const char* name : kAlertKindNames) {
        SendDlgItemMessageW(dialog, kIdAlertKind, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
      }
      SendDlgItemMessageW(dialog, kIdAlertKind, CB_SETCURSEL, static_cast<WPARAM>(kind), 0);
      CheckDlgButton(dialog, kIdAlertFirstRun, settings.AlertOnFirstRun != 0 ? BST_CHECKED : BST_UNCHECKED);
      ShowChatFor(dialog);
      SetText(GetDlgItem(dialog, kIdMailTo), settings.MailTo);
      SetText(GetDlgItem(dialog, kIdSmtpServer), settings.SmtpServer);
      SetText(GetDlgItem(dialog, kIdSmtpUser), settings.SmtpUser);
      SmtpSecurity security = SmtpSecurity::StartTls;
      ParseSmtpSecurity(settings.SmtpSecurity, security);
      for (const char* name : kSecurityNames) {
        SendDlgItemMessageW(dialog, kIdSmtpSecurity, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
      }
      SendDlgItemMessageW(dialog, kIdSmtpSecurity, CB_SETCURSEL, static_cast<WPARAM>(security), 0);
      return TRUE;
    }
    case kMsgRunTask:
      RunPostedTask(lParam);
      return TRUE;
    case WM_DESTROY:
      ++testGeneration;  // a test still sending tells no one
      DropPostedTasks(dialog);
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kIdAlertKind:
          if (HIWORD(wParam) == CBN_SELCHANGE) ShowChatFor(dialog);
          return TRUE;
        case kIdAlertTest:
        case kIdMailTest:
          SendTest(dialog, LOWORD(wParam) == kIdMailTest);
          return TRUE;
        case kIdAlertOk: {
          Settings& settings = AppSettings();
          const AlertTarget target = TargetOf(dialog);
          settings.AlertURL = target.url;
          settings.AlertKind = target.kind;
          settings.AlertChat = target.chat;
          settings.AlertOnFirstRun = IsDlgButtonChecked(dialog, kIdAlertFirstRun) == BST_CHECKED ? 1 : 0;
          const MailTarget mail = MailOf(dialog);
          settings.MailTo = mail.to;
          settings.SmtpServer = mail.server;
          settings.SmtpSecurity = kSecurityNames[static_cast<int>(mail.security)];
          settings.SmtpUser = mail.user;
          // A password typed is kept protected for this user; none typed keeps the one kept.
          const std::string typed = GetItemText(dialog, kIdSmtpPassword);
          if (!typed.empty() && !KeepSmtpPassword(settings, typed)) {
            SetText(GetDlgItem(dialog, kIdMailTestResult), "The password could not be kept protected.");
            return TRUE;
          }
          SaveWindowSettings();
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case kIdAlertCancel:
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

void ShowAlertsDialog() {
  DialogSpec frame{"Alerts", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME, 0, 0, 330, 200};
  const std::vector<ControlSpec> table = {
      {kIdAlertUrlLabel, "STATIC", "Send new ads to:", SS_RIGHT, 2, 8, 68, 10},
      {kIdAlertUrl, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 73, 5, 250, 14},
      {kIdAlertKindLabel, "STATIC", "Kind:", SS_RIGHT, 2, 27, 68, 10},
      {kIdAlertKind, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 73, 25, 70, 80},
      {kIdAlertChatLabel, "STATIC", "Telegram chat ID:", SS_RIGHT, 150, 27, 70, 10},
      {kIdAlertChat, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 223, 25, 100, 14},
      {kIdAlertFirstRun, "BUTTON", "Alert on the first run", BS_AUTOCHECKBOX | WS_TABSTOP, 73, 45, 150, 10},
      {kIdAlertTest, "BUTTON", "Send a test alert", BS_PUSHBUTTON | WS_TABSTOP, 73, 62, 75, 15},
      {kIdAlertTestResult, "STATIC", "", SS_LEFT | SS_NOPREFIX, 153, 65, 170, 20},
      {kIdMailToLabel, "STATIC", "Mail new ads to:", SS_RIGHT, 2, 93, 68, 10},
      {kIdMailTo, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 73, 90, 250, 14},
      {kIdSmtpServerLabel, "STATIC", "SMTP server:", SS_RIGHT, 2, 112, 68, 10},
      {kIdSmtpServer, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 73, 110, 170, 14},
      {kIdSmtpSecurity, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 250, 110, 73, 60},
      {kIdSmtpUserLabel, "STATIC", "User:", SS_RIGHT, 2, 131, 68, 10},
      {kIdSmtpUser, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 73, 129, 110, 14},
      {kIdSmtpPasswordLabel, "STATIC", "Password:", SS_RIGHT, 185, 131, 40, 10},
      {kIdSmtpPassword, "EDIT", "", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 228, 129, 95, 14},
      {kIdMailTest, "BUTTON", "Send a test alert", BS_PUSHBUTTON | WS_TABSTOP, 73, 150, 75, 15},
      {kIdMailTestResult, "STATIC", "", SS_LEFT | SS_NOPREFIX, 153, 153, 170, 20},
      {kIdAlertOk, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 213, 178, 52, 15},
      {kIdAlertCancel, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 271, 178, 52, 15},
  };
  RunModalDialog(Main().window, frame, table, &AlertsProc);
}

}  // namespace vemtrix::ui
