"""What a simulated page is (Request in, Page out), the parts every site's
pages share (error pages, an ad page's text lines, the listing rows a client
should read), the record a site of 2009 fills in (its links, its routes
and its ad pages) and a site's row of the table of sites (its modules of
each world)."""

import dataclasses

from ads import POOL_SIZE, make_ads, parse_token, pool_ad
from simtext import Rng, ascii_lower, city_name, html_text, parse_query, xml_text


@dataclasses.dataclass
class Request:
    host: str          # Host header without a port
    target: str        # request target (path and query) without the redirect marker
    path: str          # target without its query
    query: dict        # decoded query values, redirect marker "r" removed
    news: tuple = ()   # the ads published so far: (count, match) pairs
    hostile: object = None    # a hostile mode's changes to the page (faults.Hostile), or None
    today: frozenset = frozenset()   # the sites ("craigslist", "kijiji") served as they are today


@dataclasses.dataclass
class Page:
    status: int
    reason: str
    ctype: str
    body: str
    # expect(options, today) -> list of {"date", "title", "link", "description"}
    expect: object = None
    headers: tuple = ()
    # Ad pages: what the client's deep scan extracts, {"text", "date", "expired"},
    # and the page's kind (see Site.ad_kinds).
    ad: dict = None
    kind: str = None

    def raw(self):
        body = self.body.encode("latin-1")
        head = ["HTTP/1.0 %d %s" % (self.status, self.reason), "Server: sitesim"]
        head += list(self.headers)
        head += ["Content-Type: " + self.ctype, "Content-Length: %d" % len(body),
                 "Connection: close", "", ""]
        return "\r\n".join(head).encode("latin-1") + body


def listing_row(date, title, link, description):
    return {"date": date, "title": title, "link": link, "description": description}


def match_key(term):
    return ascii_lower(term).replace('"', "")


def error_page(status, reason, detail=""):
    body = ("<html><head><title>%d %s</title></head>\n<body><h1>%s</h1>\n<p>%s</p>\n"
            "</body></html>\n" % (status, reason, reason, html_text(detail)))
    return Page(status, reason, "text/html; charset=iso-8859-1", body,
                expect=lambda options, today: [])


def without_marker(query):
    """The query's parts without the redirect marker "r"."""
    return [p for p in query.split("&") if p and not (p == "r" or p.startswith("r="))]


def make_request(host, target, news=(), hostile=None, today=frozenset()):
    host = host.split(":", 1)[0].strip()
    path, _, query = target.partition("?")
    # A redirected request gets the page of the original one.
    kept = "&".join(without_marker(query))
    return Request(host=host, target=path + ("?" + kept if kept else ""), path=path,
                   query=parse_query(kept), news=tuple(news), hostile=hostile, today=frozenset(today))


# ---------------------------------------------------------------------------
# Ad pages (the deep scan's downloads)

EXPIRED = "This posting has expired."
EXTRA_LINES = [
    "Tr\xe8s bon \xe9tat &ndash; peu utilis\xe9.",
    "Dimensions: 30\xbd x 60 in. (76 x 152&nbsp;cm)",
    "Pick-up in {city} only &amp; no holds, sorry.",
    "Gr\xf6\xdfe: M &middot; Farbe: blau",
    "&quot;As is&quot;, no returns. Don&#39;t ask if it&#39;s still available: it is.",
    "Paiement comptant seulement, re\xe7u fourni.",
    "See the photos &gt;&gt; more on request.",
    "Ask for Ren\xe9e or Jos\xe9 after 6&nbsp;pm.",
    "Prix n\xe9gociable, \xe9change possible \xe0 {city}.",
    "Works perfectly, tested yesterday.",
]
PRICE_LINES = ["Asking {price}, or best offer.", "Price: {price} firm.", "{price} cash only."]


def ad_html(text):
    """An ad's own text on its page: HTML-escaped, and never the expiry notice
    or a "Date: " that the client would take for the page's own."""
    return html_text(text).replace(EXPIRED, "This posting has expired&#46;").replace(
        "Date: ", "Date:&#32;")


def ad_lines(site, host, ad):
    """The lines of an ad's text as HTML: the listing's description, then a
    price line and one to three more lines."""
    rng = Rng("adpage", site, host, ad.num)
    city = xml_text(city_name(host))
    lines = [ad_html(ad.desc)]
    if ad.price:
        lines.append(rng.pick(PRICE_LINES).format(price="${:,}".format(ad.price)))
    extra = list(EXTRA_LINES)
    for _ in range(1 + rng.below(3)):
        lines.append(extra.pop(rng.below(len(extra))).format(city=city))
    return lines


