"""What the sites' catalog pages of 2009 share: the reference tables of
states and provinces (the client has its own copies), the harvesting rules'
text helpers, a catalog page as served, and a catalog file's bytes. Each
site's pages and the rows a harvest of them gives are in its own module
(SITE_2009_catalogs.py).

Standard library only; text is code points 0-255, sent as Latin-1 bytes.
"""

from pages import Page
from simtext import ascii_lower, ascii_upper

# ---------------------------------------------------------------------------
# Reference tables (the client has its own copies)

US_STATES = [
    ("Alabama", "AL"), ("Alaska", "AK"), ("Arizona", "AZ"), ("Arkansas", "AR"), ("California", "CA"),
    ("Colorado", "CO"), ("Connecticut", "CT"), ("Delaware", "DE"), ("District of Columbia", "DC"),
    ("Florida", "FL"), ("Georgia", "GA"), ("Hawaii", "HI"), ("Idaho", "ID"), ("Illinois", "IL"),
    ("Indiana", "IN"), ("Iowa", "IA"), ("Kansas", "KS"), ("Kentucky", "KY"), ("Louisiana", "LA"),
    ("Maine", "ME"), ("Maryland", "MD"), ("Massachusetts", "MA"), ("Michigan", "MI"),
    ("Minnesota", "MN"), ("Mississippi", "MS"), ("Missouri", "MO"), ("Montana", "MT"),
    ("Nebraska", "NE"), ("Nevada", "NV"), ("New Hampshire", "NH"), ("New Jersey", "NJ"),
    ("New Mexico", "NM"), ("New York", "NY"), ("North Carolina", "NC"), ("North Dakota", "ND"),
    ("Ohio", "OH"), ("Oklahoma", "OK"), ("Oregon", "OR"), ("Pennsylvania", "PA"),
    ("Rhode Island", "RI"), ("South Carolina", "SC"), ("South Dakota", "SD"), ("Tennessee", "TN"),
    ("Texas", "TX"), ("Utah", "UT"), ("Vermont", "VT"), ("Virginia", "VA"), ("Washington", "WA"),
    ("West Virginia", "WV"), ("Wisconsin", "WI"), ("Wyoming", "WY"),
]
CA_PROVINCES = [
    ("Ontario", "ON"), ("Quebec", "QC"), ("Nova Scotia", "NS"), ("New Brunswick", "NB"),
    ("Manitoba", "MB"), ("British Columbia", "BC"), ("Prince Edward Island", "PE"),
    ("Saskatchewan", "SK"), ("Alberta", "AB"), ("Newfoundland and Labrador", "NL"),
    ("Yukon Territory", "YT"), ("Nunavut", "NU"), ("Northwest Territories", "NT"),
]
AU_STATES = [
    ("New South Wales", "NSW"), ("Queensland", "QLD"), ("South Australia", "SA"),
    ("Tasmania", "TAS"), ("Victoria", "VIC"), ("Western Australia", "WA"),
    ("Australian Capital Territory", "ACT"), ("Northern Territory", "NT"),
]
SUBDIVISION_TABLES = [("us", US_STATES), ("ca", CA_PROVINCES), ("au", AU_STATES)]


def subdivision(value, want_country):
    """Name <-> code over the US and Canadian tables; "Error" when unknown."""
    is_code = len(value) == 2
    key = ascii_upper(value) if is_code else ascii_lower(value)
    for country, table in (("United States", US_STATES), ("Canada", CA_PROVINCES)):
        for name, code in table:
            if (code if is_code else ascii_lower(name)) == key:
                return country if want_country else (name if is_code else code)
    return "Error"


def proper(text):
    """Per word (split at blanks): first letter upper-case, other letters lower-case."""
    out, seen = [], False
    for c in text:
        if c in " \t\r\n":
            seen = False
        elif c.isascii() and c.isalpha():
            c = ascii_lower(c) if seen else ascii_upper(c)
            seen = True
        out.append(c)
    return "".join(out)


def catalog_page(status, body, location=None, charset="iso-8859-1"):
    """A catalog page as served: 200, or 302 to location; charset is the one
    its header names."""
    ctype = "text/html; charset=" + charset
    if status == 302:
        return Page(302, "Found", ctype, body, expect=lambda options, today: [], headers=("Location: " + location,))
    return Page(200, "OK", ctype, body, expect=lambda options, today: [])


def catalog_file(header, rows):
    """The bytes of a catalog file with the column names header, holding rows
    (the header line first), as the client writes text: in Windows-1252 when
    every character has a byte there, else a byte-order mark and UTF-8."""
    lines = [header] + rows
    text = "".join(",".join('"%s"' % v for v in line) + "\r\n" for line in lines)
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        return b"\xef\xbb\xbf" + text.encode("utf-8")
