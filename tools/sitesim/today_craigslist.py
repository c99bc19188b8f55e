"""Craigslist as it is today (the simulator's world of 2026).

- Any request holding "format=rss" is refused: 403 "Your request has been
  blocked." (the feeds are gone).
- A search, /search/SECTION?query=..., answers with the static result list
  (<ol class="cl-static-search-results">): one item per ad with its link,
  title, price and location, no dates; about half the ads without a price
  show "$0" (no price all the same). About half the cities have moved their
  searches to the main host: they answer with a 301 to
  https://www.craigslist.org/search/area/CITY?cat=SECTION&query=..., whose list
  links its ads as https://www.craigslist.org/view/d/SLUG/TOKEN; the others
  link them as https://CITY/SUB/d/SLUG/ID.html.
- Ad pages have <section id="postingbody"> (with its print block) and the
  posting time in <time class="date timeago" datetime="...">; an ad whose id
  ends in 3 has been removed (one of the three removal sentences, status 404).

The ads are those of the 2009 world's same search (ads.make_ads), so both
worlds list the same things.
"""

import re
import urllib.parse

import today_craigslist_catalogs
from ads import POOL_SIZE, TOKEN, make_ads, parse_token, pool_ad, query_token, today_ads
from pages import EXPIRED, Page, ad_lines, listing_row
from simtext import Rng, city_name, from_utf8, html_text, slug, utf8, xml_text

MAIN_HOST = "www.craigslist.org"
BLOCKED = "Your request has been blocked."
REMOVALS = ["This posting has been deleted by its author.", "This posting has expired.",
            "This posting has been flagged for removal."]
LOCATIONS = ["{city}", "Downtown {city}", "North {city}", "{city} / West End", "Old Town",
             "Riverside", "Harbour View", "Caf\xe9 District", "Cedar Cottage & Park"]
# Search options a moved search carries over to the main host, in this order.
CARRIED = ("query", "srchType", "hasPic")


def city_of(host):
    return host.split(".")[0].lower()


def moved(host):
    """Whether a city's searches have moved to the main host (half of the
    cities on craigslist.org)."""
    host = host.lower()
    return host.endswith(".craigslist.org") and Rng("moved", host).below(2) == 0


def _text(status, reason, body, **kwargs):
    """A page of the site: UTF-8, declared in its header as the site does."""
    return Page(status, reason, "text/html; charset=utf-8", utf8(body), **kwargs)


def blocked_page():
    body = ("<!DOCTYPE html>\n<html><head><title>blocked</title></head>\n<body>\n"
            "<p>%s</p>\n<p>If you believe this is an error, please contact us.</p>\n"
            "</body></html>\n" % BLOCKED)
    return _text(403, "Forbidden", body, expect=lambda options, today: [])


# ---------------------------------------------------------------------------
# Ad links and finding an ad again from its link


def _hex(text):
    return text.encode("utf-8", "surrogatepass").hex()


def _unhex(text):
    return bytes.fromhex(text).decode("utf-8", "surrogatepass")


def city_link(city_host, section, term, ad):
    tok = "" if ad.pool else query_token(section, term) + "/"
    return "https://%s/%s/d/%s/%s%d.html" % (city_host, ad.sub, slug(ad.title).lower(), tok, ad.num)


def view_token(city_host, section, term, ad):
    """The token of a /view/d/ link: "v", the hex of the city's host (and of
    the section and term for an ad of one search only), "n", the id."""
    parts = [city_host] if ad.pool else [city_host, section, term]
    return "v" + "x".join(_hex(p) for p in parts) + "n%d" % ad.num


def view_link(city_host, section, term, ad):
    return "https://%s/view/d/%s/%s" % (MAIN_HOST, slug(ad.title).lower(),
                                        view_token(city_host, section, term, ad))


def _find(city_host, section, term, num, news):
    if section is None:
        for k in range(POOL_SIZE):
            ad = pool_ad("cl", city_host, k)
            if ad.num == num:
                return ad
        return None
    for ad in today_ads(make_ads("cl", city_host, section, term, news)):
        if ad.num == num:
            return ad
    return None


def ad_of_city_path(req, m):
    sub, token, num = m.group(1), m.group(3), int(m.group(4))
    section, term = None, None
    if token:
        try:
            section, term = parse_token(token)
        except ValueError:
            return None
    ad = _find(req.host.lower(), section, term, num, req.news)
    if ad is None or ad.sub != sub or city_link(req.host.lower(), section, term, ad) != "https://%s%s" % (
            req.host.lower(), req.path):
        return None
    return ad, req.host.lower()


