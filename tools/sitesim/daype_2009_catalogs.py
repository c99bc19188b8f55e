"""Daype's catalog pages of 2009: the front page that lists its cities by
state and the Los Angeles classifieds page that lists its sections, and the
rows a harvest of them gives (DAcitylist.csv, DAsectlist.csv)."""

from catalogs import catalog_page, subdivision
from simtext import ascii_lower

DA_HOME = "www.daype.com"
DA_LA = "losangeles.daype.com"

# (state heading, [(city, link on the page)]).
DA_STATES = [
    ("California", [("Los Angeles", "http://losangeles.daype.com/classifieds.html"),
                    ("San Francisco", "http://sanfrancisco.daype.com/")]),
    ("Maryland", [("Baltimore", "http://baltimore.daype.com/classifieds.html"),
                  ("Washington DC", "http://washingtondc.daype.com/classifieds.html"),
                  ("Bethesda", "http://bethesda.daype.com/")]),
    ("New York", [("New York City", "http://newyork.daype.com/classifieds.html")]),
    ("Puerto Rico", [("San Juan", "http://sanjuan.daype.com/")]),
]


def daype_front():
    parts = []
    for state, cities in DA_STATES:
        parts.append("<tr><td><span class='head1'>%s</span><br>" % state)
        parts += ['<a href="%s">%s</a><br>' % (link, city) for city, link in cities]
        parts.append("</td></tr>")
    return ('<html><head><link href="http://www.daype.com/style.css" rel="stylesheet"></head>\n'
            '<body><table>\n%s\n</table>\n<div class="bg_footer"><a href="http://www.daype.com/'
            'about.html">About Daype</a></div>\n</body></html>\n' % "\n".join(parts))


def daype_city_rows():
    rows = []
    for state, cities in DA_STATES:
        for city, link in cities:
            root = link[:link.index("/", 7) + 1]
            if ascii_lower(city) == "washington dc":
                city, state = "Washington", "District of Columbia"
            rows.append(["United States", subdivision(state, False), state, city, root])
    return rows


# (super-section heading, [(directory, category, label)]).
DA_SECTIONS = [
    ("For Sale", [("furniture", "12", "furniture &amp; decor"), ("bikes", "13", "bikes")]),
    ("Housing", [("apartments", "21", "apartments")]),
    ("Jobs", [("jobs-office", "31", "office &amp; admin"), ("jobs-trades", "32", "skilled trades")]),
]


def daype_index():
    rows = []
    for heading, sections in DA_SECTIONS:
        rows.append("<tr><td class=head1>%s</td></tr>" % heading)
        rows += ['<tr><td><a href="http://%s/classifieds/%s/%s/">%s</a></td></tr>' % (DA_LA, d, c, label)
                 for d, c, label in sections]
    return ('<html><head><link href="http://%s/style.css" rel="stylesheet"></head>\n<body>\n'
            '<table>\n%s\n</table>\n<div class=bg_footer><a href="http://%s/">Daype</a></div>\n'
            '</body></html>\n' % (DA_LA, "\n".join(rows), DA_HOME))


def daype_section_rows():
    return [[heading, category, label.replace("&amp;", "&"), directory]
            for heading, sections in DA_SECTIONS for directory, category, label in sections]


def page(req):
    """The catalog page for req (a pages.Request), or None when it is none."""
    pages = {(DA_HOME, "/"): daype_front, (DA_LA, "/classifieds.html"): daype_index}
    found = pages.get((ascii_lower(req.host), req.path))
    return catalog_page(200, found()) if found else None


HEADERS = {
    "DAcitylist.csv": ["Country", "StateCode", "StateName", "CityName", "CityURL"],
    "DAsectlist.csv": ["SectionName", "Category", "CategoryName", "SectionURL"],
}


def catalog_rows():
    """{file name: rows} a harvest of the pages writes."""
    return {"DAcitylist.csv": daype_city_rows(), "DAsectlist.csv": daype_section_rows()}
