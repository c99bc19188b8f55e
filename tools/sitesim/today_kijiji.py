"""Kijiji as it is today (the simulator's world of 2026): one site,
www.kijiji.ca, over https, in UTF-8.

Search pages /b-[CATSLUG/]LOCSLUG/[TERM/]{k0cCATlLOC | k0lLOC | cCATlLOC | lLOC}:
listing cards (<section data-testid="listing-card" data-listingid="ID">),
or for some sections (or ?view=grid) the same ads as a grid of rich cards
(<article data-testid="rich-card">, the text in the picture's overlay),
the top ads at their head repeating ads of the list, and the page's data
(<script id="__NEXT_DATA__">) with each listing's dates and the category
and location filters (AttributeValue label, value, parentValue, seoUrl).
As on the site: a listing's sortingDate is the date its card shows (its
latest posting or bump); its activationDate is its first posting, earlier
for a bumped ad and null for many (every car's); cars, trucks and RVs among
the ads have the car card, its price in autos-listing-price; the searched
words are highlighted with <strong> in titles and descriptions. Ad pages /v-CATSLUG/LOCSLUG/TITLESLUG/ID (a vip-description block
and the listing's data); a removed ad answers 302 to its search page with
?adRemoved=ID. RequestBudget answers 429 once a client has used its budget
of requests, until a pause has passed.
"""

import dataclasses
import datetime
import json
import math
import re
import threading
import time

from ads import POOL_SIZE, make_ads, parse_token, pool_ad, query_token, today_ads
from pages import EXPIRED, EXTRA_LINES, PRICE_LINES, Page, ad_html, match_key
from simtext import Rng, ascii_lower, from_utf8, html_text, slug, url_decode, utf8, xml_text

HOST = "www.kijiji.ca"
SITE = "https://" + HOST
LIST_LIMIT = 40          # listings a search page shows
TOP_LIMIT = 3            # top ads at the head of a page
# Sections whose search pages the site shows as a grid of rich cards, not as
# a list of listing cards (?view=grid or ?view=list chooses for any page).
GRID_CATEGORIES = frozenset([235])

# (id, label, slug, parent id): the location tree, ids as the site has them.
# The nodes named here are those the tests search; _grown_tree adds the rest,
# so that the trees have the size and shape of the real site's.
_NAMED_LOCATIONS = [
    (0, "Canada", "canada", None),
    (9004, "Ontario", "ontario", 0),
    (1700272, "Toronto (GTA)", "gta-greater-toronto-area", 9004),
    (1700273, "City of Toronto", "city-of-toronto", 1700272),
    (9003, "Alberta", "alberta", 0),
    (1700199, "Calgary", "calgary", 9003),
    (1700202, "Edmonton Area", "edmonton-area", 9003),
    (1700203, "Edmonton", "edmonton", 1700202),
    (9007, "British Columbia", "british-columbia", 0),
    (80003, "Greater Vancouver Area", "greater-vancouver-area", 9007),
    (1700288, "Richmond", "richmond-bc", 80003),
    (1700287, "Vancouver", "vancouver", 80003),
    (9001, "Qu\u00e9bec", "quebec", 0),
    (80002, "Greater Montr\u00e9al", "grand-montreal", 9001),
]
# The category tree; 0 is every category (no category part in addresses).
_NAMED_CATEGORIES = [
    (0, "All Categories", "", None),
    (10, "Buy & Sell", "buy-sell", 0),
    (644, "Bikes", "bikes", 10),
    (235, "Furniture", "furniture", 10),
    (34, "Real Estate", "real-estate", 0),
    (30349001, "For Rent", "for-rent", 34),
    (37, "Long Term Rentals", "apartments-condos", 30349001),
    (36, "Room Rentals & Roommates", "room-rental-roommate", 30349001),
]