def ad_of_view_path(req, m):
    token = m.group(2)
    body, _, num = token[1:].partition("n")
    try:
        parts = [_unhex(p) for p in body.split("x")]
        num = int(num)
    except ValueError:
        return None
    if len(parts) == 1:
        city_host, section, term = parts[0], None, None
    elif len(parts) == 3:
        city_host, section, term = parts
    else:
        return None
    ad = _find(city_host, section, term, num, req.news)
    if ad is None or view_link(city_host, section, term, ad) != "https://%s%s" % (MAIN_HOST, req.path):
        return None
    return ad, city_host


# ---------------------------------------------------------------------------
# Search pages


def location_of(city_host, ad):
    """An ad's location on the list, or "" (about one ad in eight has none)."""
    rng = Rng("location", city_host, ad.num)
    if rng.below(8) == 0:
        return ""
    return rng.pick(LOCATIONS).format(city=city_name(city_host))


def price_text(ad):
    return "${:,}".format(ad.price) if ad.price else ""


def shown_price(ad):
    """The price the list shows: half the ads without a price show "$0", as
    jobs and gigs do (no price all the same)."""
    return price_text(ad) or ("$0" if ad.num % 2 == 0 else "")


def static_list(req, city_host, section, term, link_of):
    term = from_utf8(term)
    ads = today_ads(make_ads("cl", city_host, section, term, req.news))
    if req.query.get("srchType") == "T":
        ads = [ad for ad in ads if ad.in_title]
    if req.query.get("hasPic") == "1":
        ads = [ad for ad in ads if ad.pictured]
    ads = ads[:350]
    items, rows = [], []
    for ad in ads:
        link = link_of(city_host, section, term, ad)
        title = html_text(ad.title)
        price, location = price_text(ad), location_of(city_host, ad)
        details = ""
        if shown_price(ad):
            details += '\n                    <div class="price">%s</div>' % shown_price(ad)
        if location:
            details += ('\n                    <div class="location">\n                        %s\n'
                        '                    </div>' % xml_text(location))
        items.append(
            '        <li class="cl-static-search-result" title="%s">\n'
            '            <a href="%s">\n'
            '                <div class="title">%s</div>\n\n'
            '                <div class="details">%s\n                </div>\n'
            '            </a>\n        </li>\n' % (title, link, title, details))
        description = price
        if location:
            description += (" " if price else "") + "(%s)" % xml_text(location)
        rows.append((utf8(title), link, utf8(description)))
    city = city_name(city_host)
    body = (
        '<!DOCTYPE html>\n<html>\n<head>\n    <meta charset="UTF-8">\n'
        '    <title>%s - craigslist</title>\n</head>\n<body class="no-js">\n'
        '    <div class="cl-static-header">\n        <a href="/">craigslist</a>\n'
        '            <h1>%s in %s</h1>\n    </div>\n\n'
        '    <ol class="cl-static-search-results">\n'
        '        <li class="cl-static-hub-links">\n            <div>see also</div>\n'
        '        </li>\n%s    </ol>\n</body>\n</html>\n'
        % (xml_text(section), xml_text(section), xml_text(city), "".join(items)))

    def expect(options, today):
        date = "%04d-%02d-%02d" % (today.year, today.month, today.day)
        return [listing_row(date, title, link, description) for title, link, description in rows]

    return _text(200, "OK", body, expect=expect)


def moved_search(req, section):
    """The 301 of a moved city's search; its expectation is the main host's list."""
    parts = ["cat=" + _quote(section)] + ["%s=%s" % (key, _quote(req.query[key]))
                                           for key in CARRIED if key in req.query]
    query = "&".join(parts)
    location = "https://%s/search/area/%s?%s" % (MAIN_HOST, city_of(req.host), query)
    target = static_list(req, req.host.lower(), section, req.query.get("query", ""), view_link)
    body = ('<html><head><title>301 Moved Permanently</title></head><body>\n'
            '<p>The page has moved <a href="%s">here</a>.</p>\n</body></html>\n' % html_text(location))
    return _text(301, "Moved Permanently", body, headers=("Location: " + location,), expect=target.expect)


def _quote(value):
    """A query value as it came (its bytes are the code points url_decode gave)."""
    return urllib.parse.quote_plus(value, safe="", encoding="latin-1")


# ---------------------------------------------------------------------------
# Ad pages


