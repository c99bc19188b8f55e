#include "harvest/mail.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/settings.h"
#include "core/text.h"
#include "core/text_encoding.h"
#include "core/web_address.h"
#include "harvest/http_get.h"
#include "platform/platform.h"

namespace vemtrix {
namespace {

constexpr int kMailReceiveTimeoutMs = 10000;

// The connection to the server: plain until TLS starts on it.
struct SmtpChannel {
  platform::TcpConnection tcp;
  platform::TlsConnection tls;
  bool secure = false;
  platform::WaitLimit limit;
  std::string pending;  // received and not yet read

  bool Send(std::string_view data) { return secure ? tls.Send(data) : tcp.Send(data); }
  // One whole reply (its lines "NNN-..." up to "NNN ..."): its code, or 0
  // when none came.
  int Reply(std::string& text) {
    text.clear();
    for (;;) {
      const std::size_t end = pending.find("\r\n");
      if (end != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        text += line + "\n";
        if (line.size() < 3 || line.find_first_not_of("0123456789") < 3) return 0;
        if (line.size() == 3 || line[3] == ' ') return std::stoi(line.substr(0, 3));
        if (text.size() > 65536) return 0;
        continue;
      }
      char buffer[2048];
      platform::ReceiveEnd how = platform::ReceiveEnd::Failed;
      const int got = secure ? tls.Receive(buffer, sizeof buffer, &how, limit)
                             : tcp.Receive(buffer, sizeof buffer, &how, limit);
      if (got <= 0 || pending.size() > 65536) return 0;
      pending.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // Sends a command and reads its reply; its code.
  int Command(const std::string& line, std::string& text) {
    if (!Send(line + "\r\n")) return 0;
    return Reply(text);
  }
};

std::string Refused(const std::string& what, int code) {
  return code == 0 ? "no answer" : what + " (" + std::to_string(code) + ")";
}

// A handshake's failure in the words of a download's.
std::string TlsFailure(platform::TlsCheck check) {
  if (check == platform::TlsCheck::Ok) return std::string();
  HttpOutcome outcome;
  outcome.tls = check;
  return HttpFailure(outcome);
}

// An address as a command or a head may hold it: no line break, space or
// angle bracket, one "@".
bool PlainAddress(std::string_view address) {
  return !address.empty() && !HoldsControlOrSpace(address) && address.find_first_of("<>,;") == std::string_view::npos &&
         address.find('@') != std::string_view::npos && address.find('@') == address.rfind('@');
}

}  // namespace

bool ParseSmtpSecurity(const std::string& text, SmtpSecurity& security) {
  const std::string lowered = ToLower(Trim(text));
  if (lowered == "none") security = SmtpSecurity::None;
  else if (lowered == "starttls") security = SmtpSecurity::StartTls;
  else if (lowered == "tls") security = SmtpSecurity::Tls;
  else return false;
  return true;
}

std::string Base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

namespace {

// SMTP takes lines of at most 998 bytes before their CR LF.
constexpr std::size_t kMailLineLimit = 998;

// The subject as a head line takes it: plain when it is short ASCII, else
// as RFC 2047's encoded words of UTF-8 (each at most 75 characters, never a
// character cut in two), folded onto lines of their own.
std::string SubjectField(const std::string& subject) {
  if (IsAscii(subject) && subject.size() <= 900) return subject;
  constexpr std::size_t kBytesPerWord = 45;  // 60 Base64 digits: 75 characters with "=?UTF-8?B?" and "?="
  std::string field;
  for (std::size_t at = 0; at < subject.size();) {
    std::size_t end = std::min(subject.size(), at + kBytesPerWord);
    while (end < subject.size() && end > at + 1 && (static_cast<unsigned char>(subject[end]) & 0xC0) == 0x80) --end;
    if (!field.empty()) field += "\r\n ";
    field += "=?UTF-8?B?" + Base64(std::string_view(subject).substr(at, end - at)) + "?=";
    at = end;
  }
  return field;
}

// A line of text as quoted-printable lines of at most 76 characters (a
// soft break "=" ends all but the last).
void AppendQuotedPrintable(std::string_view line, std::vector<std::string>& lines) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    std::string token(1, static_cast<char>(byte));
    const bool last = i + 1 == line.size();
    if ((byte < 33 && !((byte == ' ' || byte == '\t') && !last)) || byte == '=' || byte > 126) {
      token = {'=', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    if (out.size() + token.size() > 75) {
      lines.push_back(out + "=");
      out.clear();
    }
    out += token;
  }
  lines.push_back(out);
}

}  // namespace

std::string MailDateAndId(const std::string& from) {
  static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const platform::LocalDateTime now = platform::LocalNow();
  const int month = std::clamp(now.month, 1, 12);
  // Julian day numbers count from a Monday: day 0 mod 7 is a Monday.
  const auto weekday = static_cast<std::size_t>(JulianDayNumber(now.year, month, now.day) % 7);
  const int offset = std::abs(now.utcOffsetMinutes);
  char date[64];
  std::snprintf(date, sizeof date, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[weekday], now.day,
                kMonths[month - 1], now.year, now.hour, now.minute, now.second,
                now.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  // Unique by the moment and a random part; the domain is the sender's.
  const auto high = static_cast<unsigned>(platform::RandomBetween(0, 0x7FFFFFFF));
  const auto low = static_cast<unsigned>(platform::RandomBetween(0, 0x7FFFFFFF));
  char id[96];
  std::snprintf(id, sizeof id, "%04d%02d%02d%02d%02d%02d.%03d.%08x%08x", now.year, month, now.day, now.hour,
                now.minute, now.second, now.millisecond, high, low);
  const std::size_t at = from.rfind('@');
  const std::string domain = at == std::string::npos || at + 1 == from.size() ? "vemtrix.invalid" : from.substr(at + 1);
  return std::string("Date: ") + date + "\r\nMessage-ID: <" + id + ".vemtrix@" + domain + ">\r\n";
}

std::string MailData(const std::string& from, const std::string& to, const std::string& subject,
                     const std::string& text) {
  std::string oneLine;
  for (char c : subject) oneLine += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  std::vector<std::string_view> lines;
  bool fits = true;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fits = fits && line.size() + 1 <= kMailLineLimit;  // with a doubled dot
    lines.push_back(line);
  }
  // The text as it is while every line fits; quoted-printable when one is
  // too long for SMTP (a link of thousands of bytes), so that it arrives whole.
  std::vector<std::string> body;
  for (std::string_view line : lines) {
    if (fits) body.emplace_back(line);
    else AppendQuotedPrintable(line, body);
  }
  std::string data = MailDateAndId(from) + "From: <" + from + ">\r\nTo: <" + to + ">\r\nSubject: " + SubjectField(oneLine) +
                     "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                     "Content-Transfer-Encoding: " + (fits ? "8bit" : "quoted-printable") + "\r\n\r\n";
  for (const std::string& line : body) {
    if (!line.empty() && line.front() == '.') data += '.';
    data += line;
    data += "\r\n";
  }
  return data + ".\r\n";
}

std::string SendMail(const MailTarget& target, const std::string& subject, const std::string& text,
                     const std::function<bool()>& stop) {
  const std::string to(Trim(target.to));
  if (!PlainAddress(to)) return "the mail address is not an address";
  const std::string user(Trim(target.user));
  const std::string from = PlainAddress(user) ? user : to;
  WebAddress server;
  if (!ParseHostText(Trim(target.server), server) || server.host.empty() || server.secure) {
    return "the mail server is not HOST:PORT";
  }
  const int port = server.port != 0 ? server.port : 25;

  SmtpChannel channel;
  channel.limit.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMailTimeCapMs);
  if (stop) channel.limit.stop = stop;
  if (!channel.tcp.Connect(server.host, port, kMailReceiveTimeoutMs, channel.limit)) {
    return channel.tcp.HostNotFound() ? "host not found" : "no answer";
  }
  const auto startTls = [&]() -> std::string {
    const platform::TlsCheck check = channel.tls.Start(std::move(channel.tcp), server.host, channel.limit);
    channel.secure = true;
    channel.pending.clear();
    return TlsFailure(check);
  };
  std::string reply;
  std::string failure;
  if (target.security == SmtpSecurity::Tls && !(failure = startTls()).empty()) return failure;
  int code = channel.Reply(reply);
  if (code != 220) return Refused("the server refused the connection", code);
  code = channel.Command("EHLO vemtrix", reply);
  if (code != 250) return Refused("the server refused EHLO", code);
  if (target.security == SmtpSecurity::StartTls) {
    code = channel.Command("STARTTLS", reply);
    if (code != 220) return Refused("the server refused STARTTLS", code);
    if (!(failure = startTls()).empty()) return failure;
    code = channel.Command("EHLO vemtrix", reply);
    if (code != 250) return Refused("the server refused EHLO", code);
  }
  if (!user.empty()) {
    // A password never goes over a connection anyone can read.
    if (!channel.secure) return "no secure connection for the password";
    std::string credentials;
    credentials += '\0';
    credentials += user;
    credentials += '\0';
    credentials += target.password;
    code = channel.Command("AUTH PLAIN " + Base64(credentials), reply);
    if (code != 235) return Refused("the server refused the login", code);
  }
  code = channel.Command("MAIL FROM:<" + from + ">", reply);
  if (code != 250) return Refused("the server refused the sender", code);
  code = channel.Command("RCPT TO:<" + to + ">", reply);
  if (code != 250 && code != 251) return Refused("the server refused the address", code);
  code = channel.Command("DATA", reply);
  if (code != 354) return Refused("the server refused the mail", code);
  if (!channel.Send(MailData(from, to, subject, text))) return "no answer";
  code = channel.Reply(reply);
  if (code != 250) return Refused("the server refused the mail", code);
  channel.Command("QUIT", reply);
  return std::string();
}

}  // namespace vemtrix
