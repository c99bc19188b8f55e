"""Kijiji as it was in 2009: two sites. Kijiji Canada (*.kijiji.ca) had an
RSS feed per search (/f-SearchAdRss?catId=...&Keyword=...); Kijiji US
(*.kijiji.com) a result page per search (/SEGMENT/?q=...&catId=...). Ad
pages at /[TOKEN/]c-...-W0QQAdIdZID on both, and the catalog pages of their
front pages and states."""

import re

import kijiji_2009_catalogs

from ads import TOKEN, make_ads, query_token, scope_parts
from faults import listed
from pages import Page, Site, ad_html, ad_lines, ad_page_of, listing_row, match_key
from simtext import (MONTHS, MONTHS_FULL, ascii_lower, city_name, date_without_year, html_text, no_angles,
                     rfc822, slug, xml_text)


def ca_ad_link(host, cat, term, ad):
    """The link of ad in the result list of (cat, term) on a Kijiji Canada host."""
    tok = "" if ad.pool else query_token(cat, term) + "/"
    return "http://%s/%sc-%s-W0QQAdIdZ%d" % (host, tok, slug(ad.title), ad.num)


def us_ad_link(host, scope, term, ad):
    """The link of ad in the result list of (scope, term) on a Kijiji US host."""
    tok = "" if ad.pool else query_token(scope, term) + "/"
    return "http://%s/%sc-%s-%s-W0QQAdIdZ%d" % (
        host, tok, slug(scope_parts(scope)[0], 20), slug(ad.title), ad.num)


def ca_pool_link_fits(ad, path):
    return path == "/c-%s-W0QQAdIdZ%d" % (slug(ad.title), ad.num)


def us_pool_link_fits(ad, path):
    # A recurring ad's link names the section it was listed in.
    return re.fullmatch(r"/c-[A-Za-z0-9-]+-%s-W0QQAdIdZ%d" % (re.escape(slug(ad.title)), ad.num),
                        path) is not None


def kijiji_ca_feed(req):
    if "Keyword" not in req.query:
        return None
    term = req.query["Keyword"]
    cat = req.query.get("catId", "")
    ads = make_ads("kj", req.host, cat, term, req.news)
    items, found = [], []
    for ad, link in listed(req, ads, lambda ad: ca_ad_link(req.host, cat, term, ad)):
        # Titles alternate between CDATA and escaped text, as the real feed did.
        if ad.num % 2:
            title_xml = "<![CDATA[%s]]>" % no_angles(ad.title)
            title = no_angles(ad.title)
        else:
            title_xml = xml_text(ad.title)
            title = title_xml
        picture = ('<img src="http://%s/i/%d.jpg" /> ' % (req.host, ad.num)
                   if ad.pictured else "")
        desc = picture + no_angles(ad.desc)
        items.append(
            "<item>\n<title>%s</title>\n<link>%s</link>\n"
            "<description><![CDATA[%s]]></description>\n<pubDate>%s</pubDate>\n"
            "<guid>%s</guid>\n</item>\n" % (title_xml, link, desc, rfc822(ad.when), link))
        found.append(listing_row(ad.when.strftime("%Y-%m-%d"), title, link, desc))
    body = (
        '<?xml version="1.0" encoding="ISO-8859-1"?>\n<rss version="2.0">\n<channel>\n'
        "<title>Kijiji %s: %s</title>\n<link>http://%s/</link>\n"
        "<description>Ads matching %s</description>\n<language>en-ca</language>\n"
        "<image>\n<title>Kijiji</title>\n<url>http://%s/images/logo.gif</url>\n"
        "<link>http://%s/</link>\n</image>\n%s</channel>\n</rss>\n"
        % (xml_text(city_name(req.host)), xml_text(term), req.host, xml_text(term),
           req.host, req.host, "".join(items)))
    key = match_key(term)

    def expect(options, today):
        if options.get("SearchTitles"):
            return [row for row in found if key in ascii_lower(row["title"])]
        return found

    return Page(200, "OK", "application/rss+xml; charset=iso-8859-1", body, expect=expect)


