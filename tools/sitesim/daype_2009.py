"""Daype as it was in 2009: per-city hosts, a result page per search
(/classifiedsads/null/SECTION/TERM/all/null/null/1) whose ads the client
finds by their links' shape, an RSS feed (/feed/TERM), ad pages at
/classifieds/details/[TOKEN/]ID, and the catalog pages of the front page and
a city's classifieds."""

import re

import daype_2009_catalogs

from ads import SITE_NOW, TOKEN, make_ads, query_token
from faults import listed
from pages import Page, Site, ad_html, ad_lines, ad_page_of, listing_row
from simtext import MONTHS, city_name, collapse_whitespace, html_text, no_angles, rfc822, url_decode, xml_text


def ad_link(host, scope, term, ad):
    """The link of ad in the result list of (scope, term) on host."""
    tok = "" if ad.pool else query_token(scope, term) + "/"
    return "http://%s/classifieds/details/%s%d" % (host, tok, ad.num)


def pool_link_fits(ad, path):
    return path == "/classifieds/details/%d" % ad.num


def daype_text(text):
    # ".com/" never appears in free text: the client finds ads by that marker.
    return html_text(text).replace(".com/", ".com&#47;")


def daype_results(req, segment, term_part):
    term = url_decode(term_part)
    ads = make_ads("da", req.host, segment, term, req.news)
    rows, parts = [], []
    # Ads are found by their links' shape here: the link modes leave them alone.
    for ad, link in listed(req, ads, lambda ad: ad_link(req.host, segment, term, ad), links=False):
        if ad.pictured:
            ext = "gif" if ad.num % 5 == 0 else "jpg"
            picture = "http://%s/images/thumbs/%d.%s" % (req.host, ad.num, ext)
        elif ad.num % 2 == 0:
            picture = "http://%s/images/nophoto.gif" % req.host
        else:
            picture = ""
        thumb = ('<a href="%s"><img src="%s" alt="" border="0"></a>' % (link, picture)
                 if picture else "&nbsp;")
        # Titles and descriptions carry line breaks and runs of spaces.
        title_raw = "\n      " + daype_text(ad.title).replace(" ", "  ", 2) + "\n    "
        desc_raw = "\n  " + daype_text(ad.desc).replace(". ", ".\n    ") + "  \n"
        parts.append(
            '<tr><td class="thumb">%s</td>\n<td class="ad"><a href="%s" class="title">%s</a>'
            '<br />%s<br /><span class="posted">Posted %s %d</span></td></tr>\n'
            % (thumb, link, title_raw, desc_raw, MONTHS[ad.when.month - 1], ad.when.day))
        title = collapse_whitespace(title_raw).strip(" ").replace("\r", "").replace("\n", "")
        rows.append(listing_row(None, title, link, collapse_whitespace(desc_raw)))
    if ads:
        listing = '<table class="results">\n%s</table>\n' % "".join(parts)
    else:
        listing = '<p class="noresults">No ads found for &quot;%s&quot;.</p>\n' % html_text(term)
    body = (
        "<html>\n<head><title>%s classifieds: %s</title>\n"
        '<link rel="stylesheet" href="http://%s/css/site.css"></head>\n<body>\n'
        '<div class="head"><a href="http://%s/classifieds.html">All classifieds</a></div>\n'
        "%s<div class=\"bg_footer\">daype</div>\n</body>\n</html>\n"
        % (xml_text(city_name(req.host)), html_text(term), req.host, req.host, listing))
    # The client finds ads only on a ".com" host and steps back 35 characters
    # from ".com/classifieds/details/", so "http://" + host must fit in that.
    readable = req.host.endswith(".com") and len("http://" + req.host) - 4 <= 35

    def expect(options, today):
        date = "%04d-%02d-%02d" % (today.year, today.month, today.day)
        return [dict(row, date=date) for row in rows] if readable else []

    return Page(200, "OK", "text/html; charset=iso-8859-1", body, expect=expect)


