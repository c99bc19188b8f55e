#!/usr/bin/env python3
"""Site simulator: stands in for the four classified-ad sites over HTTP/1.0.

It answers by the Host header with search feeds and result pages whose
content is derived deterministically from the request, serves the page of
every ad they link to, can be told to misbehave (refuse, close, hang, drip,
huge, 404, 500, redirects, hostile pages), logs the raw requests it receives,
and can print a page, the ads a client should read from it or the text a deep
scan should extract from an ad page without starting a server. Python 3
standard library only.

Pages are text with code points 0-255 and are sent as Latin-1 bytes (the
client handles 8-bit text).

This file is the command line; the simulator itself is in its modules:
server.py (the server and its control requests), faults.py (fault modes,
hostile pages, redirects), sites.py (the table of sites and worlds), and
per site SITE.py (its row of the table), SITE_2009.py and today_SITE.py
(its pages in each world), SITE_2009_catalogs.py and today_SITE_catalogs.py
(its catalog pages and files); pages.py, ads.py, simtext.py and catalogs.py
(what the sites share) and maker.py (the maker's page).
"""

import argparse
import datetime
import json
import os
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The names tests read from here, besides the command line.
from ads import MANY_COUNT  # noqa: E402,F401
from faults import (FILE_LINK, HOSTILE_MODES, LONG_LINK_BYTES, MARKUP_TITLE, MODES, OFFSITE_LINK,  # noqa: E402,F401
                    Hostile, redirect_target, tls_context)
from maker import PROGRAM_VERSION  # noqa: E402
from pages import match_key  # noqa: E402,F401
from server import SiteSimulator  # noqa: E402
from simtext import ascii_lower, url_decode  # noqa: E402,F401
from sites import (AD_KINDS, WORLD_SITES, build_page, expected_ad, expected_ads,  # noqa: E402,F401
                   expected_catalog_files, gone_domains, list_ads, site_of_host, world_sites)


def parse_options(pairs):
    options = {}
    for pair in pairs or []:
        name, sep, value = pair.partition("=")
        if not sep:
            raise SystemExit("--set wants NAME=VALUE, got " + repr(pair))
        try:
            options[name] = int(value)
        except ValueError:
            raise SystemExit("--set value must be a number: " + repr(pair)) from None
    return options


