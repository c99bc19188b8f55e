"""Kijiji's catalog pages of 2009: the Los Angeles page that lists its
sections, the Canadian front page that lists its cities by province (in
UTF-8, the names carry accents), the US front page and its state pages, and
the rows a harvest of them gives (KJsectlist.csv, KJcitylist.csv)."""

from catalogs import catalog_page, proper
from simtext import ascii_lower, utf8

KJ_CA = "www.kijiji.ca"
KJ_US = "www.kijiji.com"
KJ_LA = "losangeles.kijiji.com"


def fold(text):
    """UTF-8 French accents (as Latin-1 code points) to ASCII."""
    for accented, plain in (("\u00c0", "A"), ("\u00e0", "a"), ("\u00c2", "A"), ("\u00e2", "a"),
                            ("\u00c7", "C"), ("\u00e7", "c"), ("\u00c9", "E"), ("\u00e9", "e"),
                            ("\u00c8", "E"), ("\u00e8", "e"), ("\u00ca", "E"), ("\u00ea", "e"),
                            ("\u00cb", "E"), ("\u00eb", "e"), ("\u00ce", "I"), ("\u00ee", "i"),
                            ("\u00cf", "I"), ("\u00ef", "i"), ("\u00d4", "O"), ("\u00f4", "o"),
                            ("\u0152", "OE"), ("\u0153", "oe"), ("\u00d9", "U"), ("\u00f9", "u"),
                            ("\u00db", "U"), ("\u00fb", "u"), ("\u00dc", "U"), ("\u00fc", "u"),
                            ("\u0178", "Y"), ("\u00ff", "y")):
        text = text.replace(utf8(accented), plain)
    return text


# Los Angeles page: (master link, master label, [(link, label)]). A master
# link without "?catId=" ends the client's list there; a section link without
# it ends that master's list.
KJ_MASTERS = [
    ("http://losangeles.kijiji.com/buy-and-sell/?catId=10", "buy and sell",
     [("http://losangeles.kijiji.com/furniture/?catId=27", "furniture"),
      ("http://losangeles.kijiji.com/bikes/?catId=7", "BIKES"),
      ("http://losangeles.kijiji.com/electronics/?catId=15", "electronics")]),
    ("http://losangeles.kijiji.com/cars-vehicles/?catId=26", "cars and vehicles",
     [("http://losangeles.kijiji.com/cars/?catId=174", "cars"),
      ("http://losangeles.kijiji.com/auto-parts/", "auto parts"),
      ("http://losangeles.kijiji.com/boats/?catId=29", "boats")]),
    ("http://losangeles.kijiji.com/housing/?catId=34", "housing",
     [("http://losangeles.kijiji.com/apartments/?catId=37", "apartments for rent"),
      ("http://losangeles.kijiji.com/roommates/?catId=36", "ROOMMATES")]),
    ("http://losangeles.kijiji.com/services/", "services",
     [("http://losangeles.kijiji.com/lessons/?catId=86", "lessons")]),
    ("http://losangeles.kijiji.com/jobs/?catId=45", "jobs",
     [("http://losangeles.kijiji.com/office/?catId=46", "office")]),
]


def kijiji_la_page():
    parts = ['<html><head><title>Los Angeles classifieds - Kijiji</title></head><body>',
             '<ul id="nav"><li><a href="http://losangeles.kijiji.com/post">Post an ad</a></li></ul>']
    for link, label, sections in KJ_MASTERS:
        parts.append('<div class="category"><h2 class="title"><a href="%s">%s</a></h2><ul>' % (link, label))
        parts += ['<li><a href="%s">%s</a></li>' % item for item in sections]
        parts.append("</ul></div>")
    parts += ["</body></html>", ""]
    return "\n".join(parts)


def _split_section_url(url):
    rest = url.split(".com/", 1)[1]
    if "?catId=" not in rest:
        return None
    return rest.split("/")[0], rest.split("?catId=", 1)[1]


def kijiji_section_rows():
    rows = []
    for link, label, sections in KJ_MASTERS:
        master = _split_section_url(link)
        if master is None:
            break
        name = proper(label)
        rows.append([name, master[1], master[0], name])
        for sub_link, sub_label in sections:
            sub = _split_section_url(sub_link)
            if sub is None:
                break
            rows.append([name, sub[1], sub[0], proper(sub_label)])
    return rows