def daype_feed(req, term_part):
    term = url_decode(term_part)
    ads = make_ads("da", req.host, "feed", term, req.news)
    items, rows = [], []
    for ad, link in listed(req, ads, lambda ad: ad_link(req.host, "feed", term, ad)):
        title = no_angles(ad.title)
        desc = xml_text(ad.desc)
        items.append(
            "<item>\n<title><![CDATA[%s]]></title>\n<link>%s</link>\n"
            "<description>%s</description>\n<pubDate>%s</pubDate>\n</item>\n"
            % (title, link, desc, rfc822(ad.when)))
        plain = desc.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
        rows.append(listing_row(None, title, link, plain))
    body = (
        '<?xml version="1.0" encoding="ISO-8859-1"?>\n<rss version="2.0">\n<channel>\n'
        "<title>Daype search: %s</title>\n<link>http://%s/</link>\n"
        "<description>Latest ads for %s</description>\n%s</channel>\n</rss>\n"
        % (xml_text(term), req.host, xml_text(term), "".join(items)))

    def expect(options, today):
        date = "%04d-%02d-%02d" % (today.year, today.month, today.day)
        return [dict(row, date=date) for row in rows]

    return Page(200, "OK", "application/rss+xml; charset=iso-8859-1", body, expect=expect)


def ad_kind(ad):
    """Kinds follow from the id's last digit."""
    return "nodate" if ad.num % 10 == 3 else "plain"


def daype_ad(req, ad, kind):
    city = xml_text(city_name(req.host))
    title = ad_html(ad.title)
    if kind == "nodate":
        date, dated = None, "Posted: %s %d" % (MONTHS[ad.when.month - 1], ad.when.day)
    else:
        date = ad.when.strftime("%Y-%m-%d")
        dated = "Date: " + date
    price = "${:,}".format(ad.price) if ad.price else "-"
    picture = ('<img src="http://%s/images/full/%d.jpg" alt="">' % (req.host, ad.num)
               if ad.pictured else "&nbsp;")
    # The dated line comes before any of the ad's own text.
    body = (
        '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" '
        '"http://www.w3.org/TR/html4/loose.dtd">\n<html>\n<head><title>Daype %s classifieds: '
        "ad %d</title></head>\n<body>\n"
        '<div class="head"><a href="http://%s/classifieds.html">All classifieds</a></div>\n'
        '<div class="posted">%s</div>\n<table class="details">\n'
        '<tr><td class="label">Title:</td><td class="title">%s</td></tr>\n'
        '<tr><td class="label">Price:</td><td>%s</td></tr>\n'
        '<tr><td class="pic">%s</td><td class="desc">\n%s\n</td></tr>\n</table>\n'
        '<div class="bg_footer">daype</div>\n</body>\n</html>\n'
        % (city, ad.num, req.host, dated, title, price, picture,
           "<br />\n".join(ad_lines("daype", req.host, ad))))
    # A Date header too: the client takes its date from the text only.
    return ad_page_of(body, kind, body, date=date, headers=("Date: " + rfc822(SITE_NOW),))


SITE = Site(
    name="daype", family="daype", mark="daype", code="da",
    link=ad_link, pool_link_fits=pool_link_fits, build_ad=daype_ad,
    ad_kinds=("plain", "nodate"), ad_kind=ad_kind,
    searches=((re.compile(r"/classifiedsads/null/([^/]*)/([^/]*)/all/null/null/1"), daype_results),
              (re.compile(r"/feed/([^/]*)"), daype_feed)),
    ad_path=re.compile(r"/classifieds/details/(?:(%s)/)?(\d+)" % TOKEN),
    catalog_page=daype_2009_catalogs.page,
    list_sources=("/feed/zzzmany",) + tuple("/classifiedsads/null/%s/zzzmany/all/null/null/1" % g
                                            for g in ("furniture", "bikes")),
    whole_text=False)
SITES = [SITE]
