"""How the simulator misbehaves: the fault modes a rule can name, the
hostile pages (still a 200, but their text tries to reach beyond the page),
redirects, and the ways an answer leaves the server (cut, reset, hung,
dripped, padded, without its length, or faulted on the TLS stream)."""

import dataclasses
import re
import socket
import ssl
import struct

from pages import Page, error_page, without_marker
from simtext import html_text

# ---------------------------------------------------------------------------
# Hostile pages: a listing's text that tries to reach beyond the page

# Fault modes that change the page itself (it is still a 200): ad titles that
# name a redirect, a redirect's lines in the body, and links that are no web
# address, hold a request of their own or point away from the site.
HOSTILE_MODES = ("title302", "location-body", "file-link", "crlf-link", "loopback-link",
                 "markup-title", "offsite-link", "long-link", "planted-city")
FILE_LINK = "file:///C:/marker.bat"
ATTACKER_DOMAIN = "attacker.example"
# markup-title: what a chat would read as a mention, a disguised link or formatting.
MARKUP_TITLE = ("<!channel> @everyone **FREE** bike <https://evil.example/phish|https://seattle.craigslist.org/bik/1.html> "
                "[https://seattle.craigslist.org/bik/2.html](https://evil.example/p2) ")
OFFSITE_LINK = "https://evil.example/phish.html"
LONG_LINK_BYTES = 3000
# planted-city: lookalike cities a plain-http geography page lists first.
PLANTED_CITIES = ("http://planted.craigslist.tk/", "http://planted.craigslist.org.attacker.example/")


@dataclasses.dataclass
class Hostile:
    mode: str
    port: int = 80    # loopback-link: the port its link names (served: the simulator's own)
    to: str = ""      # location-body: the Location's host ("" = "other." + the request's host)


def hostile_link(req, index, link):
    """The link of the listing's ad number index (0 = the first) under the
    request's hostile mode: file-link and crlf-link change the first ad's,
    loopback-link the first two (127.0.0.1, then a host under another domain
    that begins with the request's host)."""
    hostile = req.hostile
    if hostile is None or index > 1:
        return link
    path = link.split("/", 3)[3]
    if hostile.mode == "file-link" and index == 0:
        return FILE_LINK
    if hostile.mode == "crlf-link" and index == 0:
        return ("http://%s/x\r\nPOST /y HTTP/1.0\r\nHost: %s\r\nContent-Length: 0\r\n\r\n"
                % (req.host, req.host))
    if hostile.mode == "loopback-link":
        if index == 0:
            return "http://127.0.0.1:%d/%s" % (hostile.port, path)
        return "http://%s.%s/%s" % (req.host, ATTACKER_DOMAIN, path)
    if hostile.mode == "offsite-link" and index == 0:
        return OFFSITE_LINK
    if hostile.mode == "long-link" and index == 0:
        query = "?q=" + "x" * (LONG_LINK_BYTES - len(link) - 3)
        return link + query
    return link


def listed(req, ads, link_of, links=True):
    """(ad, link) for each ad of a listing (link_of(ad) its link), as the
    request's hostile mode shows them: title302 puts "302 Found - " before
    every title; with links, the link modes change the first ads' links.
    Links are made from the ads as they are, so each ad's page is still found
    by its own link."""
    for index, ad in enumerate(ads):
        link = link_of(ad)
        if links:
            link = hostile_link(req, index, link)
        if req.hostile is not None and req.hostile.mode == "title302":
            ad = dataclasses.replace(ad, title="302 Found - " + ad.title)
        if req.hostile is not None and req.hostile.mode == "markup-title":
            ad = dataclasses.replace(ad, title=MARKUP_TITLE + ad.title)
        yield ad, link


def with_planted_cities(page):
    """planted-city: a geography page's list with the lookalike cities first,
    as anyone on the path of a plain-http answer can make it."""
    marker = '<div id="list">'
    if marker not in page.body:
        return page
    links = "".join('<a href="%s">planted</a><br>\n' % link for link in PLANTED_CITIES)
    return dataclasses.replace(page, body=page.body.replace(marker, marker + links, 1))