def main(argv=None):
    parser = argparse.ArgumentParser(description="Simulated classified-ad sites over HTTP/1.0.")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (0 = any free one)")
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--fault", choices=("none",) + MODES, default=None,
                        help="fault for every request from the start")
    parser.add_argument("--latency-ms", type=int, default=0, help="delay before each answer")
    parser.add_argument("--drip-ms", type=float, default=200, help="pause between drip pieces")
    parser.add_argument("--drip-bytes", type=int, default=16, help="size of a drip piece")
    parser.add_argument("--huge-mb", type=float, default=40, help="body size of a huge answer")
    parser.add_argument("--hang-s", type=float, default=600, help="how long a hang lasts")
    parser.add_argument("--refuse-s", type=float, default=5,
                        help="how long refuse lasts (0 = until stopped)")
    parser.add_argument("--published-version", default=PROGRAM_VERSION, metavar="TEXT",
                        help="what the maker's page publishes between its version markers "
                             "(default: the program's own version, %s)" % PROGRAM_VERSION)
    parser.add_argument("--dump", nargs=2, metavar=("HOST", "PATH"),
                        help="print the raw response for HOST and PATH and exit")
    parser.add_argument("--expect", nargs=2, metavar=("HOST", "PATH"),
                        help="print the ads the client reads from that page as JSON lines")
    parser.add_argument("--set", action="append", metavar="NAME=VALUE",
                        help="client setting for --expect: SearchTitles, HasPictures")
    parser.add_argument("--today", help="today's date for --expect (YYYY-MM-DD; default: local date)")
    parser.add_argument("--expect-ad", nargs=2, metavar=("HOST", "PATH"),
                        help="print what the deep scan extracts from that ad page as JSON")
    parser.add_argument("--list-ads", metavar="HOST",
                        help="print ad paths of HOST, one a line (see --kind and --from)")
    parser.add_argument("--kind", help="for --list-ads: only ads of this kind")
    parser.add_argument("--from", dest="source", metavar="PATH",
                        help="for --list-ads: the listing page to take the ads from")
    parser.add_argument("--tls-port", type=int, default=None, metavar="PORT",
                        help="also serve the same pages over TLS on PORT (0 = any free one); "
                             "needs --tls-cert and --tls-key (tools/sitesim/tls_ca.py makes them)")
    parser.add_argument("--tls-cert", metavar="FILE", help="the TLS server's certificate (PEM)")
    parser.add_argument("--tls-key", metavar="FILE", help="the TLS server's key (PEM)")
    parser.add_argument("--https-only", action="store_true",
                        help="answer every plain request with a 301 to the same host and path on https")
    parser.add_argument("--world", choices=("2009", "2026"), default="2009",
                        help="the web of 2009, or of today (the sites of --world-sites as they are today)")
    parser.add_argument("--world-sites", metavar="SITES", default=",".join(WORLD_SITES),
                        help="with --world 2026: which of %s are as they are today" % ",".join(WORLD_SITES))
    parser.add_argument("--kijiji-budget", type=int, default=0, metavar="N",
                        help="with Kijiji as it is today: answer 429 after N requests to www.kijiji.ca "
                             "(0 = never), until --kijiji-pause seconds have passed")
    parser.add_argument("--kijiji-pause", type=float, default=60.0, metavar="SECONDS",
                        help="how long the 429s of --kijiji-budget last")
    parser.add_argument("--gone-domains", action="store_true",
                        help="print the domains whose hosts do not resolve in the world (comma-separated) and exit")
    parser.add_argument("--expect-catalogs", metavar="DIR",
                        help="write the nine catalog files a harvest of the simulated world gives")
    args = parser.parse_args(argv)
    try:
        world = world_sites(args.world, args.world_sites)
    except ValueError as error:
        parser.error(str(error))
    try:
        args.published_version.encode("latin-1")
    except UnicodeEncodeError:
        parser.error("--published-version must be Latin-1 text")

    if args.gone_domains:
        sys.stdout.write(",".join(gone_domains(world)) + "\n")
        return 0
    if args.expect_catalogs:
        os.makedirs(args.expect_catalogs, exist_ok=True)
        for name, data in expected_catalog_files(world).items():
            with open(os.path.join(args.expect_catalogs, name), "wb") as f:
                f.write(data)
        return 0

    # A hostile --fault shows its page to --dump, --expect and --expect-ad
    # (loopback-link's link names --port, 80 when none is given).
    hostile = Hostile(args.fault, port=args.port or 80) if args.fault in HOSTILE_MODES else None
    if args.dump:
        sys.stdout.buffer.write(build_page(*args.dump, args.published_version, hostile=hostile, today=world).raw())
        sys.stdout.buffer.flush()
        return 0
    if args.expect_ad:
        sys.stdout.write(json.dumps(expected_ad(*args.expect_ad, hostile, world), ensure_ascii=True) + "\n")
        sys.stdout.flush()
        return 0
    if args.list_ads:
        site = site_of_host(args.list_ads)
        if args.kind and (site is None or args.kind not in AD_KINDS[site]):
            parser.error("--kind for %s must be one of %s" % (
                args.list_ads, ", ".join(AD_KINDS.get(site, ()))))
        for path in list_ads(args.list_ads, args.kind, args.source):
            sys.stdout.write(path + "\n")
        sys.stdout.flush()
        return 0
    if args.expect:
        today = (datetime.date.fromisoformat(args.today) if args.today
                 else datetime.date.today())
        for row in expected_ads(args.expect[0], args.expect[1], parse_options(args.set), today, hostile, world):
            sys.stdout.write(json.dumps(row, ensure_ascii=True) + "\n")
        sys.stdout.flush()
        return 0

    if (args.tls_port is None) != (args.tls_cert is None) or (args.tls_cert is None) != (args.tls_key is None):
        parser.error("--tls-port, --tls-cert and --tls-key go together")
    if args.https_only and args.tls_port is None:
        parser.error("--https-only needs --tls-port")
    sim = SiteSimulator(bind=args.bind, port=args.port, fault=args.fault,
                        latency_ms=args.latency_ms, drip_ms=args.drip_ms,
                        drip_bytes=args.drip_bytes, huge_mb=args.huge_mb,
                        hang_s=args.hang_s, refuse_s=args.refuse_s,
                        published=args.published_version,
                        tls=tls_context(args.tls_cert, args.tls_key) if args.tls_cert else None,
                        tls_port=args.tls_port or 0, https_only=args.https_only, today=world,
                        budget=args.kijiji_budget, budget_pause=args.kijiji_pause)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    port = sim.start()
    sys.stdout.write("sitesim listening on %d\n" % port)
    if sim.tls_listener:
        sys.stdout.write("sitesim listening for TLS on %d\n" % sim.tls_port)
    sys.stdout.flush()
    while not stop.wait(0.5):
        pass
    sim.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
