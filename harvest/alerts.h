// Alerts: after a run of a search that found new or cheaper ads, one message
// (the search's name, the counts and up to ten of the ads) sent to where the
// user is: a web address of one of the kinds below, through the program's
// own HTTP client. A message that cannot be sent waits for the next run, is
// tried once more then, and is dropped; the run's summary says why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"
#include "core/web_address.h"
#include "harvest/mail.h"

namespace vemtrix {

// What the web address takes: ntfy (the text as a plain POST), a chat
// webhook taking JSON {"content": ..., "allowed_mentions": {"parse": []}}
// (Discord) or {"text": ..., "mrkdwn": false} (Slack), or a Telegram bot
// (/bot<token>/sendMessage with chat_id and text, no parse mode).
enum class AlertKind { Ntfy, Discord, Slack, Telegram };
inline constexpr const char* kAlertKindNames[] = {"ntfy", "discord", "slack", "telegram"};
// "ntfy", "discord", "slack" or "telegram" in any letter case; false for
// anything else.
bool ParseAlertKind(std::string_view text, AlertKind& kind);

// An ad as a message tells it.
struct AlertAd {
  std::string title;  // character references decoded
  std::string price;  // as the Price column shows it ("450 (was 500)"), empty for none
  std::string city;
  std::string link;
};

// What a run found: the search's name, the counts, and the ads (the new ones
// first, then those that got cheaper; the first kAlertAdsListed at least:
// those beyond added + cheaper are told as "and N more" either way).
struct AlertNews {
  std::string searchName;
  std::int32_t added = 0;
  std::int32_t cheaper = 0;
  std::vector<AlertAd> ads;
};

// The most ads a message lists; the rest are counted ("and N more").
inline constexpr std::size_t kAlertAdsListed = 10;

// The message's text, in UTF-8, at most room bytes when the first line fits:
//   Vemtrix: "NAME": M new, K cheaper      (", K cheaper" only when K > 0)
// then for each ad listed, after a blank line, its title, "PRICE, CITY" (or
// the city alone) and its link on lines of their own; and "and N more" for
// the ads that were not listed (more than ten, or no room left). Abort and
// the program's end (StopAllRuns) stop a message being sent.
// The text from outside (name, titles, prices, cities) is written so that
// kind's receiver shows its words and reads none of it as a mention, a link
// or formatting; a link not on a site's own host is "(link not from the site)".
std::string AlertMessage(const AlertNews& news, std::size_t room = 1u << 20, AlertKind kind = AlertKind::Ntfy);

// The text of the test alert the settings page sends.
inline constexpr const char* kTestAlertText =
    "Vemtrix: test alert. This is where the new ads of your watched searches will come.";

// Where alerts go, as the settings give it.
struct AlertTarget {
  std::string url;
  std::string kind = "ntfy";
  std::string chat;  // Telegram's chat_id
};

// One request to send: the host and path as HttpPost takes them, the body
// and its type.
struct AlertRequest {
  WebAddress page;  // where it is posted
  std::string contentType;
  std::string body;
};

// The request that sends text to target; false with problem ("the alert
// address is not a web address", ...) when target cannot take it.
bool BuildAlertRequest(const AlertTarget& target, const std::string& text, AlertRequest& request,
                       std::string& problem);

// The most bytes a message to target's kind may have (Discord takes 2000
// characters, Telegram 4096, ...).
std::size_t AlertRoom(const AlertTarget& target);

// Sends text to target and waits for the answer (at most kAlertTimeCapMs);
// empty when the server took it (a 2xx answer), else why not: the download's
// failure ("no answer", "certificate not trusted", "host not found", ...) or
// "the server answered N". stop (when given) ends the wait ("stopped").
inline constexpr int kAlertTimeCapMs = 20000;
std::string SendAlert(const AlertTarget& target, const std::string& text, const std::string& userAgent,
                      const std::function<bool()>& stop = {});

// What the alerts of a run take from the settings, copied when it starts.
struct RunAlertSettings {
  AlertTarget web;  // web.url empty: no web alerts
  MailTarget mail;  // mail.to empty: no mail
  bool onFirstRun = false;
  std::string userAgent;
  std::string searchName;
};
RunAlertSettings RunAlertSettingsFrom(const Settings& settings, const std::string& searchName);

// After a run: first the message waiting from the run before, once more
// (then dropped either way), then, when the run found news (and it is not
// the first run of a search that had no rows, unless onFirstRun), this run's
// message, which waits for the next run when it cannot go. Returns the
// summary's lines: "alert not sent: REASON" for this run's message, and
// "alert not sent: REASON (given up)" for the one dropped (a mail's reasons
// after "mail: "); each channel (the web address, the mail) on its own. A
// target without an address drops any message waiting for it.
std::vector<std::string> SendRunAlerts(const RunAlertSettings& settings, const AlertNews& news, bool firstRun);
// Whether SendRunAlerts would send anything (a message waiting, or news due)
// to a channel that has an address.
bool RunAlertsToSend(const RunAlertSettings& settings, const AlertNews& news, bool firstRun);

// For tests: forgets the message waiting.
void ForgetWaitingAlerts();

}  // namespace vemtrix
