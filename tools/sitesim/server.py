"""The simulator's HTTP/1.0 server: one thread per connection, answered by
the Host header from the table of sites, with the fault rules, the request
log, the alerts' POSTs and the control requests (/__sim/...) that set them.
With a TLS context it serves the same pages over TLS too."""

import json
import re
import select
import socket
import ssl
import threading
import time

from faults import (MODES, REDIRECT_REASONS, TLS_MODES, Rule, TlsStream, answer_without_page, hostile_of,
                    redirect_page, redirect_target, send_all, send_page)
from maker import PROGRAM_VERSION
from pages import Page, error_page, make_request
from ads import is_publication
from simtext import html_text, parse_query
from sites import budget_titles, build_page, request_budget


class BadControl(Exception):
    pass


class SiteSimulator:
    """Threaded HTTP/1.0 server: one thread per connection, answer, close.
    With a TLS context it also serves the same pages over TLS on tls_port;
    https_only answers every plain request (but control requests) with a 301
    to the same host and path on https, as sites that moved to https do."""

    def __init__(self, bind="127.0.0.1", port=0, fault=None, latency_ms=0, drip_ms=200,
                 drip_bytes=16, huge_mb=40.0, hang_s=600.0, refuse_s=5.0,
                 published=PROGRAM_VERSION, tls=None, tls_port=0, https_only=False,
                 today=frozenset(), budget=0, budget_pause=60.0):
        self.bind, self.port = bind, port
        self.today = frozenset(today)
        # A site of today that limits clients (sites.request_budget) answers
        # 429 once a client has used its budget of requests (0: no limit),
        # until the pause has passed.
        self.start_budget = (budget, budget_pause)
        self.budget = self._budget(budget, budget_pause)
        self.tls, self.tls_port, self.https_only = tls, tls_port, https_only
        self.tls_listener = None
        self.server_name = threading.local()
        if tls is not None:
            tls.sni_callback = self._note_server_name
        self.start_published = self.published = published
        self.defaults = {"ms": drip_ms, "bytes": drip_bytes, "mb": huge_mb,
                         "hang_secs": hang_s, "refuse_secs": refuse_s}
        self.start_fault, self.start_latency = fault, latency_ms
        self.lock = threading.Lock()
        self.stop_event = threading.Event()
        self.rules, self.log, self.log_seq = [], [], 0
        self.started = time.monotonic()        # the log's "ms" count from here
        self.news = []                         # /__sim/publish: (count, match); /__sim/cut: ("cut", percent, match)
        self.posts = []                        # the POST requests received (alerts), oldest first
        self.latency_ms = latency_ms
        self.refuse_request = None             # seconds to refuse, set by control
        self.refuse_started = threading.Event()
        self.listener = None
        self.accept_thread = None
        if fault and fault != "none":
            if fault == "refuse":
                self.refuse_request = refuse_s
            else:
                self.rules.append(Rule(fault))

    # -- listening -----------------------------------------------------------

    def _socket(self, listen, port=None):
        sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind((self.bind, self.port if port is None else port))
        if listen:
            sock.listen(128)
            sock.settimeout(0.1)
        return sock

    def start(self):
        self.listener = self._socket(listen=True)
        self.port = self.listener.getsockname()[1]
        if self.tls is not None:
            self.tls_listener = self._socket(listen=True, port=self.tls_port)
            self.tls_port = self.tls_listener.getsockname()[1]
        self.accept_thread = threading.Thread(target=self._accept_loop, daemon=True)
        self.accept_thread.start()
        return self.port

    def stop(self):
        self.stop_event.set()
        if self.accept_thread:
            self.accept_thread.join(5)

    def _refuse(self, seconds):
        """Stops listening (connections are refused) for seconds (0 = until
        stopped), holding the port bound so nobody else takes it."""
        ports = [self.port] + ([self.tls_port] if self.tls_listener else [])
        for listener in (self.listener, self.tls_listener):
            if listener:
                listener.close()
        holders = []
        for port in ports:
            try:
                holders.append(self._socket(listen=False, port=port))
            except OSError:
                pass
        self.refuse_started.set()
        self.stop_event.wait(seconds if seconds > 0 else None)
        for holder in holders:
            holder.close()
        while not self.stop_event.is_set():
            try:
                self.listener = self._socket(listen=True)
                if self.tls_listener:
                    self.tls_listener = self._socket(listen=True, port=self.tls_port)
                return
            except OSError:
                self.stop_event.wait(0.1)

    def _accept_loop(self):
        while not self.stop_event.is_set():
            with self.lock:
                seconds, self.refuse_request = self.refuse_request, None
            if seconds is not None:
                self._refuse(seconds)
                continue
            listeners = [l for l in (self.listener, self.tls_listener) if l]
            try:
                ready, _, _ = select.select(listeners, [], [], 0.1)
                for listener in ready:
                    conn, _ = listener.accept()
                    secure = listener is self.tls_listener
                    threading.Thread(target=self._serve_connection, args=(conn, secure), daemon=True).start()
            except (socket.timeout, BlockingIOError):
                continue
            except (OSError, ValueError):
                if self.stop_event.wait(0.05):
                    break
                continue
        for listener in (self.listener, self.tls_listener):
            try:
                if listener:
                    listener.close()
            except OSError:
                pass

    # -- faults and log ------------------------------------------------------

    def _take_rule(self, early, host="", target="", secure=False, hello=False):
        """The newest rule that matches, one use of its count taken. Early
        rules are looked up on the request line alone (no host yet), tls-drip
        on a TLS client's hello (host: the name it sent); TLS modes apply to
        requests that came over TLS only."""
        with self.lock:
            for rule in self.rules:
                if early != (rule.mode == "early") or hello != (rule.mode == "tls-drip"):
                    continue
                if rule.mode in TLS_MODES and not secure:
                    continue
                if rule.match and rule.match not in host and rule.match not in target:
                    continue
                if rule.count is not None:
                    rule.count -= 1
                    if rule.count <= 0:
                        self.rules.remove(rule)
                return rule
        return None

    def _param(self, rule, name):
        return rule.params.get(name, self.defaults[name])

    def _budget(self, requests, pause, retry_after=True):
        return request_budget(self.today, requests, pause, retry_after)

    def reset(self):
        with self.lock:
            self.budget = self._budget(*self.start_budget)
            self.log.clear()
            self.rules = ([Rule(self.start_fault)] if self.start_fault
                          and self.start_fault not in ("none", "refuse") else [])
            self.latency_ms = self.start_latency
            self.published = self.start_published
            self.news = []
            self.posts = []

    # -- one connection ------------------------------------------------------

    def _note_server_name(self, sslobj, name, context):
        self.server_name.value = name

    def _tls_hello(self):
        rule = self._take_rule(False, host=self.server_name.value or "", secure=True, hello=True)
        if rule is None:
            return None
        return max(1, int(self._param(rule, "bytes"))), self._param(rule, "ms") / 1000.0, self.stop_event

    def _serve_connection(self, conn, secure=False):
        try:
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            conn.settimeout(10)
            server_name = None
            if secure:
                self.server_name.value = None
                try:
                    conn = TlsStream(conn, self.tls, self._tls_hello)
                    conn.handshake()
                except (ssl.SSLError, OSError):
                    return          # the client gave up on the certificate, or left
                server_name = self.server_name.value
            first = read_until(conn, b"", (b"\n",))
            parts = first.split(b"\n", 1)[0].decode("latin-1").split(" ")
            target = parts[1] if len(parts) > 1 else "/"
            control = target.startswith("/__sim/")
            if not control and self._take_rule(early=True, target=target):
                return          # "early": closed while the client is still sending
            if not control and parts[0] == "POST":
                self._take_post(conn, first, target, secure)
                return
            raw = read_request(conn, first)
            line, host = parse_request_head(raw)
            if line is None:
                return
            if control:
                self._control(conn, target)
                return
            with self.lock:
                self.log_seq += 1
                entry = {"seq": self.log_seq, "ms": round((time.monotonic() - self.started) * 1000),
                         "raw": raw.decode("latin-1")}
                if secure:
                    entry["tls"], entry["server_name"], entry["tls_version"] = True, server_name, conn.version()
                self.log.append(entry)
                del self.log[:-10000]
                latency = self.latency_ms
            if latency and self.stop_event.wait(latency / 1000.0):
                return
            if self.https_only and not secure:
                send_all(conn, moved_to_https(host, target))
                return
            self._answer(conn, host, target)
        except OSError:
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    def _answer(self, conn, host, target):
        if "/" in host:
            return      # no host name (a path sent as part of it): on the real net it does not resolve
        host = host.lower()     # a host's name is the same in any letter case
        with self.lock:
            published, news = self.published, tuple(self.news)
        req = make_request(host, target)
        hops = parse_query(target.partition("?")[2]).get("r", "")
        if hops.isdigit() and int(hops) >= 1:
            # A redirect we sent earlier: more hops, or the real page.
            if int(hops) >= 2:
                send_all(conn, redirect_page(req.host, redirect_target(target, int(hops) - 1)))
            else:
                send_all(conn, build_page(host, target, published, news, today=self.today).raw())
            return
        with self.lock:
            budget = self.budget
        refused = budget.admit(req.host) if budget else None
        if refused is not None:
            send_all(conn, refused.raw())
            return
        rule = self._take_rule(early=False, host=req.host, target=target, secure=isinstance(conn, TlsStream))
        if rule is not None and answer_without_page(conn, rule, req.host, target):
            return
        page = build_page(host, target, published, news, hostile_of(rule, self.port), self.today).raw()
        send_page(conn, rule, page, lambda name: self._param(rule, name), self.stop_event)

    # -- alerts: POST requests to any host ----------------------------------

    def _take_post(self, conn, data, target, secure):
        """Reads a POST (head and Content-Length body), records it in
        self.posts ({host, path, content_type, user_agent, body, tls, status})
        and answers 200 with {"ok": true}; a fault rule whose match is in the
        host or path makes it answer 403, 404 or 500 instead, or close (after
        `secs` of silence for "hang")."""
        data = read_until(conn, data, (b"\r\n\r\n",))
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = headers.get("content-length", "0")
        length = min(int(length), 1 << 20) if length.isdigit() else 0
        while len(body) < length:
            try:
                chunk = conn.recv(65536)
            except socket.timeout:
                break
            if not chunk:
                break
            body += chunk
        host = headers.get("host", "").split(":", 1)[0].lower()
        rule = self._take_rule(early=False, host=host, target=target, secure=secure)
        mode = rule.mode if rule else None
        status = {"403": 403, "404": 404, "500": 500}.get(mode, 200)
        if mode in ("close", "reset", "hang"):
            status = 0
        with self.lock:
            self.posts.append({"host": host, "path": target, "content_type": headers.get("content-type", ""),
                               "user_agent": headers.get("user-agent", ""),
                               "body": body[:length].decode("utf-8", "replace"), "tls": secure,
                               "status": status})
            del self.posts[:-1000]
        if mode == "hang":
            self.stop_event.wait(float(self._param(rule, "hang_secs")))
        if status == 0:
            return
        if status != 200:
            reason = {403: "Forbidden", 404: "Not Found", 500: "Internal Server Error"}[status]
            send_all(conn, error_page(status, reason, "Simulated error").raw())
            return
        send_all(conn, Page(200, "OK", "application/json", '{"ok": true}\n').raw())

    # -- control requests ----------------------------------------------------

    def _control(self, conn, target):
        path, _, query = target.partition("?")
        args = parse_query(query)
        try:
            if path == "/__sim/fault":
                result = self._set_fault(args)
            elif path == "/__sim/latency":
                with self.lock:
                    self.latency_ms = _number(args, "ms", int, 0)
                result = {"latency_ms": self.latency_ms}
            elif path == "/__sim/log":
                with self.lock:
                    entries = list(self.log)
                if args.get("format") == "raw":
                    body = "".join(e["raw"] for e in entries)
                    send_all(conn, Page(200, "OK", "text/plain; charset=iso-8859-1", body).raw())
                    return
                result = entries
            elif path == "/__sim/maker":
                if "version" not in args:
                    raise BadControl("/__sim/maker wants version=TEXT")
                with self.lock:
                    self.published = args["version"]
                result = {"published": self.published}
            elif path == "/__sim/publish":
                count = _number(args, "count", int, 1)
                if count < 1 or count > 100:
                    raise BadControl("count must be 1 to 100")
                if "title" in args and "page" in args:
                    raise BadControl("a word goes in the title or on the page, not both")
                if ("title" in args or "page" in args) and not self.today:
                    raise BadControl("ads with words are published in the world of today (--world 2026)")
                with self.lock:
                    if "title" in args or "page" in args:
                        where = "title" if "title" in args else "page"
                        self.news.append(("word", count, args.get("match", ""), where, args[where]))
                    else:
                        self.news.append((count, args.get("match", "")))
                    result = [{"count": e[0], "match": e[1]} if len(e) == 2 else
                              {"count": e[1], "match": e[2], e[3]: e[4]} for e in self.news if is_publication(e)]
            elif path == "/__sim/repost":
                count = _number(args, "count", int, 1)
                percent = _number(args, "percent", int, 0)
                if count < 1 or count > 100 or percent < 0 or percent > 90:
                    raise BadControl("count must be 1 to 100 and percent 0 to 90")
                if not self.today:
                    raise BadControl("/__sim/repost needs the world of today (--world 2026)")
                with self.lock:
                    self.news.append(("repost", count, percent, args.get("match", "")))
                    result = [{"count": e[1], "percent": e[2], "match": e[3]} for e in self.news if e[0] == "repost"]
            elif path in ("/__sim/cut", "/__sim/raise"):
                percent = _number(args, "percent", int, 10)
                if percent < 1 or percent > (90 if path == "/__sim/cut" else 900):
                    raise BadControl("percent must be 1 to 90" if path == "/__sim/cut" else "percent must be 1 to 900")
                with self.lock:
                    self.news.append(("cut", percent if path == "/__sim/cut" else -percent, args.get("match", "")))
                    result = [{"percent": e[1], "match": e[2]} for e in self.news if e[0] == "cut"]
            elif path == "/__sim/withdraw":
                with self.lock:
                    published = sum(1 for e in self.news if is_publication(e))
                    self.news.append(("withdraw", published, args.get("match", "")))
                    result = [{"published": e[1], "match": e[2]} for e in self.news if e[0] == "withdraw"]
            elif path == "/__sim/posts":
                with self.lock:
                    result = list(self.posts)
            elif path == "/__sim/budget":
                if not budget_titles(self.today):
                    raise BadControl("/__sim/budget needs %s as it is today (--world 2026)"
                                     % " or ".join(budget_titles(None)))
                requests = _number(args, "requests", int, 24)
                pause = _number(args, "pause", float, 60.0)
                with self.lock:
                    self.budget = self._budget(requests, pause, args.get("retry_after", "1") != "0")
                    result = self.budget.describe() if self.budget else {"requests": 0}
            elif path == "/__sim/reset":
                self.reset()
                result = {"reset": True}
            else:
                raise BadControl("unknown control " + path)
        except BadControl as err:
            send_all(conn, Page(400, "Bad Request", "text/plain", str(err) + "\n").raw())
            return
        body = json.dumps(result, ensure_ascii=True) + "\n"
        send_all(conn, Page(200, "OK", "application/json", body).raw())

    def _set_fault(self, args):
        mode = args.get("mode", "")
        match = args.get("match", "")
        if mode == "none":
            with self.lock:
                self.rules = [r for r in self.rules if match and r.match != match]
                return [r.describe() for r in self.rules]
        if mode not in MODES:
            raise BadControl("unknown mode " + repr(mode))
        if mode == "refuse" and (match or "count" in args):
            raise BadControl("refuse acts before any request is read: no match or count")
        if mode == "refuse":
            seconds = _number(args, "secs", float, self.defaults["refuse_secs"])
            self.refuse_started.clear()
            with self.lock:
                self.refuse_request = seconds
            self.refuse_started.wait(2)
            return {"refusing_secs": seconds}
        count = _number(args, "count", int, None)
        if count is not None and count < 1:
            raise BadControl("count must be at least 1")
        params = {}
        for name, key, kind in (("ms", "ms", float), ("bytes", "bytes", int),
                                ("mb", "mb", float), ("secs", "hang_secs", float),
                                ("status", "status", int), ("port", "port", int)):
            if name in args:
                params[key] = _number(args, name, kind, None)
        if params.get("status", 302) not in REDIRECT_REASONS:
            raise BadControl("status must be one of " + ", ".join(map(str, REDIRECT_REASONS)))
        if "to" in args:
            if not re.fullmatch(r"[A-Za-z0-9.-]+(:\d+)?", args["to"]):
                raise BadControl("to must be a host name, with a port or without")
            params["to"] = args["to"]
        with self.lock:
            self.rules = [r for r in self.rules if r.match != match]
            self.rules.insert(0, Rule(mode, match, count, params))
            return [r.describe() for r in self.rules]


