"""Craigslist's catalog pages of 2009: the Toronto section lists (one per
group of sections) and the geography pages (countries, states and provinces
that list cities, that redirect to one city, or that are not in use), and
the rows a harvest of them gives (CLsectlist.csv, CLstatelist.csv,
CLcitylist.csv)."""

from catalogs import SUBDIVISION_TABLES, catalog_page, proper
from simtext import ascii_lower

CL_GEO = "geo.craigslist.org"
CL_TORONTO = "toronto.craigslist.ca"

CL_MASTERS = [("ccc", "Community (All)", "community"), ("eee", "Events (All)", "events"),
              ("ggg", "Gigs (All)", "gigs"), ("hhh", "Housing (All)", "housing"),
              ("jjj", "Jobs (All)", "jobs"), ("ppp", "Personals (All)", "personals"),
              ("res", "Resumes (All)", "resumes"), ("sss", "For Sale (All)", "for sale"),
              ("bbb", "Services (All)", "services")]
# Each group's sections as the Toronto section list shows them.
CL_GROUPS = {
    "ccc": [("act", "activities"), ("com", "general  "), ("vnn", "local news &amp; views")],
    "eee": [("eve", "events"), ("cls", "CLASSES")],
    "ggg": [("cpg", "computer gigs"), ("crg", "creative gigs")],
    "hhh": [("apa", "apts / housing"), ("roo", "rooms / shared")],
    "jjj": [("acc", "accounting+finance"), ("sof", "software / qa / dba")],
    "ppp": [("stp", "strictly platonic"), ("w4w", "women seeking women")],
    "res": [],
    "sss": [("bar", "barter"), ("bik", "bikes"), ("cto", "cars &amp; trucks"), ("fuo", "furniture")],
    "bbb": [("cps", "computer"), ("hss", "household")],
}
CL_CRLF_GROUPS = ("sss",)   # pages with CR LF line ends


def craigslist_section_page(code):
    """The section list of one group, followed by the next group's (which
    the client must not read)."""
    codes = [m[0] for m in CL_MASTERS]
    if code not in codes:
        return None
    nl = "\r\n" if code in CL_CRLF_GROUPS else "\n"
    title = dict((m[0], m[2]) for m in CL_MASTERS)
    following = codes[(codes.index(code) + 1) % len(codes)]
    lines = ['<html><head><title>toronto craigslist &gt; %s</title></head><body>' % title[code],
             '<form action="/search/%s" method="get">' % code,
             '<input type="hidden" name="areaID" value="7">',
             '<select name="catAbb" id="cAbb">']
    for group in (code, following):
        lines.append('<option disabled value="">--%s:' % title[group])
        lines += ['<option value="%s">%s' % (sub, label) for sub, label in CL_GROUPS[group]]
    lines += ['</select>', '<input type="submit" value="search">', '</form></body></html>', '']
    return nl.join(lines)


def craigslist_section_rows():
    rows = []
    for code, name, _ in CL_MASTERS:
        rows.append([code, code, name])
        rows += [[code, sub, proper(label.strip()).replace("&Amp;", "&")]
                 for sub, label in CL_GROUPS[code]]
    return rows


# Geography: (country path, lower-cased code) for states and provinces, or the
# lower-cased country code. A value is ("list", [(link, label)]) or
# ("redirect", location); anything else is not in use ("Not Found").
CL_GEOGRAPHY = {
    ("us", "al"): ("list", [("http://bham.craigslist.org/", "birmingham, AL"),
                            ("http://huntsville.craigslist.org/", "<b>huntsville</b> / decatur")]),
    ("us", "ca"): ("list", [("http://losangeles.craigslist.org/", "<b>los angeles</b>"),
                            ("http://sfbay.craigslist.org/", "SF bay area"),
                            ("http://sandiego.craigslist.org/", "san diego")]),
    ("us", "dc"): ("redirect", "http://washingtondc.craigslist.org/"),
    ("us", "de"): ("redirect", "http://delaware.craigslist.org"),
    ("us", "ny"): ("list", [("http://newyork.craigslist.org/", "<b>new york city</b>"),
                            ("http://albany.craigslist.org/", "albany")]),
    ("us", "wa"): ("list", [("http://seattle.craigslist.org/", "seattle-tacoma")]),
    ("ca", "on"): ("list", [("http://toronto.craigslist.ca/", "<b>toronto</b>"),
                            ("http://ottawa.craigslist.ca/", "ottawa-hull-gatineau")]),
    ("ca", "qc"): ("list", [("http://montreal.craigslist.ca/", "montreal")]),
    ("ca", "bc"): ("redirect", "http://vancouver.craigslist.ca/"),
    ("au", "nsw"): ("list", [("http://sydney.craigslist.com.au/", "sydney")]),
    ("au", "vic"): ("redirect", "http://melbourne.craigslist.com.au/"),
    ("au", "wa"): ("list", [("http://perth.craigslist.com.au/", "perth")]),
    "au": ("list", [("http://sydney.craigslist.com.au/", "sydney"),
                    ("http://melbourne.craigslist.com.au/", "melbourne"),
                    ("http://perth.craigslist.com.au/", "perth")]),
    "ca": ("list", [("http://toronto.craigslist.ca/", "<b>toronto</b>"),
                    ("http://ottawa.craigslist.ca/", "ottawa"),
                    ("http://montreal.craigslist.ca/", "montreal"),
                    ("http://vancouver.craigslist.ca/", "<b>vancouver</b>"),
                    ("http://calgary.craigslist.ca/", "calgary")]),
    "ci": ("redirect", "http://abidjan.craigslist.org/"),
    "fr": ("redirect", "http://paris.fr.craigslist.org/"),
    "gb": ("list", [("http://london.craigslist.co.uk/", "<b>london</b>"),
                    ("http://manchester.craigslist.co.uk/", "manchester")]),
    "jm": ("redirect", "http://jamaica.craigslist.org"),
    "mx": ("redirect", "http://mexicocity.craigslist.com.mx/"),
    "us": ("list", [("http://bham.craigslist.org/", "birmingham"),
                    ("http://losangeles.craigslist.org/", "<b>los angeles</b>"),
                    ("http://washingtondc.craigslist.org/", "washington, DC"),
                    ("http://delaware.craigslist.org/", "delaware"),
                    ("http://newyork.craigslist.org/", "<b>new york</b>"),
                    ("http://seattle.craigslist.org/", "seattle"),
                    ("http://guam.craigslist.org/", "guam")]),
    "zw": ("redirect", "/"),
}
# The world's countries: code and name as the client's country list has them,
# and the region the client's region table gives.
CL_COUNTRIES = [("AU", "Australia", "Oceania"), ("CA", "Canada", "North America"),
                ("CI", "C\u00f4te d'Ivoire", "Africa"), ("FR", "France", "Europe"),
                ("GB", "United Kingdom", "Europe"), ("JM", "Jamaica", "Other"),
                ("MX", "Mexico", "Central America"), ("US", "United States", "North America"),
                ("ZW", "Zimbabwe", "Africa")]