# The real site's trees: 8 top categories with 107 children, 33 of which
# have children of their own; 11 provinces with 110 regions, 31 of which
# have cities. Per top node: (id, label, slug, children, children with
# children of their own).
_TOP_CATEGORIES = [
    (10, "Buy & Sell", "buy-sell", 30, 9), (27, "Cars & Vehicles", "cars-vehicles", 14, 6),
    (34, "Real Estate", "real-estate", 12, 4), (45, "Jobs", "jobs", 20, 4),
    (72, "Services", "services", 12, 4), (112, "Pets", "pets", 8, 3),
    (1, "Community", "community", 8, 2), (800, "Vacation Rentals", "vacation-rentals", 3, 1),
]
_PROVINCES = [
    (9009, "Saskatchewan", "saskatchewan", 8, 2), (9010, "Territories", "territories", 3, 0),
    (9011, "Prince Edward Island", "prince-edward-island", 3, 1), (9001, "Qu\u00e9bec", "quebec", 18, 5),
    (9002, "Nova Scotia", "nova-scotia", 9, 2), (9003, "Alberta", "alberta", 12, 4),
    (9004, "Ontario", "ontario", 30, 9), (9005, "New Brunswick", "new-brunswick", 7, 2),
    (9006, "Manitoba", "manitoba", 6, 1), (9007, "British Columbia", "british-columbia", 11, 4),
    (9008, "Newfoundland", "newfoundland", 3, 1),
]
_PLACE_PARTS = (["North", "South", "East", "West", "Lake", "River", "Pine", "Maple", "Cedar", "Stone", "Green",
                 "Fair", "Bay", "Port", "Mount", "Spring", "Elm", "Oak", "Silver", "Red"],
                ["field", "view", "dale", "wood", "ton", "ville", "brook", "ford", "haven", "ridge", "mere",
                 "bank", "crest", "stead", "burg"])
_THING_WORDS = ["Tools", "Toys", "Books", "Clothing", "Audio", "Cameras", "Garden", "Kitchen", "Lighting",
                "Music", "Phones", "Sports", "Tickets", "Jewellery", "Art", "Baby Items", "Health", "Hobbies",
                "Office", "Outdoor", "Parts", "Boats", "Trailers", "Campers", "Classes", "Events", "Rides",
                "Repairs", "Cleaning", "Moving", "Storage", "Travel", "Games", "Crafts", "Antiques", "Coins"]


def _grown_tree(named, tops, child_id, make_label, grandchildren):
    """The named rows, then every top node's children (the named ones first,
    then made-up ones) until it has as many as the real site, the first
    few of them with children of their own (named grandchildren kept, else
    made-up ones)."""
    rows = {row[0]: row for row in named}
    out = [named[0]]
    slugs = {row[2] for row in named}
    next_id = [child_id]
    made = [0]

    def new_row(parent, prefix):
        while True:
            label = make_label(made[0], prefix)
            made[0] += 1
            row_slug = slug(label.lower().replace("&", "and")).lower()
            if row_slug not in slugs:
                break
        slugs.add(row_slug)
        next_id[0] += 1
        return (next_id[0], label, row_slug, parent)

    for top_id, label, top_slug, count, branching in tops:
        out.append(rows.get(top_id, (top_id, label, top_slug, 0)))
        children = [row for row in named if row[3] == top_id]
        while len(children) < count:
            children.append(new_row(top_id, label))
        # Named children that have children of their own come first among the branching ones.
        children.sort(key=lambda row: 0 if any(r[3] == row[0] for r in named) else 1)
        for index, child in enumerate(children):
            out.append(child)
            below = [row for row in named if row[3] == child[0]]
            if index < branching and not below:
                below = [new_row(child[0], child[1]) for _ in range(grandchildren(index))]
            out += below
    return out


