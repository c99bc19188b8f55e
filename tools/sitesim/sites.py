"""The table of sites and worlds: which site a host belongs to, which module
answers it in which world, and what a client should read from any page
(the page served with no fault, the ads a listing holds, the text the deep
scan takes from an ad page, the catalog files a harvest writes).

The simulator reaches the sites through TABLE only: one row a site (its
module SITE.py names its modules of each world)."""

import backpage
import craigslist
import daype
import kijiji
from ads import SITE_NOW
from catalogs import catalog_file
from faults import with_location_lines, with_planted_cities
from maker import MAKER_HOST, PROGRAM_VERSION, maker_page
from pages import EXPIRED, error_page, make_request, site_page
from simtext import ascii_lower

# The sites in the client's order of recognition: a host is the first site's
# of 2009 whose mark it holds.
TABLE = (craigslist.ROW, kijiji.ROW, backpage.ROW, daype.ROW)

SITES = tuple(site for row in TABLE for site in row.sites_2009)
AD_KINDS = {site.name: site.ad_kinds for site in SITES}

# The sites a world serves as they are today: "2009" none, "2026" those named
# (by default all that the simulator has as they are today).
ROWS = {row.family: row for row in TABLE}
WORLD_SITES = tuple(row.family for row in TABLE if row.today_page)

# The sites gone from the web of today (any world but 2009): their host
# names no longer resolve. The simulator cannot stop a name from resolving;
# whoever maps names to it leaves these domains out (gone_domains).
GONE_DOMAINS = tuple(sorted(row.gone_domain for row in TABLE if row.gone_domain))


def site_of(host):
    """The site of 2009 (pages.Site) a host belongs to, or None."""
    host = host.lower()
    for site in SITES:
        if site.mark in host:
            return site
    return None


def site_of_host(host):
    """The name of the site a host belongs to ("kijiji-ca", ...), or None."""
    site = site_of(host)
    return site.name if site else None


def world_sites(world, sites=None):
    if str(world) == "2009":
        return frozenset()
    chosen = frozenset(s.strip() for s in (sites or ",".join(WORLD_SITES)).split(",") if s.strip())
    unknown = chosen - frozenset(WORLD_SITES)
    if unknown:
        raise ValueError("no such site: " + ", ".join(sorted(unknown)))
    return chosen


def gone_domains(world):
    """The domains whose hosts do not resolve in the world (world_sites)."""
    return list(GONE_DOMAINS) if world else []


def build_page(host, target, published=PROGRAM_VERSION, news=(), hostile=None, today=frozenset()):
    """The page served for host and target when no fault applies, or under
    the hostile mode hostile (a faults.Hostile); published is the version the
    maker's page announces, news the ads published so far, today the sites
    served as they are today (world_sites)."""
    req = make_request(host, target, news, hostile, today)
    page = _page_of(req, published)
    if hostile is not None and hostile.mode == "location-body" and page.status == 200:
        page = with_location_lines(page, req)
    if hostile is not None and hostile.mode == "planted-city" and page.status == 200:
        page = with_planted_cities(page)
    return page


def _page_of(req, published):
    if ascii_lower(req.host) == MAKER_HOST:
        return maker_page(req, published)
    site = site_of(req.host)
    if site is None:
        return error_page(404, "Not Found", "No such site: " + req.host)
    page = ROWS[site.family].today_page(req) if site.family in req.today else site_page(site, req)
    return page or error_page(404, "Not Found", "No such page: " + req.path)


def expected_catalog_files(world=frozenset()):
    """{file name: bytes} of the catalog files a harvest of the world writes:
    a site as it is today gives its files from what it publishes today, a
    site gone from today's web gives them empty."""
    files = {}
    for row in TABLE:
        if row.family in world and row.today_catalogs:
            rows = row.today_catalogs()
        elif world and row.gone_domain:
            rows = dict.fromkeys(row.catalog_headers, [])
        else:
            rows = row.catalogs_2009()
        files.update((name, catalog_file(row.catalog_headers[name], found)) for name, found in rows.items())
    return files


def request_budget(world, requests, pause, retry_after=True):
    """The limit on how fast one client may ask (requests, then a pause) of
    the first site of the world that has one as it is today, or None (also
    when requests is 0: no limit)."""
    for row in TABLE:
        if row.budget and row.family in world and requests > 0:
            return row.budget(requests, pause, retry_after)
    return None


def budget_titles(world):
    """The names of the sites that can limit a client: those of the world
    (all that have a limit when world is None)."""
    return [row.title for row in TABLE if row.budget and (world is None or row.family in world)]


def expected_ads(host, target, options, today, hostile=None, world=frozenset()):
    page = build_page(host, target, hostile=hostile, today=world)
    return page.expect(options, today) if page.expect else []


def expected_ad(host, target, hostile=None, world=frozenset()):
    """What the client's deep scan extracts from the page: {"text", "date",
    "expired"}. Pages other than ad pages hold none of the markers, so
    Craigslist, Kijiji and unknown hosts give the whole response and Backpage
    and Daype give nothing."""
    page = build_page(host, target, hostile=hostile, today=world)
    if page.ad is not None:
        return page.ad
    site = site_of(host.split(":", 1)[0])
    text = page.raw().decode("latin-1") if site is None or site.whole_text else ""
    return {"text": text, "date": None, "expired": EXPIRED in text}


def list_ads(host, kind=None, source=None):
    """Paths of the ad links on the listing source (default: the list sources
    of the host's site), first appearance order, of the given kind or all."""
    host = host.split(":", 1)[0].strip()
    site = site_of(host)
    if site is None:
        return []
    paths = []
    prefix = "http://" + host
    for listing in [source] if source else site.list_sources:
        for row in expected_ads(host, listing, {}, SITE_NOW.date()):
            path = row["link"][len(prefix):]
            if path in paths:
                continue
            if kind is None or build_page(host, path).kind == kind:
                paths.append(path)
    return paths
