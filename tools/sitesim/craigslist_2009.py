"""Craigslist as it was in 2009: per-city hosts, an RSS feed per search
(/search/SECTION?query=...&format=rss, srchType=T for titles only, hasPic=1
for ads with pictures), ad pages at /SUB/[TOKEN/]ID.html, and the catalog
pages of geo.craigslist.org and a city's section groups."""

import re

import craigslist_2009_catalogs

from ads import TOKEN, make_ads, query_token
from faults import listed
from pages import EXPIRED, Page, Site, ad_html, ad_lines, ad_page_of, listing_row
from simtext import city_name, html_text, xml_text


def ad_link(host, section, term, ad):
    """The link of ad in the result list of (section, term) on host."""
    tok = "" if ad.pool else query_token(section, term) + "/"
    return "http://%s/%s/%s%d.html" % (host, ad.sub, tok, ad.num)


def pool_link_fits(ad, path):
    return path == "/%s/%d.html" % (ad.sub, ad.num)


def craigslist_search(req, section):
    term = req.query.get("query", "")
    if req.query.get("format") != "rss":
        return None
    ads = make_ads("cl", req.host, section, term, req.news)
    if req.query.get("srchType") == "T":
        ads = [ad for ad in ads if ad.in_title]
    if req.query.get("hasPic") == "1":
        ads = [ad for ad in ads if ad.pictured]
    feed_url = "http://%s%s" % (req.host, req.target)
    city = city_name(req.host)
    links, items, rows = [], [], []
    for ad, link in listed(req, ads, lambda ad: ad_link(req.host, section, term, ad)):
        plain_title = ad.title + (" - $%d" % ad.price if ad.price else "") + " (%s)" % city
        title = html_text(plain_title)
        desc = html_text(ad.desc)
        stamp = ad.when.strftime("%Y-%m-%dT%H:%M:%S") + "-05:00"
        links.append('<rdf:li rdf:resource="%s" />' % link)
        enclosure = ('<enc:enclosure resource="http://images.%s/%d.jpg" type="image/jpeg" />\n'
                     % (req.host, ad.num) if ad.pictured else "")
        items.append(
            '<item rdf:about="%s">\n<title><![CDATA[%s]]></title>\n<link>%s</link>\n'
            '<description><![CDATA[%s]]></description>\n<dc:date>%s</dc:date>\n'
            '<dc:language>en-us</dc:language>\n<dc:source>%s</dc:source>\n%s'
            '<dc:type>text</dc:type>\n</item>\n'
            % (link, title, link, desc, stamp, link, enclosure))
        rows.append(listing_row(stamp[:10], title, link, desc.replace("&amp;", "&")))
    body = (
        '<?xml version="1.0" encoding="ISO-8859-1"?>\n'
        '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" '
        'xmlns="http://purl.org/rss/1.0/" xmlns:dc="http://purl.org/dc/elements/1.1/" '
        'xmlns:enc="http://purl.oclc.org/net/rss_2.0/enc#">\n'
        '<channel rdf:about="%s">\n<title>craigslist %s | %s search &quot;%s&quot;</title>\n'
        '<link>%s</link>\n<description></description>\n<dc:language>en-us</dc:language>\n'
        '<items>\n <rdf:Seq>\n%s\n </rdf:Seq>\n</items>\n</channel>\n%s</rdf:RDF>\n'
        % (xml_text(feed_url), xml_text(city), xml_text(section), xml_text(term),
           xml_text(feed_url), "\n".join(links), "".join(items)))
    return Page(200, "OK", "application/rss+xml; charset=iso-8859-1", body,
                expect=lambda options, today: rows)


def ad_kind(ad):
    """Kinds follow from the id's last digit."""
    digit = ad.num % 10
    return "expired" if digit == 3 else "nomail" if digit in (5, 8) else "plain"


def craigslist_ad(req, ad, kind):
    city = city_name(req.host)
    heading = ad_html(ad.title + (" - $%d" % ad.price if ad.price else "") + " (%s)" % city)
    crumbs = ('<div class="bchead"><a href="http://%s/">%s craigslist</a> &gt; '
              '<a href="http://%s/%s/">%s</a></div>\n'
              % (req.host, xml_text(city), req.host, ad.sub, ad.sub))
    if kind == "expired":
        body = ("<!DOCTYPE html>\n<html>\n<head><title>craigslist | %s</title></head>\n<body>\n%s"
                "<h2>%s</h2>\n<p>(The title on the listings page will be removed in just a few "
                "minutes.)</p>\n</body>\n</html>\n" % (xml_text(city), crumbs, EXPIRED))
        return ad_page_of(body, kind, None, expired=True)
    address = "sale-%d@craigslist.org" % ad.num
    if kind == "plain":
        subject = "".join(c if c.isalnum() and ord(c) < 128 else "%%%02X" % (ord(c) % 256)
                          for c in ad.title)
        contact = '<a href="mailto:%s?subject=%s">%s</a>' % (address, subject, address)
        reply = "Reply to: " + contact
    else:
        contact = "Could not find a valid email address."
        # Either a link that is not a mail link, or no link at all.
        reply = ('Reply to: <a href="http://%s/reply/%d">reply by web form</a>' % (req.host, ad.num)
                 if ad.num % 10 == 5 else "Reply to: see below")
    pictures = "".join('<br>\r\n<img src="http://images.%s/%d_%d.jpg" alt="">' % (req.host, ad.num, i)
                       for i in range(2 if ad.pictured else 0))
    userbody = "\r\n" + "<br>\r\n".join(ad_lines("craigslist", req.host, ad)) + pictures + "\r\n"
    body = (
        '<!DOCTYPE html>\n<html>\n<head><title>%s</title></head>\n<body class="posting">\n%s'
        '<h2 class="postingtitle">%s</h2>\n<div class="dateReplyBar">\n%s<br>\n'
        '<span class="postingdate">Posted: %s EST</span>\n</div>\n'
        '<div id="userbody">%s</div>\n'
        '<ul class="blurbs">\n<li>Location: %s</li>\n<li>it&#39;s NOT ok to contact this poster '
        'with services or other commercial interests</li>\n</ul>\n'
        '<p class="postinginfo">PostingID: %d</p>\n</body>\n</html>\n'
        % (heading, crumbs, heading, reply, ad.when.strftime("%Y-%m-%d, %I:%M%p"), userbody,
           xml_text(city), ad.num))
    return ad_page_of(body, kind, contact + "<br /><br />\r\n" + userbody)


SITE = Site(
    name="craigslist", family="craigslist", mark="craigslist", code="cl",
    link=ad_link, pool_link_fits=pool_link_fits, build_ad=craigslist_ad,
    ad_kinds=("plain", "nomail", "expired"), ad_kind=ad_kind,
    searches=((re.compile(r"/search/([^/?]+)"), craigslist_search),),
    ad_path=re.compile(r"/[^/]+/(?:(%s)/)?(\d+)\.html" % TOKEN),
    catalog_page=craigslist_2009_catalogs.page,
    list_sources=tuple("/search/%s?query=zzzmany&format=rss" % s for s in ("sss", "fuo", "bik")))
SITES = [SITE]