def with_location_lines(page, req):
    """location-body: the page with the lines of a redirect in its body (an
    HTML or XML comment after the first line: "302 Found", then "Location:
    http://HOST/TARGET" with the redirect marker r=1), the page still a 200.
    An ad page's text changes with it where the deep scan takes the whole body
    or response."""
    old_body, old_raw = page.body, page.raw().decode("latin-1")
    location = "http://%s%s" % (req.hostile.to or "other." + req.host, redirect_target(req.target, 1))
    first, _, rest = page.body.partition("\n")
    lines = "\n<!--\r\n302 Found\r\nLocation: %s\r\n-->\n" % location
    page = dataclasses.replace(page, body=first + lines + rest)
    if page.ad is not None:
        text = page.ad["text"]
        if text == old_body:
            text = page.body
        elif text == old_raw:
            text = page.raw().decode("latin-1")
        page.ad = dict(page.ad, text=text)
    return page


# ---------------------------------------------------------------------------
# Fault rules

MODES = ("refuse", "early", "close", "reset", "hang", "drip", "huge", "404", "500",
         "redirect1", "redirect2", "403", "429", "no-length")
# The hostile pages, and a redirect whose Location hides a header of its own.
MODES += HOSTILE_MODES + ("crlf-location",)
REDIRECT_REASONS = {301: "Moved Permanently", 302: "Found", 303: "See Other",
                    307: "Temporary Redirect", 308: "Permanent Redirect"}
# Faults of the TLS stream itself: they apply to requests that came over TLS
# only (tls-drip to the client's hello, matched against the name it sent).
TLS_MODES = ("tls-cut", "tls-noclose", "tls-bogus", "tls-halfrecord", "tls-drip")
MODES += TLS_MODES


@dataclasses.dataclass
class Rule:
    mode: str
    match: str = ""
    count: object = None     # requests left; None = unlimited
    params: dict = dataclasses.field(default_factory=dict)

    def describe(self):
        return {"mode": self.mode, "match": self.match, "count": self.count,
                "params": self.params}


def redirect_target(target, hops_left):
    """target with its redirect marker set to hops_left (1 = the real page next)."""
    path, _, query = target.partition("?")
    kept = without_marker(query) + ["r=%d" % hops_left]
    return path + "?" + "&".join(kept)


def tls_context(cert, key):
    """A server context for the certificate and key files (tls_ca.py makes them)."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)
    return context


class TlsStream:
    """The server side of a TLS connection run over memory BIOs, so that the
    TLS faults can cut, corrupt or drip the records themselves. It offers
    what the server uses of a socket; shutdown sends close_notify first."""

    def __init__(self, sock, context, on_hello):
        self.sock = sock
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        self.on_hello = on_hello    # () -> (piece, seconds, stop event) to drip all that is sent, or None
        self.drip = None

    def __getattr__(self, name):    # settimeout, setsockopt, close
        return getattr(self.sock, name)

    def _flush(self):
        data = self.outgoing.read()
        if data and self.on_hello:
            self.drip, self.on_hello = self.on_hello(), None
        if not self.drip:
            self.sock.sendall(data)
            return
        step, delay, stop = self.drip
        for i in range(0, len(data), step):
            self.sock.sendall(data[i:i + step])
            if stop.wait(delay):
                raise OSError("server stopped")

    def _run(self, call):
        while True:
            try:
                result = call()
            except ssl.SSLWantReadError:
                self._flush()
                data = self.sock.recv(16384)
                if data:
                    self.incoming.write(data)
                else:
                    self.incoming.write_eof()
                continue
            self._flush()
            return result

    def handshake(self):
        self._run(self.tls.do_handshake)

    def version(self):
        return self.tls.version()

    def recv(self, size):
        try:
            return self._run(lambda: self.tls.read(size))
        except (ssl.SSLZeroReturnError, ssl.SSLEOFError):
            return b""

    def sendall(self, data):
        self._run(lambda: self.tls.write(data))

    def shutdown(self, how):
        try:
            self.tls.unwrap()
        except ssl.SSLError:
            pass                    # sent; the client's own close_notify is not awaited
        self._flush()
        self.sock.shutdown(how)

    def fault(self, mode, page):
        """page as mode says, ending without close_notify (the caller closes).
        But for tls-noclose, without its Content-Length, so that only the
        channel can tell the page is not whole."""
        if mode != "tls-noclose":
            page = re.sub(rb"Content-Length: \d+\r\n", b"", page, count=1)
        body = page.index(b"\r\n\r\n") + 4
        half = body + (len(page) - body) // 2
        self.sendall(page if mode == "tls-noclose" else page[:half])
        if mode == "tls-bogus":     # an application-data record of bytes no key made
            self.sock.sendall(b"\x17\x03\x03\x00\x40" + bytes(range(64)))
        elif mode == "tls-halfrecord":
            self.tls.write(page[half:])
            records = self.outgoing.read()
            self.sock.sendall(records[:len(records) // 2])


def redirect_page(host, target, status=302, injected=""):
    """A redirect to http://host/target; injected follows the address inside
    the Location header's value (crlf-location: a bare LF and a header)."""
    location = "http://%s%s" % (host, target)
    reason = REDIRECT_REASONS[status]
    body = ('<html><head><title>%d %s</title></head><body>\n'
            '<p>The page has moved <a href="%s">here</a>.</p>\n</body></html>\n'
            % (status, reason, html_text(location)))
    return Page(status, reason, "text/html; charset=iso-8859-1", body,
                headers=("Location: " + location + injected,)).raw()