def craigslist_geo(key):
    """(status, body, location) of one geography page, None when not in use."""
    entry = CL_GEOGRAPHY.get(key)
    if entry is None:
        return None
    kind, value = entry
    if kind == "redirect":
        return 302, '<html><body>moved to <a href="%s">here</a></body></html>\n' % value, value
    where = "%s &gt; %s" % key if isinstance(key, tuple) else key
    links = "\n".join('<a href="%s">%s</a> <br>' % item for item in value)
    body = ('<html>\n<head><title>craigslist: %s</title></head>\n<body>\n'
            '<h3><b><a href="http://www.craigslist.org/">craigslist</a> &gt; %s</b></h3>\n'
            '<h4>choose the site nearest you (<a href="http://forums.craigslist.org/">'
            'or suggest a new one</a>):</h4>\n<div id="list">%s\n</div>\n</body>\n</html>\n'
            % (where, where, links))
    return 200, body, None


def _geo_links(entry):
    return [(link, proper(label.replace("<b>", "").replace("</b>", ""))) for link, label in entry[1]]


def craigslist_state_rows():
    rows = []
    for path, table in SUBDIVISION_TABLES:
        for name, code in table:
            entry = CL_GEOGRAPHY.get((path, ascii_lower(code)))
            if entry is None:
                continue
            if entry[0] == "redirect":
                if len(entry[1]) > 1:
                    rows.append([entry[1], name, code])
            else:
                rows += [[link, name, code] for link, _ in _geo_links(entry)]
    return rows


def craigslist_city_rows():
    states = craigslist_state_rows()

    def state_of(link):
        link = ascii_lower(link)
        return next((code for uri, _, code in states if ascii_lower(uri) in link), "--")

    rows = []
    for code, name, region in sorted(CL_COUNTRIES):
        entry = CL_GEOGRAPHY[ascii_lower(code)]
        if entry[0] == "redirect":
            if len(entry[1]) > 1:
                rows.append([region, code, name, state_of(entry[1]), "Default", entry[1]])
        else:
            rows += [[region, code, name, state_of(link), label, link] for link, label in _geo_links(entry)]
    return rows


def page(req):
    """The catalog page for req (a pages.Request), or None when it is none."""
    host, path = ascii_lower(req.host), req.path
    found = None
    if host == CL_GEO and path.startswith("/iso/"):
        parts = path[len("/iso/"):].split("/")
        key = parts[0] if len(parts) == 1 else tuple(parts) if len(parts) == 2 else None
        found = craigslist_geo(key) if key else None
    elif host == CL_TORONTO and len(path) == 5 and path[0] == "/" and path[4] == "/":
        body = craigslist_section_page(path[1:4])
        found = (200, body, None) if body else None
    return catalog_page(*found) if found else None


HEADERS = {
    "CLsectlist.csv": ["MasterSectionCode", "SectionCode", "SectionName"],
    "CLstatelist.csv": ["CityURI", "StateName", "StateCode"],
    "CLcitylist.csv": ["Region", "CountryCode", "CountryName", "StateCode", "CityName", "CityURL"],
}


def catalog_rows():
    """{file name: rows} a harvest of the pages writes."""
    return {"CLsectlist.csv": craigslist_section_rows(), "CLstatelist.csv": craigslist_state_rows(),
            "CLcitylist.csv": craigslist_city_rows()}
