"""The table of sites and worlds: which site a host belongs to, which module
answers it in which world, and what a client should read from any page
(the page served with no fault, the ads a listing holds, the text the deep
scan takes from an ad page, the catalog files a harvest writes)."""

import backpage_2009
import catalog_world
import craigslist_2009
import daype_2009
import kijiji_2009
import today_catalogs
import today_craigslist
import today_kijiji
from ads import SITE_NOW
from faults import with_location_lines, with_planted_cities
from maker import MAKER_HOST, PROGRAM_VERSION, maker_page
from pages import EXPIRED, error_page, make_request, site_page
from simtext import ascii_lower

# The sites of 2009 in the client's order of recognition: a host is the
# first site's whose mark it holds.
SITES = craigslist_2009.SITES + kijiji_2009.SITES + backpage_2009.SITES + daype_2009.SITES
AD_KINDS = {site.name: site.ad_kinds for site in SITES}

# The sites a world serves as they are today: "2009" none, "2026" those named
# (both Craigslist and Kijiji by default), each by the page function of its module.
TODAY_PAGES = {"craigslist": today_craigslist.page, "kijiji": today_kijiji.page}
WORLD_SITES = tuple(TODAY_PAGES)

# The sites gone from the web of today (any world but 2009): their host
# names no longer resolve. The simulator cannot stop a name from resolving;
# whoever maps names to it leaves these domains out (gone_domains).
GONE_SITES = {"backpage": "backpage.com", "daype": "daype.com"}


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
    return sorted(GONE_SITES.values()) if world else []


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
    page = TODAY_PAGES[site.family](req) if site.family in req.today else site_page(site, req)
    return page or error_page(404, "Not Found", "No such page: " + req.path)


def expected_catalog_files(world=frozenset()):
    """{file name: bytes} of the nine catalog files a harvest of the world
    writes: a site as it is today gives its files from what it publishes today."""
    files = catalog_world.expected_catalogs()
    gone = [name for name in files if world and name[:2] in ("BP", "DA")]
    for name in gone:
        files[name] = catalog_world.catalog_file(name, [])
    if "craigslist" in world:
        for name, rows in today_catalogs.craigslist_catalog_rows().items():
            files[name] = catalog_world.catalog_file(name, rows)
    if "kijiji" in world:
        rows = today_catalogs.kijiji_catalog_rows(today_kijiji.LOCATIONS, today_kijiji.CATEGORIES)
        for name, found in rows.items():
            files[name] = catalog_world.catalog_file(name, found)
    return files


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