def kijiji_us_results(req, segment):
    if "q" not in req.query:
        return None
    term = req.query["q"]
    cat = req.query.get("catId", "")
    ads = make_ads("kj", req.host, (segment, cat), term, req.news)
    city = city_name(req.host)
    # '$' is shown as an entity in titles: the client takes the first '$' of
    # an item as the start of its price.
    shown = lambda text: html_text(text).replace("$", "&#36;")
    lis, items = [], []
    for ad, link in listed(req, ads, lambda ad: us_ad_link(req.host, (segment, cat), term, ad)):
        if ad.pictured:
            ext = "jpeg" if ad.num % 4 == 0 else "jpg"
            thumb = '<span class="thumb"><img src="http://%s/i/%d.%s" alt="photo"></span>' % (
                req.host, ad.num, ext)
        else:
            thumb = '<span class="thumb nophoto">No photo</span>'
        price = "${:,}".format(ad.price) if ad.price else ""
        month = (MONTHS_FULL if ad.num % 3 == 0 else MONTHS)[ad.when.month - 1]
        title = shown(ad.title)
        li = ('<li>%s\n<a href="%s">%s</a><br>%s<em>%s</em> - %s %02d</li>'
              % (thumb, link, title, price + " - " if price else "", xml_text(city),
                 month, ad.when.day))
        lis.append(li)
        items.append((li, listing_row(None, title, link, price), ad.when))
    if ads:
        results = ('<div id="ui-search-result-count"><span>Showing 1-%d of %d</span></div>\n'
                   '<ol class="search-results">\n%s\n</ol>\n' % (len(ads), len(ads), "\n".join(lis)))
    else:
        results = ('<div id="ui-search-result-count"><span>0 results</span></div>\n'
                   '<p class="no-results">Sorry, but no ads matched your search &quot;%s&quot;.'
                   ' Try fewer words.</p>\n' % html_text(term))
    body = (
        "<html>\n<head><title>%s - Kijiji %s</title></head>\n<body>\n"
        '<ul class="nav"><li><a href="http://%s/">Home</a></li><li>Search</li></ul>\n'
        '<h1>Results for &quot;%s&quot;</h1>\n%s<div class="footer">Kijiji %s</div>\n'
        "</body>\n</html>\n"
        % (html_text(term), xml_text(city), req.host, html_text(term), results, xml_text(city)))
    key = match_key(term)

    def expect(options, today):
        rows = []
        for li, row, when in items:
            # With the pictures option the client keeps only pictured ads.
            if options.get("HasPictures") and not (".jpg" in li or ".jpeg" in li):
                continue
            if options.get("SearchTitles") and key not in ascii_lower(row["title"]):
                continue
            rows.append(dict(row, date=date_without_year(when.month, when.day, today)))
        return rows

    return Page(200, "OK", "text/html; charset=iso-8859-1", body, expect=expect)


def ad_kind(ad):
    """Kinds follow from the picture."""
    return "plain" if ad.pictured else "nopicture"


