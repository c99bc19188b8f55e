#include "harvest/alerts.h"

#include <algorithm>
#include <mutex>

#include "core/text.h"
#include "core/text_encoding.h"
#include "core/web_address.h"
#include "harvest/deep_scan.h"
#include "harvest/http_get.h"
#include "harvest/mail.h"
#include "harvest/run_control.h"
#include "harvest/worker_runs.h"

namespace vemtrix {
namespace {

// A line of the message: no line breaks or other controls inside it.
std::string OneLine(std::string_view text) {
  std::string line;
  for (char c : Trim(text)) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  return line;
}

// At most limit bytes of UTF-8 text, never cutting a character in two.
std::string Shortened(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit - 3;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut) + "...";
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static const char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Text from outside (an ad's title, city, price; the search's name) as the
// kind's receiver shows it word for word: Slack reads "&", "<" and ">" as
// its own markup ("<!channel>", "<URL|text>"); Discord reads Markdown
// ("[text](URL)", "**", "||", "> ", "# ") and mentions, and each of those
// characters escaped with a backslash shows as itself. ntfy, Telegram
// (no parse mode) and mail take plain text.
std::string InWords(AlertKind kind, std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (kind == AlertKind::Slack) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else out += c;
    } else if (kind == AlertKind::Discord) {
      static constexpr std::string_view kMarkdown = "\\`*_~|<>#-[]()@:.!+=";
      if (kMarkdown.find(c) != std::string_view::npos) out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

// An ad's link as a message carries it: only a link the program would ask
// itself (a web address on a site's own host), with every character a chat
// might read as its own markup percent-encoded (the address stays the
// same); any other link is told, not given.
inline constexpr const char* kLinkNotFromSite = "(link not from the site)";
std::string LinkInWords(AlertKind kind, std::string_view link) {
  WebAddress page;
  const std::string line(Trim(link));
  if (!AdLinkTarget(line, page)) return kLinkNotFromSite;
  static constexpr std::string_view kKept = "-._~:/?#&=%+,;$!'";
  std::string out;
  for (char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kKept.find(c) != std::string_view::npos) {
      out += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  // Slack still reads "&" as the start of an entity.
  return kind == AlertKind::Slack ? InWords(kind, out) : out;
}

AlertKind KindOf(const AlertTarget& target) {
  AlertKind kind = AlertKind::Ntfy;
  ParseAlertKind(target.kind, kind);
  return kind;
}

std::string AlertFailure(const HttpOutcome& outcome) {
  if (outcome.tls != platform::TlsCheck::Ok || outcome.status == 0) {
    const std::string failure = HttpFailure(outcome);
    return failure.empty() ? "no answer" : failure;
  }
  if (outcome.status >= 200 && outcome.status <= 299) return std::string();
  return "the server answered " + std::to_string(outcome.status);
}

// The messages waiting for the next run: for the web address, for the mail.
struct Outbox {
  std::mutex lock;
  std::string waiting;
  std::string waitingMail;
};

Outbox& TheOutbox() {
  static Outbox& outbox = *new Outbox;
  return outbox;
}

// Whether the run found news its message is due for: not on the first run
// of a search that had no rows, unless onFirstRun.
bool NewsDue(const RunAlertSettings& settings, const AlertNews& news, bool firstRun) {
  return (news.added > 0 || news.cheaper > 0) && (!firstRun || settings.onFirstRun);
}

}  // namespace

bool ParseAlertKind(std::string_view text, AlertKind& kind) {
  const std::string lowered = ToLower(Trim(text));
  for (std::size_t k = 0; k < std::size(kAlertKindNames); ++k) {
    if (lowered == kAlertKindNames[k]) {
      kind = static_cast<AlertKind>(k);
      return true;
    }
  }
  return false;
}

std::string AlertMessage(const AlertNews& news, std::size_t room, AlertKind kind) {
  std::string text =
      "Vemtrix: \"" + InWords(kind, ValidUtf8(OneLine(news.searchName))) + "\": " + std::to_string(news.added) + " new";
  if (news.cheaper > 0) text += ", " + std::to_string(news.cheaper) + " cheaper";
  const std::size_t total =
      std::max(news.ads.size(), static_cast<std::size_t>(std::max(news.added, 0) + std::max(news.cheaper, 0)));
  std::size_t listed = 0;
  for (const AlertAd& ad : news.ads) {
    if (listed == kAlertAdsListed) break;
    const std::string city = InWords(kind, ValidUtf8(OneLine(ad.city)));
    const std::string price = InWords(kind, ValidUtf8(OneLine(ad.price)));
    std::string block = "\n\n" + InWords(kind, Shortened(ValidUtf8(OneLine(ad.title)), 300)) + "\n";
    block += price.empty() ? city : price + (city.empty() ? "" : ", " + city);
    block += "\n" + LinkInWords(kind, ad.link);
    // Room is kept for the line that counts the ads left out.
    const std::size_t left = total - listed - 1;
    const std::size_t tail = left > 0 ? 2 + 9 + std::to_string(left).size() : 0;
    if (text.size() + block.size() + tail > room) break;
    text += block;
    ++listed;
  }
  if (listed < total) text += "\n\nand " + std::to_string(total - listed) + " more";
  return text;
}

std::size_t AlertRoom(const AlertTarget& target) {
  switch (KindOf(target)) {
    case AlertKind::Discord: return 2000;  // characters; bytes are never fewer
    case AlertKind::Telegram: return 4096;
    case AlertKind::Slack: return 3000;
    case AlertKind::Ntfy: return 4096;  // longer ones become an attachment
  }
  return 2000;
}

bool BuildAlertRequest(const AlertTarget& target, const std::string& text, AlertRequest& request,
                       std::string& problem) {
  AlertKind kind = AlertKind::Ntfy;
  if (!ParseAlertKind(target.kind, kind)) {
    problem = "unknown kind of alert address \"" + target.kind + "\" (ntfy, discord, slack or telegram)";
    return false;
  }
  WebAddress address;
  if (!ParseWebLink(Trim(target.url), address) || address.host.empty()) {
    problem = "the alert address is not a web address";
    return false;
  }
  request.page = AtPath(address, address.path.empty() ? "/" : address.path.substr(0, address.path.find('#')));
  request.body.clear();
  switch (kind) {
    case AlertKind::Ntfy:
      request.contentType = "text/plain; charset=utf-8";
      request.body = text;
      break;
    case AlertKind::Discord:
    case AlertKind::Slack:
      request.contentType = "application/json";
      request.body = kind == AlertKind::Discord ? "{\"content\":" : "{\"text\":";
      AppendJsonString(request.body, text);
      // No mention pings anyone (Discord); no Markdown formats the text (Slack).
      request.body += kind == AlertKind::Discord ? ",\"allowed_mentions\":{\"parse\":[]}}" : ",\"mrkdwn\":false}";
      break;
    case AlertKind::Telegram: {
      const std::string chat(Trim(target.chat));
      if (chat.empty()) {
        problem = "a Telegram bot needs the chat's ID";
        return false;
      }
      // The bot's address with or without its method.
      std::string path = request.page.path.substr(0, request.page.path.find('?'));
      while (!path.empty() && path.back() == '/') path.pop_back();
      if (path.size() >= 12 && path.compare(path.size() - 12, 12, "/sendMessage") == 0) path.resize(path.size() - 12);
      if (path.rfind("/bot", 0) != 0 || path.size() <= 4) {
        problem = "a Telegram bot's address holds its token: https://api.telegram.org/botTOKEN";
        return false;
      }
      request.page.path = path + "/sendMessage";
      request.contentType = "application/json";
      request.body = "{\"chat_id\":";
      AppendJsonString(request.body, chat);
      request.body += ",\"text\":";
      AppendJsonString(request.body, text);
      request.body += "}";
      break;
    }
  }
  return true;
}

std::string SendAlert(const AlertTarget& target, const std::string& text, const std::string& userAgent,
                      const std::function<bool()>& stop) {
  AlertRequest request;
  std::string problem;
  if (!BuildAlertRequest(target, text, request, problem)) return problem;
  HttpOutcome outcome;
  HttpPost(request.page, request.contentType, request.body, userAgent, &outcome, kAlertTimeCapMs, stop);
  return AlertFailure(outcome);
}

RunAlertSettings RunAlertSettingsFrom(const Settings& settings, const std::string& searchName) {
  RunAlertSettings alerts;
  alerts.web = AlertTarget{settings.AlertURL, settings.AlertKind, settings.AlertChat};
  alerts.onFirstRun = settings.AlertOnFirstRun != 0;
  alerts.mail.to = settings.MailTo;
  alerts.mail.server = settings.SmtpServer;
  ParseSmtpSecurity(settings.SmtpSecurity, alerts.mail.security);
  alerts.mail.user = settings.SmtpUser;
  alerts.mail.password = SmtpPassword(settings);
  alerts.userAgent = settings.UserAgent;
  alerts.searchName = searchName;
  return alerts;
}

std::vector<std::string> SendRunAlerts(const RunAlertSettings& settings, const AlertNews& news, bool firstRun) {
  std::vector<std::string> failures;
  Outbox& outbox = TheOutbox();
  // Abort (the window refuses Go! and Abort while alerts go, so only a stop
  // the user or the program asks for on purpose) and the program's end.
  const auto stop = [] { return SearchStopRequested(); };
  const bool due = NewsDue(settings, news, firstRun);
  // Each channel: its address set, its message waiting, how it sends, what
  // it takes at most, and the words before its reasons.
  struct Channel {
    bool set;
    std::string* waiting;
    std::function<std::string(const std::string&)> send;
    std::size_t room;
    AlertKind kind;  // how the ads' words are written
    const char* label;
  };
  const Channel channels[] = {
      {!Trim(settings.web.url).empty(), &outbox.waiting,
       [&](const std::string& text) { return SendAlert(settings.web, text, settings.userAgent, stop); },
       AlertRoom(settings.web), KindOf(settings.web), ""},
      {!Trim(settings.mail.to).empty(), &outbox.waitingMail,
       [&](const std::string& text) {
         return SendMail(settings.mail, text.substr(0, text.find('\n')), text, stop);
       },
       std::size_t{1} << 20, AlertKind::Ntfy, "mail: "},
  };
  for (const Channel& channel : channels) {
    std::string waiting;
    {
      std::lock_guard<std::mutex> guard(outbox.lock);
      waiting.swap(*channel.waiting);
    }
    if (!channel.set) continue;
    if (!waiting.empty()) {
      const std::string reason = channel.send(waiting);
      if (!reason.empty()) failures.push_back("alert not sent: " + std::string(channel.label) + reason + " (given up)");
    }
    if (!due) continue;
    const std::string text = AlertMessage(news, channel.room, channel.kind);
    const std::string reason = channel.send(text);
    if (!reason.empty()) {
      failures.push_back("alert not sent: " + std::string(channel.label) + reason);
      std::lock_guard<std::mutex> guard(outbox.lock);
      *channel.waiting = text;
    }
  }
  return failures;
}

bool RunAlertsToSend(const RunAlertSettings& settings, const AlertNews& news, bool firstRun) {
  const bool web = !Trim(settings.web.url).empty();
  const bool mail = !Trim(settings.mail.to).empty();
  if (!web && !mail) return false;
  if (NewsDue(settings, news, firstRun)) return true;
  Outbox& outbox = TheOutbox();
  std::lock_guard<std::mutex> guard(outbox.lock);
  return (web && !outbox.waiting.empty()) || (mail && !outbox.waitingMail.empty());
}

void ForgetWaitingAlerts() {
  Outbox& outbox = TheOutbox();
  std::lock_guard<std::mutex> guard(outbox.lock);
  outbox.waiting.clear();
  outbox.waitingMail.clear();
}

}  // namespace vemtrix