LOCATIONS = _grown_tree(
    _NAMED_LOCATIONS, _PROVINCES, 1800000,
    lambda n, prefix: _PLACE_PARTS[0][n % 20] + _PLACE_PARTS[1][(n // 20) % 15] + ("" if n < 300 else " %d" % n),
    lambda index: 2 + index % 3)
CATEGORIES = _grown_tree(
    _NAMED_CATEGORIES, _TOP_CATEGORIES, 40000000,
    lambda n, prefix: "%s %s" % (_THING_WORDS[n % len(_THING_WORDS)], ["", "& More", "Wanted", "Accessories",
                                                                      "by Owner", "by Dealer", "Other"][
                                                                          (n // len(_THING_WORDS)) % 7]),
    lambda index: 2 + index % 4)
CATEGORIES = [(i, label.strip(), s, p) for i, label, s, p in CATEGORIES]
LOCATION = {row[0]: row for row in LOCATIONS}
CATEGORY = {row[0]: row for row in CATEGORIES}
LOCATION_BY_SLUG = {row[2]: row for row in LOCATIONS}
CATEGORY_BY_SLUG = {row[2]: row for row in CATEGORIES if row[2]}

SEARCH_CODE = re.compile(r"(k0)?(?:c(\d+))?l(\d+)")
AD = re.compile(r"/v-([^/]+)/([^/]+)/([^/]+)/(\d+)")


def json_text(text):
    """A JSON string as the page's data writes it: UTF-8, and &, < and > as
    \\u escapes."""
    quoted = json.dumps(text, ensure_ascii=False)
    return quoted.replace("&", "\\u0026").replace("<", "\\u003c").replace(">", "\\u003e")


def address(cat, loc):
    """The address of the search page of a category and a location."""
    loc_slug = LOCATION[loc][2]
    if cat == 0:
        return "%s/b-%s/l%d" % (SITE, loc_slug, loc)
    return "%s/b-%s/%s/c%dl%d" % (SITE, CATEGORY[cat][2], loc_slug, cat, loc)


def tree_values(rows, selected, url):
    """The filter's values as the site gives them for the selected node: its
    ancestors from the root, then its children (a leaf: its siblings)."""
    by_id = {row[0]: row for row in rows}
    chain, node = [], selected
    while node is not None:
        chain.insert(0, node)
        node = by_id[node][3]
    below = [row[0] for row in rows if row[3] == selected]
    if not below and by_id[selected][3] is not None:
        below = [row[0] for row in rows if row[3] == by_id[selected][3] and row[0] != selected]
    values = []
    for node in chain + below:
        _, label, _, parent = by_id[node]
        values.append('{"__typename":"AttributeValue","label":%s,"value":"%d","totalResults":null,'
                      '"parentValue":%s,"seoUrl":"%s"}'
                      % (json_text(label), node, "null" if parent is None else '"%d"' % parent, url(node)))
    return ",".join(values)


def filters(cat, loc):
    category = tree_values(CATEGORIES, cat, lambda node: address(node, loc))
    location = tree_values(LOCATIONS, loc, lambda node: address(cat, node))
    return ('{"__typename":"SearchControls","filtering":['
            '{"__typename":"FilterGroup","name":"categorySection","label":"Category",'
            '"shouldShowTopLevelAccordion":false,"quickFilterSortOrder":null,"filters":['
            '{"__typename":"AttributeFilter","name":"category","type":"TREE_SELECT","label":"Category",'
            '"parentName":null,"values":[%s],"selectedValues":["%d"]}]},'
            '{"__typename":"FilterGroup","name":"locationSelection","label":"Location",'
            '"shouldShowTopLevelAccordion":false,"quickFilterSortOrder":null,"filters":['
            '{"__typename":"AttributeFilter","name":"location","type":"TREE_SELECT","label":"Location",'
            '"parentName":null,"values":[%s],"selectedValues":["%d"]}]}]}' % (category, cat, location, loc))


# ---------------------------------------------------------------------------
# The catalog files a harvest of the site writes

def catalog_rows(locations=LOCATIONS, categories=CATEGORIES):
    """{file name: rows} of the two Kijiji files the client builds by walking
    the filters of today's search pages down: locations and categories are
    the site's trees as (id, label, slug, parent id) rows."""
    def children(rows, parent):
        return [row for row in rows if row[3] == parent]

    def name(label):
        return label   # as the site writes it: "Québec", "Greater Montréal"

    sections = []
    for top in children(categories, 0):
        master = name(top[1])
        sections.append([master, str(top[0]), top[2], master])
        for child in children(categories, top[0]):
            sections.append([master, str(child[0]), child[2], name(child[1])])
            sections += [[master, str(g[0]), g[2], name(g[1])] for g in children(categories, child[0])]
    cities = []
    for province in children(locations, 0):
        for region in children(locations, province[0]):
            for city in children(locations, region[0]) or [region]:
                cities.append(["Canada", name(province[1]), name(city[1]),
                               "https://www.kijiji.ca/b-%s/l%d" % (city[2], city[0])])
    return {"KJsectlist.csv": sections, "KJcitylist.csv": cities}


# ---------------------------------------------------------------------------
# Ads


def ads_host(loc):
    """The key a location's ads are made with (its recurring ads are its own)."""
    return "%s/l%d" % (HOST, loc)


def ad_category(cat):
    """The category an ad of a search in cat is filed under (a search of
    every category shows ads of Buy & Sell)."""
    return cat if cat != 0 else 10


def listing_type(cat):
    node = cat
    while node not in (None, 0, 34):
        node = CATEGORY[node][3]
    return "RealEstateListing" if node == 34 else "StandardListing"


def listing_kind(cat, ad):
    return "AutosListing" if is_car(ad) else listing_type(cat)


def ad_link(cat, loc, term, ad):
    token = "" if ad.pool else query_token((str(cat), str(loc)), term) + "-"
    return "%s/v-%s/%s/%s%s/%d" % (SITE, CATEGORY[ad_category(cat)][2], LOCATION[loc][2], token,
                                   slug(ad.title).lower(), ad.num)


def price_text(ad):
    return "${:,}.00".format(ad.price) if ad.price else "Please Contact"


def stamp(ad):
    """The listing's sortingDate: the date its card shows."""
    return ad.when.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def is_car(ad):
    """About one ad in seven is a car, truck or RV, whatever the category."""
    return ad.num % 7 == 2


def activation(ad):
    """The listing's activationDate as the page data writes it: null for cars
    and for one ad in five, 40 days before its sortingDate for a bumped ad
    (one in five), else its sortingDate."""
    if is_car(ad) or ad.num % 5 == 1:
        return "null"
    if ad.num % 5 == 2:
        return '"%s"' % (ad.when - datetime.timedelta(days=40)).strftime("%Y-%m-%dT%H:%M:%S.000Z")
    return '"%s"' % stamp(ad)


def highlighted(text, term):
    """HTML text with the searched words in <strong>, as the site marks them."""
    words = term.replace('"', "").strip()
    if not words or not re.fullmatch(r"[A-Za-z0-9 ]+", words):
        return text
    return re.sub(re.escape(words), lambda m: '<strong class="sc-hl">%s</strong>' % m.group(0), text,
                  flags=re.IGNORECASE)


def is_removed(ad):
    """One ad in ten has been removed (its page sends the client back to the
    search); never one published with a word on its page, which is there to
    be read."""
    return ad.num % 10 == 3 and not ad.page_note


def search_ads(cat, loc, term, news):
    """(ads in page order, the number of top ads at its head): the top ads
    repeat ads of the list."""
    ads = today_ads(make_ads("kj", ads_host(loc), (str(cat), str(loc)), term, news))[:LIST_LIMIT]
    top = [ad for ad in ads if ad.num % 4 == 1][:TOP_LIMIT]
    return top + ads, len(top)


def card(index, ad, link, location, featured, term):
    badge = ' data-badge="featured"' if featured else ""
    if is_car(ad):
        price = ('<div data-testid="autos-listing-price-container" class="sc-apc">'
                 '<p data-testid="autos-listing-price" class="sc-ap">%s</p>'
                 '<p data-testid="listing-surcharges" class="sc-su">+taxes</p></div>' % price_text(ad))
    else:
        price = ('<div data-testid="listing-price-container" class="sc-pc">'
                 '<p data-testid="listing-price" class="sc-p">%s</p></div>' % price_text(ad))
    return (
        '<li data-testid="listing-card-list-item-%d" style="list-style-type:none">'
        '<section data-testid="listing-card" data-listingid="%d"%s class="sc-card sc-card-2">'
        '<div class="sc-img"><div data-testid="listing-card-image-container" class="sc-ic">'
        '<img src="https://media.kijiji.ca/api/v1/sim/images/%d.jpg" alt="%s"/></div></div>'
        '<div class="sc-body">%s'
        '<h3 data-testid="listing-title" class="sc-t"><a data-testid="listing-link" href="%s" class="sc-l">'
        '%s</a></h3><div class="sc-d"><div data-testid="listing-details" class="sc-ld">'
        '<p data-testid="listing-location" class="sc-lo">%s</p></div></div>'
        '<p data-testid="listing-description" class="sc-de">%s</p></div></section></li>'
        % (index, ad.num, badge, ad.num, html_text(ad.title), price, link,
           highlighted(html_text(ad.title), term), html_text(location),
           highlighted(html_text(ad.desc), term)))


def rich_card(index, ad, link, location, term):
    """The same ad as a card of the grid: an <article>, its link
    rich-card-link, no listing id but the link's, its text only in the
    picture's overlay, beside a picture counter, a favourite button, and on
    some cards a rating and a verified badge."""
    if is_car(ad):
        price = ('<div data-testid="autos-listing-price-container" class="sc-apc">'
                 '<p data-testid="autos-listing-price" class="sc-ap">%s</p></div>' % price_text(ad))
    else:
        price = '<p data-testid="listing-price" class="sc-gp">%s</p>' % price_text(ad)
    extras = ""
    if ad.num % 3 == 0:
        extras += '<div class="sc-ra"><span class="sc-rv">5.0</span><span class="sc-rc">(%d)</span></div>' % (ad.num % 40)
    if ad.num % 4 == 0:
        extras += '<span data-testid="verified-badge" class="sc-vb">Verified</span>'
    return (
        '<li data-testid="rich-card-list-item-%d" class="sc-gi"><article data-testid="rich-card" class="sc-rcard">'
        '<div data-testid="rich-card-image-container" class="sc-ric">'
        '<img src="https://media.kijiji.ca/api/v1/sim/images/%d.jpg" alt="%s"/>'
        '<span class="sc-cnt">1 / %d</span>'
        '<button data-testid="favourite-button" aria-label="Favourite" class="sc-fav"><svg viewBox="0 0 24 24">'
        '<path d="M12 21 3 12a5 5 0 0 1 9-6 5 5 0 0 1 9 6z"/></svg></button>'
        '<div data-testid="rich-card-image-overlay" class="sc-ov"><div class="sc-ov1"><div class="sc-ov2">'
        '<p>%s</p></div><span class="sc-vm">View more</span></div></div></div>'
        '<div class="sc-rb">%s<h3 data-testid="listing-title" class="sc-t">'
        '<a data-testid="rich-card-link" href="%s" class="sc-l">%s</a></h3>'
        '<p data-testid="listing-location" class="sc-lo">%s</p>%s</div></article></li>'
        % (index, ad.num, html_text(ad.title), 1 + ad.num % 6, highlighted(html_text(ad.desc), term), price, link,
           highlighted(html_text(ad.title), term), html_text(location), extras))


def page_view(req, cat):
    """"grid" or "list": the view a search page is shown in, as its
    ?view= asks, else the section's (GRID_CATEGORIES show a grid)."""
    view = req.query.get("view")
    if view in ("grid", "list"):
        return view
    return "grid" if cat in GRID_CATEGORIES else "list"


def search_parts(path):
    """(category, location, term) of a search page's path, or None: the last
    part says which parts come before it (a "c" the category's slug, "k0"
    the term after the location's slug), and the slugs must be the site's."""
    if not path.startswith("/b-"):
        return None
    parts = path[3:].split("/")
    code = SEARCH_CODE.fullmatch(parts.pop())
    if code is None:
        return None
    cat, loc = int(code.group(2) or 0), int(code.group(3))
    if len(parts) != (2 if code.group(2) else 1) + (1 if code.group(1) else 0):
        return None
    if loc not in LOCATION or cat not in CATEGORY or (code.group(2) and cat == 0):
        return None
    if code.group(2) and parts.pop(0) != CATEGORY[cat][2]:
        return None
    if parts.pop(0) != LOCATION[loc][2]:
        return None
    return cat, loc, from_utf8(url_decode(parts[0])) if parts else ""


def search_page(req, found):
    cat, loc, term = found
    listed, tops = search_ads(cat, loc, term, req.news)
    location = LOCATION[loc][1]
    view = page_view(req, cat)
    cards, entries, rows, refs = [], [], [], []
    for index, ad in enumerate(listed):
        link = ad_link(cat, loc, term, ad)
        kind = listing_kind(ad_category(cat), ad)
        if view == "grid":
            cards.append(rich_card(index, ad, link, location, term))
        else:
            cards.append(card(index, ad, link, location, index < tops, term))
        refs.append('{"__ref":"%s:%d"}' % (kind, ad.num))
        if index < tops or ad not in listed[:tops]:
            entries.append(
                '"%s:%d":{"__typename":"%s","id":"%d","title":%s,"description":%s,"url":"%s",'
                '"activationDate":%s,"sortingDate":"%s","adSource":"ORGANIC","location":'
                '{"__typename":"ListingLocation","id":%d,"name":%s}}'
                % (kind, ad.num, kind, ad.num, json_text(ad.title), json_text(ad.desc), link, activation(ad),
                   stamp(ad), loc, json_text(location)))
            parts = [price_text(ad), "(%s)" % html_text(location), html_text(ad.desc)]
            rows.append({"date": stamp(ad)[:10], "title": html_text(ad.title), "link": link,
                         "description": " ".join(parts)})
    if listed and view == "grid":
        # One grid, the top ads at its head repeating ads of the list.
        lists = '<ul data-testid="srp-grid-search-list" class="sc-grid">%s</ul>' % "".join(cards)
    elif listed:
        lists = ('<ul data-testid="top-listings" class="sc-top">%s</ul>'
                 '<ul data-testid="srp-search-list" class="sc-list">%s</ul>'
                 % ("".join(cards[:tops]), "".join(cards[tops:])))
    else:
        lists = ('<div data-testid="zero-results-page" class="sc-zero"><h2>We didn&#x27;t find any results '
                 'for \u201c%s\u201d</h2><p>Check the spelling or try a broader search.</p></div>'
                 % html_text(term))
    data = ('{"props":{"pageProps":{"__APOLLO_STATE__":{"ROOT_QUERY":{"__typename":"Query"},'
            '"searchResultsPageByUrl:%s":{"__typename":"SearchResultsPage","controls":%s,'
            '"topListings":[%s],"mainListings({\\"pagination\\":{\\"limit\\":40,\\"offset\\":0}})":[%s],'
            '"pagination":{"__typename":"Pagination","limit":%d,"offset":0,"totalCount":%d},'
            '"searchState":{"pageViewType":"%s","currentPage":1}}%s}}},'
            '"page":"/b-[...params]","buildId":"sim"}'
            % (json_text(req.target)[1:-1], filters(cat, loc), ",".join(refs[:tops]), ",".join(refs[tops:]), LIST_LIMIT,
               len(listed) - tops, view.upper(), "".join("," + entry for entry in entries)))
    what = (term + " in " if term else "") + CATEGORY[cat][1] + " in " + location
    body = utf8(
        '<!DOCTYPE html><html lang="en"><head><meta charSet="utf-8"/><title>%s | Kijiji</title></head>'
        '<body><div id="__next"><header class="sc-h"><a href="%s/">Kijiji</a></header><main class="sc-m">'
        '<h1 data-testid="srp-title" class="sc-ti">%s</h1>%s</main></div>'
        '<script id="__NEXT_DATA__" type="application/json">%s</script></body></html>\n'
        % (html_text(what), SITE, html_text(what), lists, data))
    key = match_key(term)
    found = [{name: utf8(row[name]) for name in ("date", "title", "link", "description")} for row in rows]
    titled = [row for row in found if key in ascii_lower(row["title"])]

    def expect(options, today):
        return titled if options.get("SearchTitles") else found

    return Page(200, "OK", "text/html; charset=utf-8", body, expect=expect)


def find_ad(req, cat_slug, loc_slug, title_slug, num):
    """The ad whose link is req's, with its search's category and location
    (cat, loc), or None."""
    if cat_slug not in CATEGORY_BY_SLUG or loc_slug not in LOCATION_BY_SLUG:
        return None
    loc, num = LOCATION_BY_SLUG[loc_slug][0], int(num)
    link = SITE + req.path
    token = title_slug.split("-", 1)[0]
    if token.startswith("q"):
        try:
            scope, term = parse_token(token)
        except (ValueError, UnicodeDecodeError):
            scope = term = None
        cat = scope[0] if isinstance(scope, tuple) and len(scope) == 2 else ""
        if cat.isdigit() and int(cat) in CATEGORY:
            for ad in today_ads(make_ads("kj", ads_host(loc), (cat, str(loc)), term, req.news)):
                if ad.num == num and ad_link(int(cat), loc, term, ad) == link:
                    return ad, int(cat), loc
    for k in range(POOL_SIZE):
        ad = pool_ad("kj", ads_host(loc), k)
        if ad.num == num and title_slug == slug(ad.title).lower():
            return ad, CATEGORY_BY_SLUG[cat_slug][0], loc
    return None


def ad_text(ad, loc):
    rng = Rng("adpage", "kijiji-today", ad.num)
    lines = [ad_html(ad.desc)]
    if ad.page_note:
        lines.append(xml_text(ad.page_note))
    if ad.price:
        lines.append(rng.pick(PRICE_LINES).format(price="${:,}".format(ad.price)))
    extra = list(EXTRA_LINES)
    for _ in range(1 + rng.below(3)):
        lines.append(extra.pop(rng.below(len(extra))).format(city=xml_text(LOCATION[loc][1])))
    return "<br>".join(lines)


def ad_page(req, m):
    found = find_ad(req, *m.groups())
    if found is None:
        return None
    ad, cat, loc = found
    if ad.gone:
        # Taken down after it was listed (/__sim/withdraw): a bare 404.
        body = ('<!DOCTYPE html><html lang="en"><head><meta charSet="utf-8"/><title>Page not found | Kijiji'
                '</title></head><body><div id="__next"><h1>Oops, this page is not here</h1></div></body></html>\n')
        page = Page(404, "Not Found", "text/html; charset=utf-8", body, kind="gone")
        page.ad = {"text": EXPIRED, "date": None, "expired": True}
        return page
    if is_removed(ad):
        location = address(cat, loc) + "?adRemoved=%d" % ad.num
        body = '<html><head><title>Object moved</title></head><body><a href="%s">here</a></body></html>\n' % location
        page = Page(302, "Found", "text/html; charset=utf-8", body, headers=("Location: " + location,),
                            kind="removed")
        page.ad = {"text": EXPIRED, "date": None, "expired": True}
        return page
    kind = listing_kind(cat, ad)
    text = ad_text(ad, loc)
    title = html_text(ad.title)
    data = ('{"props":{"pageProps":{"__APOLLO_STATE__":{"ROOT_QUERY":{"__typename":"Query",'
            '"listing({\\"id\\":\\"%d\\"})":{"__ref":"%s:%d"}},"%s:%d":{"__typename":"%s","id":"%d",'
            '"title":%s,"activationDate":%s,"sortingDate":"%s","adSource":"ORGANIC","price":{"amount":%d},'
            '"status":"ACTIVE","endDate":"2027-01-29T00:00:00.000Z"}}}},"page":"/v-[...params]","buildId":"sim"}'
            % (ad.num, kind, ad.num, kind, ad.num, kind, ad.num, json_text(ad.title), activation(ad), stamp(ad),
               ad.price * 100))
    body = utf8(
        '<!DOCTYPE html><html lang="en"><head><meta charSet="utf-8"/><title>%s | %s | %s | Kijiji</title>'
        '</head><body><div id="__next"><main class="sc-m"><div class="sc-t"><h1 class="sc-h1" '
        'style="overflow-wrap: break-word;">%s</h1></div><div class="sc-p"><span>%s</span></div>'
        '<div class="sc-s"><h2 class="sc-h2">Description</h2></div><div data-testid="fade-out-section" '
        'class="sc-f"><div data-testid="vip-description-wrapper" class="sc-w"><div>%s</div></div></div>'
        '<div data-testid="vip-location" class="sc-lo"><h2 class="sc-h2">%s</h2></div></main></div>'
        '<script id="__NEXT_DATA__" type="application/json">%s</script></body></html>\n'
        % (title, html_text(CATEGORY[cat][1]), html_text(LOCATION[loc][1]), title,
           price_text(ad), text, html_text(LOCATION[loc][1]), data))
    page = Page(200, "OK", "text/html; charset=utf-8", body, kind="plain")
    page.ad = {"text": utf8(text), "date": stamp(ad)[:10], "expired": False}
    return page


def page(req):
    """The page for req (a pages.Request), or None when there is none."""
    if req.host.lower() != HOST:
        return None
    found = search_parts(req.path)
    if found:
        return search_page(req, found)
    m = AD.fullmatch(req.path)
    if m:
        return ad_page(req, m)
    return None


# ---------------------------------------------------------------------------
# The site's limit on how fast one client may ask


@dataclasses.dataclass
class RequestBudget:
    """Answers 429 once `requests` requests to the site have been let in,
    until `pause` seconds have passed since the first 429; then it lets the
    client in again with a fresh budget. With retry_after each 429 says how
    many seconds are left (Retry-After)."""
    requests: int
    pause: float = 60.0
    retry_after: bool = True

    def __post_init__(self):
        self.lock = threading.Lock()
        self.used = 0
        self.blocked_until = None

    def admit(self, host, now=None):
        """None when a request to host is let in, else the 429 page."""
        if host.lower() != HOST or self.requests <= 0:
            return None
        now = time.monotonic() if now is None else now
        with self.lock:
            if self.blocked_until is not None and now >= self.blocked_until:
                self.blocked_until, self.used = None, 0
            if self.blocked_until is None and self.used < self.requests:
                self.used += 1
                return None
            if self.blocked_until is None:
                self.blocked_until = now + self.pause
            left = max(1, math.ceil(self.blocked_until - now))
        body = ("<html><head><title>429 Too Many Requests</title></head><body><h1>Too Many Requests</h1>"
                "<p>You have sent too many requests in a given amount of time.</p></body></html>\n")
        headers = ("Retry-After: %d" % left,) if self.retry_after else ()
        return Page(429, "Too Many Requests", "text/html; charset=utf-8", body, headers=headers)

    def describe(self):
        return {"requests": self.requests, "pause": self.pause, "retry_after": self.retry_after}