def kijiji_ca_ad(req, ad, kind):
    city = xml_text(city_name(req.host))
    title = ad_html(ad.title)
    heading = '<h1 id="preview-local-title">%s</h1>' % title
    desc = ('<span id="preview-local-desc">%s</span>'
            % "<br />\n".join(ad_lines("kijiji-ca", req.host, ad)))
    picture = ""
    pic_block = ""
    if kind == "plain":
        picture = '<img src="http://%s/i/%d.jpg" alt="%s" border="0" />' % (req.host, ad.num, title)
        pic_block = ('<div id="preview-local-pic"><a href="http://%s/i/%d_big.jpg" title=\'Zoom\'>'
                     '%s</a></div>\n' % (req.host, ad.num, picture))
    price = "${:,}.00".format(ad.price) if ad.price else "Please Contact"
    body = (
        "<html>\n<head><title>%s - Kijiji %s</title></head>\n<body>\n"
        '<div id="breadcrumbs"><a href="http://%s/">Kijiji %s</a> &gt; %s</div>\n%s\n'
        '<table class="ad-attributes">\n<tr><td>Date Listed</td><td>%s</td></tr>\n'
        "<tr><td>Price</td><td>%s</td></tr>\n<tr><td>Address</td><td>%s</td></tr>\n</table>\n"
        "%s%s\n<div class=\"footer\">Kijiji %s &copy; 2026</div>\n</body>\n</html>\n"
        % (title, city, req.host, city, title, heading, ad.when.strftime("%d-%b-%y"), price,
           city, pic_block, desc, city))
    return ad_page_of(body, kind, heading + desc + "<br />\r\n" + picture)


def kijiji_us_ad(req, ad, kind):
    city = xml_text(city_name(req.host))
    title = ad_html(ad.title)
    heading = '<h1 id="ad-title">%s</h1>' % title
    desc = "<br />\n".join(ad_lines("kijiji-us", req.host, ad))
    picture = ""
    if kind == "plain":
        picture = '<img src="http://%s/i/%d.jpg" alt="%s" />' % (req.host, ad.num, title)
        pic_block = '<div class="imageStack">%s</div>\n' % picture
    else:
        pic_block = '<div class="noImage">No photo</div>\n'
    price = "${:,}".format(ad.price) if ad.price else "Contact seller"
    # A paragraph before the description heading: the client looks for "<p>"
    # only after it.
    body = (
        "<html>\n<head><title>%s - %s - Kijiji</title></head>\n<body>\n"
        '<div id="crumbs"><a href="http://%s/">Kijiji %s</a></div>\n%s\n<p>Posted %s %d</p>\n%s'
        '<table id="attributeTable"><tr><td>Price</td><td>%s</td></tr></table>\n'
        '<span class="h3">Description</span>\n<div id="ad-desc"><p>%s</p>\n'
        "<p>Contact the poster through Kijiji.</p></div>\n</body>\n</html>\n"
        % (title, city, req.host, city, heading, MONTHS[ad.when.month - 1], ad.when.day,
           pic_block, price, desc))
    return ad_page_of(body, kind, heading + desc + "<br />\r\n" + picture)


AD_PATH = re.compile(r"/(?:(%s)/)?c-[^/]+-W0QQAdIdZ(\d+)" % TOKEN)
KIJIJI_CA = Site(
    name="kijiji-ca", family="kijiji", mark="kijiji.ca", code="kj",
    link=ca_ad_link, pool_link_fits=ca_pool_link_fits, build_ad=kijiji_ca_ad,
    ad_kinds=("plain", "nopicture"), ad_kind=ad_kind,
    searches=((re.compile(r"/f-SearchAdRss"), kijiji_ca_feed),),
    ad_path=AD_PATH, catalog_page=kijiji_2009_catalogs.page,
    list_sources=tuple("/f-SearchAdRss?catId=%s&Keyword=zzzmany" % c for c in ("0", "27", "7")))
KIJIJI_US = Site(
    name="kijiji-us", family="kijiji", mark="kijiji", code="kj",
    link=us_ad_link, pool_link_fits=us_pool_link_fits, build_ad=kijiji_us_ad,
    ad_kinds=("plain", "nopicture"), ad_kind=ad_kind,
    searches=((re.compile(r"/([^/]+)/"), kijiji_us_results),),
    ad_path=AD_PATH, catalog_page=kijiji_2009_catalogs.page,
    list_sources=tuple("/f-%s/?q=zzzmany&catId=%s" % p
                       for p in (("all", "0"), ("furniture", "27"), ("bikes", "7"))))
# Kijiji Canada first: a host is Kijiji US only when it is not Canada's.
SITES = [KIJIJI_CA, KIJIJI_US]