def removed_page(req, ad):
    sentence = REMOVALS[(ad.num // 10) % len(REMOVALS)]
    body = ('<!DOCTYPE html>\n<html>\n<head><title>craigslist | %s</title></head>\n<body>\n'
            '        <section class="body">\n'
            '            <div class="userbody"  id="has_been_removed">\n<div class="removed">\n    <h2>\n'
            '%s            <a href="https://www.craigslist.org/about/help/faqs/flagging">[?]</a>\n\n'
            '    </h2>\n</div>\n            </div>\n        </section>\n</body>\n</html>\n'
            % (xml_text(city_name(req.host)), sentence))
    page = _text(404, "Not Found", body, kind="removed")
    page.ad = {"text": page.raw().decode("latin-1"), "date": None, "expired": True}
    return page


def posting_page(req, ad, city_host, link):
    stamp = ad.when.strftime("%Y-%m-%dT%H:%M:%S") + "-0500"
    shown = ad.when.strftime("%Y-%m-%d %H:%M")
    time = '<time class="date timeago" datetime="%s">%s</time>' % (stamp, shown)
    title = html_text(ad.title)
    location = location_of(city_host, ad)
    price = price_text(ad)
    heading = ('<span class="postingtitletext">%s<span id="titletextonly">%s</span>%s</span>'
               % ('<span class="price">%s</span> ' % price if price else "", title,
                  "<span> (%s)</span>" % xml_text(location) if location else ""))
    text = "<br>\n".join(ad_lines("craigslist", city_host, ad)) + "<br>"
    pictures = "".join('<img src="https://images.craigslist.org/%d_%d_600x450.jpg" alt="">\n' % (ad.num, i)
                       for i in range(2 if ad.pictured else 0))
    body = (
        '<!DOCTYPE html>\n<html>\n<head>\n    <meta charset="UTF-8">\n'
        '    <title>%s - %s</title>\n</head>\n<body class="posting">\n<header>\n'
        '            <p id="display-date" class="postinginfo reveal">\n                    Posted\n'
        '                    %s\n            </p>\n</header>\n\n'
        '<h1 class="postingtitle">\n    %s\n</h1>\n<section class="userbody">\n'
        '    <figure class="iw multiimage">\n%s    </figure>\n\n'
        '    <section id="postingbody">\n'
        '        <div class="print-information print-qrcode-container">\n'
        '            <p class="print-qrcode-label">QR Code Link to This Post</p>\n'
        '            <div class="print-qrcode"\n                data-location="%s">\n'
        '            </div>\n        </div>\n%s\n    </section>\n\n'
        '    <div class="postinginfos">\n            <p class="postinginfo">post id: %d</p>\n'
        '                <p class="postinginfo reveal">posted: %s</p>\n    </div>\n'
        '</section>\n</body>\n</html>\n'
        % (title, xml_text(city_name(city_host)), time, heading, pictures, link, text,
           ad.num, time))
    page = _text(200, "OK", body, kind="posting")
    page.ad = {"text": utf8(text), "date": stamp[:10], "expired": False}
    return page


def gone_page():
    """The page of an ad taken down after it was listed (/__sim/withdraw): a
    bare 404, no removal sentence."""
    page = _text(404, "Not Found", "<!DOCTYPE html>\n<html><head><title>Page Not Found</title></head>\n"
                 "<body><p>This page does not exist.</p></body></html>\n", kind="gone")
    page.ad = {"text": EXPIRED, "date": None, "expired": True}
    return page


def ad_page(req, found, link):
    if found is None:
        return None
    ad, city_host = found
    if ad.gone:
        return gone_page()
    if ad.num % 10 == 3:
        return removed_page(req, ad)
    return posting_page(req, ad, city_host, link)


# ---------------------------------------------------------------------------
# Routing

CITY_SEARCH = re.compile(r"/search/([^/?]+)")
MAIN_SEARCH = re.compile(r"/search/area/([a-z0-9-]+)")
CITY_AD = re.compile(r"/([^/]+)/d/([^/]+)/(?:(%s)/)?(\d+)\.html" % TOKEN)
VIEW_AD = re.compile(r"/view/d/([^/]+)/(v[0-9a-fx]*n\d+)")


def page(req):
    """The page for req (a pages.Request), or None when there is none."""
    host = req.host.lower()
    if host == today_craigslist_catalogs.CRAIGSLIST_REFERENCE_HOST:
        return today_craigslist_catalogs.craigslist_reference(req)
    if "format=rss" in req.target or req.query.get("format") == "rss":
        return blocked_page()
    link = "https://%s%s" % (host, req.path)
    if host == MAIN_HOST:
        m = MAIN_SEARCH.fullmatch(req.path)
        if m and "cat" in req.query:
            city_host = "%s.craigslist.org" % m.group(1)
            return static_list(req, city_host, req.query["cat"], req.query.get("query", ""), view_link)
        m = VIEW_AD.fullmatch(req.path)
        return ad_page(req, ad_of_view_path(req, m), link) if m else None
    m = CITY_SEARCH.fullmatch(req.path)
    if m and "query" in req.query:
        if moved(host):
            return moved_search(req, m.group(1))
        return static_list(req, host, m.group(1), req.query["query"], city_link)
    m = CITY_AD.fullmatch(req.path)
    return ad_page(req, ad_of_city_path(req, m), link) if m else None