# Canadian front page: (province, [(link, city, bold)]), names in UTF-8.
KJ_PROVINCES = [
    ("Ontario", [("http://toronto.kijiji.ca", "Toronto (GTA)", False),
                 ("http://ottawa.kijiji.ca", "Ottawa", True)]),
    (utf8("Qu\u00e9bec"), [("http://montreal.kijiji.ca", utf8("Montr\u00e9al"), True),
                           ("http://quebec.kijiji.ca/ville-de-" + utf8("qu\u00e9bec"),
                            utf8("Ville de Qu\u00e9bec"), False),
                           ("http://troisrivieres.kijiji.ca", utf8("Trois-Rivi\u00e8res"), False)]),
    ("Nova Scotia", [("http://halifax.kijiji.ca", "Halifax", False)]),
]
KJ_OUTSIDE = [("Elsewhere", [("http://nowhere.kijiji.ca", "Nowhere", False)])]


def _province_html(provinces):
    parts = []
    for province, cities in provinces:
        parts.append('<h2 class="homeMetaCatName">%s</h2><ul>' % province)
        for link, city, bold in cities:
            anchor = '<a href="%s">%s</a>' % (link, city)
            parts.append("<li><b>%s</b></li>" % anchor if bold else "<li>%s</li>" % anchor)
        parts.append("</ul>")
    return "\n".join(parts)


def kijiji_ca_front():
    return ('<html><head><meta charset="utf-8"><title>Kijiji Canada</title></head><body>\n'
            '<div class="catlist">\n%s\n</div>\n<div class="more">\n%s\n</div>\n</body></html>\n'
            % (_province_html(KJ_PROVINCES), _province_html(KJ_OUTSIDE)))


# US front page: (state, slug, [(city, link)]); other links have no "/state/".
KJ_US_STATES = [
    ("California", "california", [("Los Angeles", "http://losangeles.kijiji.com/"),
                                  ("San Diego", "http://sandiego.kijiji.com/")]),
    ("New York", "new-york", [("New York City", "http://newyork.kijiji.com/")]),
    ("Texas", "texas", [("Austin", "http://austin.kijiji.com/"), ("Dallas", "http://dallas.kijiji.com/")]),
]


def kijiji_us_front():
    states = "\n".join('<a href="http://%s/state/%s">%s</a><br>' % (KJ_US, slug, state)
                       for state, slug, _ in KJ_US_STATES[:2])
    return ('<html><head><title>Kijiji</title></head><body>\n'
            '<a href="http://%s/state/nowhere">Before The List</a>\n'
            '<p>To find classifieds near you, please click on your state below:</p>\n%s\n'
            '<a href="http://%s/help">Help</a><br>\n'
            '<a href="http://%s/state/%s">%s</a><br>\n</body></html>\n'
            % (KJ_US, states, KJ_US, KJ_US, KJ_US_STATES[2][1], KJ_US_STATES[2][0]))


def kijiji_state_page(slug):
    for state, s, cities in KJ_US_STATES:
        if s == slug:
            links = "\n".join('<a href="%s">%s</a><br>' % (link, city) for city, link in cities)
            return ('<html><head><title>Kijiji: %s</title></head><body>\n'
                    '<a href="http://%s/">Home</a>\n<div class="cities">Please select a city below'
                    '<br>\n%s\n</div>\n<a href="http://%s/state/nevada">Nevada</a>\n</body></html>\n'
                    % (state, KJ_US, links, KJ_US))
    return None


def kijiji_city_rows():
    rows = [["Canada", fold(province), fold(city), fold(link)]
            for province, cities in KJ_PROVINCES for link, city, _ in cities]
    rows += [["United States", state, city, link]
             for state, _, cities in KJ_US_STATES for city, link in cities]
    return rows


def page(req):
    """The catalog page for req (a pages.Request), or None when it is none.
    The Canadian front page was UTF-8 already, the others Latin-1."""
    host, path = ascii_lower(req.host), req.path
    if (host, path) == (KJ_CA, "/"):
        return catalog_page(200, kijiji_ca_front(), charset="utf-8")
    pages = {(KJ_LA, "/"): kijiji_la_page, (KJ_US, "/"): kijiji_us_front}
    if (host, path) in pages:
        return catalog_page(200, pages[(host, path)]())
    if host == KJ_US and path.startswith("/state/"):
        body = kijiji_state_page(path[len("/state/"):])
        return catalog_page(200, body) if body else None
    return None


HEADERS = {
    "KJsectlist.csv": ["MasterSectionName", "SectionID", "SectionDir", "SectionName"],
    "KJcitylist.csv": ["Country", "State", "City", "URL"],
}


def catalog_rows():
    """{file name: rows} a harvest of the pages writes."""
    return {"KJsectlist.csv": kijiji_section_rows(), "KJcitylist.csv": kijiji_city_rows()}