def _number(args, name, kind, default):
    if name not in args:
        return default
    try:
        return kind(args[name])
    except ValueError:
        raise BadControl("bad number for " + name) from None


def read_until(conn, data, ends, limit=65536):
    """Receives onto data until it holds one of ends, the peer stops sending,
    the wait times out or limit bytes have come."""
    while len(data) < limit and not any(end in data for end in ends):
        try:
            chunk = conn.recv(4096)
        except socket.timeout:
            break
        if not chunk:
            break
        data += chunk
    return data


def read_request(conn, data=b""):
    """Bytes up to and including the blank line that ends the request head."""
    data = read_until(conn, data, (b"\r\n\r\n", b"\n\n"))
    ends = [(data.find(end), len(end)) for end in (b"\r\n\r\n", b"\n\n") if end in data]
    if ends:
        pos, size = min(ends)
        return data[:pos + size]
    return data


def parse_request_head(raw):
    """(request line, Host header value) of a raw request; (None, "") if empty."""
    lines = raw.decode("latin-1").replace("\r\n", "\n").split("\n")
    if not lines or not lines[0].strip():
        return None, ""
    host = ""
    for line in lines[1:]:
        name, _, value = line.partition(":")
        if name.strip().lower() == "host":
            host = value.strip()
            break
    return lines[0], host


def moved_to_https(host, target):
    location = "https://%s%s" % (host, target)
    body = ('<html><head><title>301 Moved Permanently</title></head><body>\n'
            '<p>The page has moved <a href="%s">here</a>.</p>\n</body></html>\n' % html_text(location))
    return Page(301, "Moved Permanently", "text/html; charset=iso-8859-1", body,
                headers=("Location: " + location,)).raw()