def ad_page_of(body, kind, text, date=None, expired=False, headers=()):
    page = Page(200, "OK", "text/html; charset=iso-8859-1", body, headers=headers, kind=kind)
    if text is None:        # the client takes the whole response
        text = page.raw().decode("latin-1")
    page.ad = {"text": text, "date": date, "expired": expired}
    return page


# ---------------------------------------------------------------------------
# A site of 2009


@dataclasses.dataclass(frozen=True)
class Site:
    name: str               # "craigslist", "kijiji-ca", "kijiji-us", "backpage", "daype"
    family: str             # the site a world names: "craigslist", "kijiji", "backpage", "daype"
    mark: str               # a host that holds it is the site's (the table's first match wins)
    code: str               # its ads' id range (ads.ID_BASE)
    link: object            # (host, scope, term, ad) -> the ad's link in that query's listing
    pool_link_fits: object  # (ad, path) -> whether path is a link path of the recurring ad
    build_ad: object        # (request, ad, kind) -> the ad's page
    ad_kinds: tuple         # kinds of ad page; "plain" has every part the client looks for
    ad_kind: object         # ad -> its page's kind
    # Patterns matched against the whole path without its query: searches
    # with their page functions ((request, *groups) -> Page, or None when
    # the query does not fit), ad pages (groups: query token or None, id).
    searches: tuple
    ad_path: object
    catalog_page: object    # request -> one of its catalog pages (its SITE_2009_catalogs.page), or None
    list_sources: tuple     # listings --list-ads reads by default: 60 ads each
    # A page without the deep scan's markers gives it the whole response
    # (else nothing).
    whole_text: bool = True


def find_ad(site, host, path, token, num, news=()):
    """The ad of site whose link is http://host/path, or None."""
    num = int(num)
    if token:
        try:
            scope, term = parse_token(token)
        except ValueError:
            return None
        link = "http://%s%s" % (host, path)
        for ad in make_ads(site.code, host, scope, term, news):
            if ad.num == num and site.link(host, scope, term, ad) == link:
                return ad
        return None
    for k in range(POOL_SIZE):
        ad = pool_ad(site.code, host, k)
        if ad.num == num and site.pool_link_fits(ad, path):
            return ad
    return None


def ad_page(site, req, token, num):
    """The page of the ad the request's path links to, or None."""
    ad = find_ad(site, req.host, req.path, token, num, req.news)
    if ad is None:
        return None
    return site.build_ad(req, ad, site.ad_kind(ad))


def site_page(site, req):
    """The site's page for req, a search's, an ad's or a catalog page, or
    None (a 404)."""
    for pattern, page_of in site.searches:
        m = pattern.fullmatch(req.path)
        page = page_of(req, *m.groups()) if m else None
        if page is not None:
            return page
    m = site.ad_path.fullmatch(req.path)
    page = ad_page(site, req, *m.groups()) if m else None
    return page if page is not None else site.catalog_page(req)


# ---------------------------------------------------------------------------
# A site's row of the table of sites


@dataclasses.dataclass(frozen=True)
class SiteRow:
    """What the simulator needs of one site in every world; sites.TABLE
    lists the rows (each site's module SITE.py gives its ROW)."""
    family: str             # the name a world gives it: "craigslist", "kijiji", "backpage", "daype"
    title: str              # its name in messages: "Kijiji"
    sites_2009: tuple       # its sites of 2009 (Site), in the client's order of recognition
    catalog_headers: dict   # {file name: column names} of the catalog files a harvest of it writes
    catalogs_2009: object   # () -> {file name: rows} a harvest of its catalog pages of 2009 gives
    # As it is today (a world of 2026 that names it): its pages (request ->
    # Page, or None: a 404) and the rows a harvest of it gives; None when the
    # simulator has it as it was in 2009 only.
    today_page: object = None
    today_catalogs: object = None
    gone_domain: str = None  # gone from the web of today: its domain no longer resolves
    # (requests, pause, retry_after) -> its limit on how fast one client may
    # ask today (an object whose admit(host) gives None or the refusal page).
    budget: object = None
