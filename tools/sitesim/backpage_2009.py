"""Backpage as it was in 2009: per-city hosts, a result page per search
(/SEGMENT/classifieds/Results?section=...&keyword=...), its featured ads at
the head without a date, the others under date headings; ad pages at
/SEGMENT/TITLESLUG/[TOKEN/]ID, and the catalog pages of the front page and a
city's index."""

import re

import backpage_2009_catalogs

from ads import TOKEN, make_ads, query_token, scope_parts
from faults import listed
from pages import Page, Site, ad_html, ad_lines, ad_page_of, listing_row
from simtext import WEEKDAYS, Rng, city_name, date_without_year, html_text, slug, xml_text

BP_MONTHS = ["Jan.", "Feb.", "Mar.", "Apr.", "May", "June", "July", "Aug.", "Sept.",
             "Oct.", "Nov.", "Dec."]


def ad_link(host, scope, term, ad):
    """The link of ad in the result list of (scope, term) on host."""
    tok = "" if ad.pool else query_token(scope, term) + "/"
    return "http://%s/%s/%s/%s%d" % (host, scope_parts(scope)[0], slug(ad.title).lower(), tok, ad.num)


def pool_link_fits(ad, path):
    # A recurring ad's link names the section it was listed in.
    return re.fullmatch(r"/[^/]+/%s/%d" % (re.escape(slug(ad.title).lower()), ad.num), path) is not None


def backpage_date_text(day):
    # Single-digit days are padded with a second space, as the site aligned them.
    return "%s. %s%s%d" % (WEEKDAYS[day.weekday()], BP_MONTHS[day.month - 1],
                            "  " if day.day < 10 else " ", day.day)


def backpage_results(req, segment):
    if "keyword" not in req.query:
        return None
    term = req.query["keyword"]
    section = req.query.get("section", "")
    category = req.query.get("category", "0")
    scope = (segment, section, category)
    ads = make_ads("bp", req.host, scope, term, req.news)
    if req.query.get("hasImage") == "yes":
        ads = [ad for ad in ads if ad.pictured]
    # Featured ads head the list without a date header.
    featured = Rng("featured", req.host, scope, term).below(3) if len(ads) >= 3 else 0
    parts, entries = [], []   # entries: (row, when or None for "today")
    shown = list(listed(req, ads, lambda ad: ad_link(req.host, scope, term, ad)))

    def cat(ad, link):
        icon = (' <img src="http://%s/images/camera.gif" alt="pic">' % req.host
                if ad.pictured else "")
        title = html_text(ad.title)
        parts.append('<div class="cat"><a href="%s">%s</a>%s</div>\n' % (link, title, icon))
        return listing_row(None, title, link, "")

    if featured:
        parts.append('<div class="featured">\n')
        for ad, link in shown[:featured]:
            entries.append((cat(ad, link), None))
        parts.append("</div>\n")
    shown_day = None
    for ad, link in shown[featured:]:
        if ad.when.date() != shown_day:
            shown_day = ad.when.date()
            parts.append('<div class="date">%s</div>\n' % backpage_date_text(shown_day))
        entries.append((cat(ad, link), shown_day))
    if not ads:
        parts.append('<p class="noResults">No matches found for &quot;%s&quot;.</p>\n'
                     % html_text(term))
    body = (
        "<html>\n<head><title>%s classifieds - backpage.com</title></head>\n<body>\n"
        '<div id="header"><a href="http://%s/">%s</a></div>\n<div id="results">\n%s</div>\n'
        "</body>\n</html>\n"
        % (xml_text(city_name(req.host)), req.host, xml_text(city_name(req.host)), "".join(parts)))

    def expect(options, today):
        rows = []
        for row, day in entries:
            if day is None:
                date = "%04d-%02d-%02d" % (today.year, today.month, today.day)
            else:
                date = date_without_year(day.month, day.day, today)
            rows.append(dict(row, date=date))
        return rows

    return Page(200, "OK", "text/html; charset=iso-8859-1", body, expect=expect)


def ad_kind(ad):
    """Kinds follow from the id's last digit."""
    digit = ad.num % 10
    return "nomarker" if digit == 7 else "noend" if digit == 3 else "plain"


def backpage_ad(req, ad, kind):
    city = xml_text(city_name(req.host))
    title = ad_html(ad.title)
    when = ad.when
    posted = "%s, %d, %d:%02d %s" % (backpage_date_text(when.date()).replace("  ", " "), when.year,
                                     (when.hour + 11) % 12 + 1, when.minute,
                                     "AM" if when.hour < 12 else "PM")
    picture = ('<img src="http://%s/imager/%d.jpg" alt="">\n' % (req.host, ad.num)
               if ad.pictured else "")
    if kind == "nomarker":
        # An ad held for review: its block has another class.
        post = ('<div class="adPost pending">\n<h1>%s</h1>\n<p>This ad is awaiting review and '
                "will be visible shortly.</p>\n</div>\n" % title)
    else:
        post = ('<div class="adPost">\n<h1>%s</h1>\n<div class="posting">\n%s\n</div>\n%s'
                '<div class="adInfo">Posted: %s &middot; Post ID: %d %s</div>\n</div>\n'
                % (title, "<br>\n".join(ad_lines("backpage", req.host, ad)), picture, posted,
                   ad.num, city))
    end = "" if kind == "noend" else "<!-- end adPost -->\n"
    rest = '<div id="footer">backpage.com &copy; 2026</div>\n</body>\n</html>\n'
    body = ("<html>\n<head><title>%s - %s backpage.com</title></head>\n<body>\n"
            '<div id="pageHeader"><a href="http://%s/">%s.backpage.com</a></div>\n%s%s%s'
            % (title, city, req.host, city, post, end, rest))
    if kind == "nomarker":
        text = ""
    elif kind == "noend":
        text = (post + rest)[:-1]
    else:
        text = post
    return ad_page_of(body, kind, text)


SITE = Site(
    name="backpage", family="backpage", mark="backpage", code="bp",
    link=ad_link, pool_link_fits=pool_link_fits, build_ad=backpage_ad,
    ad_kinds=("plain", "nomarker", "noend"), ad_kind=ad_kind,
    searches=((re.compile(r"/([^/]+)/classifieds/Results"), backpage_results),),
    ad_path=re.compile(r"/[^/]+/[^/]+/(?:(%s)/)?(\d+)" % TOKEN),
    catalog_page=backpage_2009_catalogs.page,
    list_sources=tuple("/%s/classifieds/Results?section=4378&keyword=zzzmany" % g
                       for g in ("BuySellTrade", "FurnitureForSale", "Electronics")),
    whole_text=False)
SITES = [SITE]