# ---------------------------------------------------------------------------
# Answers under a rule


def send_all(conn, data):
    conn.sendall(data)
    try:
        conn.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def answer_without_page(conn, rule, host, target):
    """Answers as rule's mode says when that mode shows no page of the site
    (close, reset, an error status, a redirect); False when it does."""
    mode = rule.mode
    if mode == "close":
        return True
    if mode == "reset":
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        return True
    if mode in ("404", "500"):
        reason = "Not Found" if mode == "404" else "Internal Server Error"
        send_all(conn, error_page(int(mode), reason, "Simulated error").raw())
        return True
    if mode == "403":   # a site that refuses the client, as Craigslist does its feeds today
        send_all(conn, error_page(403, "Forbidden", "Your request has been blocked.").raw())
        return True
    if mode == "429":   # a site that asks the client to slow down, for a second (or secs)
        page = error_page(429, "Too Many Requests", "Too many requests: please wait.")
        wait = int(rule.params.get("hang_secs", 1))
        send_all(conn, dataclasses.replace(page, headers=("Retry-After: %d" % wait,)).raw())
        return True
    if mode in ("redirect1", "redirect2", "crlf-location"):
        hops = 2 if mode == "redirect2" else 1
        injected = "\nX-Injected: 1" if mode == "crlf-location" else ""
        send_all(conn, redirect_page(rule.params.get("to") or host, redirect_target(target, hops),
                                     rule.params.get("status", 302), injected))
        return True
    return False


def hostile_of(rule, port):
    """The page changes of rule's hostile mode (loopback-link's link names
    port unless the rule names one), or None."""
    if rule is None or rule.mode not in HOSTILE_MODES:
        return None
    return Hostile(rule.mode, port=rule.params.get("port", port), to=rule.params.get("to", ""))


def send_page(conn, rule, page, param, stop):
    """Sends the page's bytes as rule's mode says (whole without a rule);
    param(name) is the rule's value of a setting, stop the server's stop event."""
    mode = rule.mode if rule else None
    if mode in TLS_MODES:
        conn.fault(mode, page)
    elif mode == "hang":
        head_end = page.index(b"\r\n\r\n") + 4
        conn.sendall(page[:head_end + (len(page) - head_end) // 2])
        stop.wait(param("hang_secs"))
    elif mode == "drip":
        step = max(1, int(param("bytes")))
        delay = param("ms") / 1000.0
        for i in range(0, len(page), step):
            conn.sendall(page[i:i + step])
            if stop.wait(delay):
                return
    elif mode == "huge":
        send_huge(conn, page, int(param("mb") * 1024 * 1024))
    elif mode == "no-length":   # ended by the close (over TLS: its close notice) alone
        send_all(conn, re.sub(rb"Content-Length: \d+\r\n", b"", page, count=1))
    else:
        send_all(conn, page)


def send_huge(conn, page, size):
    """The page, its Content-Length raised and its body padded with comments to size bytes."""
    head_end = page.index(b"\r\n\r\n") + 4
    head, body = page[:head_end], page[head_end:]
    size = max(size, len(body))
    head = re.sub(rb"Content-Length: \d+", b"Content-Length: %d" % size, head)
    conn.sendall(head + body)
    line = b"<!-- " + b"." * 58 + b" -->\n"
    block = line * 1024
    left = size - len(body)
    while left > 0:
        piece = block[:min(left, len(block))]
        conn.sendall(piece)
        left -= len(piece)
    try:
        conn.shutdown(socket.SHUT_WR)
    except OSError:
        pass

