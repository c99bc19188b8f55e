// Alerts by mail: the run's message as a plain-text mail, sent to an SMTP
// server (plain, STARTTLS, or TLS from the start; certificates checked as
// for the sites), logging in with a user and password when one is given.
#pragma once

#include <functional>
#include <string>

namespace vemtrix {

enum class SmtpSecurity { None, StartTls, Tls };
// "none", "starttls" or "tls" in any letter case; false for anything else.
bool ParseSmtpSecurity(const std::string& text, SmtpSecurity& security);

struct MailTarget {
  std::string to;      // the address mailed; empty: no mail
  std::string server;  // "host:port" (port 25 when not given)
  SmtpSecurity security = SmtpSecurity::StartTls;
  std::string user;      // empty: no login
  std::string password;  // in clear, held in memory only
};

// Sends text as a mail with subject to target.to (from the user when it is
// an address, else from target.to) and waits for the server's answers, at
// most kMailTimeCapMs in all; empty when the server took it, else why not
// ("no answer", "certificate not trusted", "the server refused the login
// (535)", "no secure connection for the password", ...). A password is never
// sent over a connection without TLS. stop (when given) ends the wait.
inline constexpr int kMailTimeCapMs = 30000;
std::string SendMail(const MailTarget& target, const std::string& subject, const std::string& text,
                     const std::function<bool()>& stop = {});

// The head's Date (now, with the local offset from UTC) and Message-ID
// (the moment, a random part and the sender's domain) lines, CR LF ended.
std::string MailDateAndId(const std::string& from);

// The mail's text as sent after DATA: the head (Date, Message-ID, From, To,
// Subject in UTF-8 as RFC 2047 has it when it is not ASCII or too long, MIME
// plain text in UTF-8), a blank line, the text with CR LF line ends
// (quoted-printable when a line would pass SMTP's 998 bytes) and every line
// that starts with "." given one more, then the ending "." line.
std::string MailData(const std::string& from, const std::string& to, const std::string& subject,
                     const std::string& text);

std::string Base64(std::string_view bytes);

}  // namespace vemtrix
