"""Craigslist's catalogs as it publishes them today (the simulator's world
of 2026): its reference lists of areas and categories, as JSON in the shape
of the real lists (invented but plausible entries), and the catalog files
the client builds from them."""

import json

import catalogs
from craigslist_2009_catalogs import CL_MASTERS
from pages import Page

CRAIGSLIST_REFERENCE_HOST = "reference.craigslist.org"

# Areas: (AreaID, Hostname, Abbreviation, Country, Region, Description,
# ShortDescription, Latitude, Longitude, Timezone, SubAreas as (Abbreviation,
# Description, ShortDescription)). Some descriptions carry a comma, one an
# apostrophe and one a letter the list sends as a \u escape.
_AREAS = [
    (1, "sfbay", "sfo", "US", "CA", "SF bay area", "SF bay area", 37.5, -122.25, "America/Los_Angeles",
     [("sfc", "city of san francisco", "san francisco"), ("eby", "east bay area", "east bay"),
      ("pen", "peninsula", "peninsula")]),
    (2, "seattle", "sea", "US", "WA", "seattle-tacoma", "seattle", 47.6064, -122.331, "America/Los_Angeles",
     [("see", "seattle", "seattle"), ("est", "eastside", "eastside"), ("tac", "tacoma / pierce", "tacoma")]),
    (3, "newyork", "nyc", "US", "NY", "new york city", "new york", 40.7142, -74.0064, "America/New_York",
     [("mnh", "manhattan", "manhattan"), ("brk", "brooklyn", "brooklyn"), ("que", "queens", "queens")]),
    (4, "boston", "bos", "US", "MA", "boston/camb/brook", "boston", 42.3582, -71.0603, "America/New_York",
     [("gbs", "boston/camb/brook", "boston"), ("nos", "north shore", "north shore")]),
    (5, "losangeles", "lax", "US", "CA", "los angeles", "los angeles", 34.0522, -118.2428, "America/Los_Angeles",
     [("wst", "westside-southbay-310", "westside"), ("sfv", "SF valley", "SF valley")]),
    (7, "chicago", "chi", "US", "IL", "chicago", "chicago", 41.8819, -87.6278, "America/Chicago",
     [("chc", "city of chicago", "city of chicago"), ("nch", "north chicagoland", "north chicagoland")]),
    (8, "washingtondc", "wdc", "US", "DC", "washington, DC", "washington", 38.9, -77.0366, "America/New_York",
     [("doc", "district of columbia", "DC"), ("nva", "northern virginia", "northern virginia")]),
    (9, "portland", "pdx", "US", "OR", "portland, OR", "portland", 45.5235, -122.676, "America/Los_Angeles", []),
    (10, "denver", "den", "US", "CO", "denver, CO", "denver", 39.7392, -104.9847, "America/Denver", []),
    (11, "austin", "aus", "US", "TX", "austin, TX", "austin", 30.2669, -97.7428, "America/Chicago", []),
    (12, "philadelphia", "phi", "US", "PA", "philadelphia", "philadelphia", 39.9523, -75.1638,
     "America/New_York", []),
    (13, "miami", "mia", "US", "FL", "south florida", "south florida", 25.7743, -80.1937, "America/New_York",
     [("mdc", "miami / dade", "miami"), ("brw", "broward county", "broward")]),
    (14, "anchorage", "anc", "US", "AK", "anchorage / mat-su", "anchorage", 61.2181, -149.9003,
     "America/Anchorage", []),
    (15, "honolulu", "hnl", "US", "HI", "hawaii", "hawaii", 21.3069, -157.8583, "Pacific/Honolulu", []),
    (16, "boise", "boi", "US", "ID", "boise, ID", "boise", 43.6135, -116.2035, "America/Boise", []),
    (20, "toronto", "tor", "CA", "ON", "toronto", "toronto", 43.6481, -79.4042, "America/Toronto",
     [("tor", "city of toronto", "city of toronto"), ("mss", "mississauga", "mississauga"),
      ("yrk", "york region", "york region")]),
    (21, "vancouver", "van", "CA", "BC", "vancouver, BC", "vancouver", 49.2612, -123.1139, "America/Vancouver",
     [("van", "vancouver", "vancouver"), ("rds", "richmond / delta / surrey", "richmond")]),
    (22, "montreal", "mon", "CA", "QC", "montreal, QC", "montreal", 45.5089, -73.5617, "America/Montreal", []),
    (23, "calgary", "cal", "CA", "AB", "calgary, AB", "calgary", 51.0453, -114.0581, "America/Edmonton", []),
    (24, "halifax", "hfx", "CA", "NS", "halifax, NS", "halifax", 44.6488, -63.5752, "America/Halifax", []),
    (25, "newfoundland", "nfl", "CA", "NL", "st john's, NL", "st john's", 47.5615, -52.7126,
     "America/St_Johns", []),
    (26, "whitehorse", "yxy", "CA", "YK", "whitehorse, YT", "whitehorse", 60.7212, -135.0568,
     "America/Whitehorse", []),
    (30, "london", "ldn", "GB", "", "london, UK", "london", 51.5171, -0.1062, "Europe/London",
     [("cen", "central london", "central"), ("eal", "east london", "east"), ("wlo", "west london", "west")]),
    (31, "manchester", "man", "GB", "", "manchester, UK", "manchester", 53.48, -2.24, "Europe/London", []),
    (32, "edinburgh", "edi", "GB", "", "edinburgh", "edinburgh", 55.9533, -3.1883, "Europe/London", []),
    (40, "sydney", "syd", "AU", "NSW", "sydney, NSW", "sydney", -33.8678, 151.2073, "Australia/Sydney", []),
    (41, "melbourne", "mel", "AU", "VIC", "melbourne, VIC", "melbourne", -37.8142, 144.9632,
     "Australia/Melbourne", []),
    (42, "canberra", "cbr", "AU", "NSW", "canberra, ACT", "canberra", -35.2809, 149.13, "Australia/Sydney", []),
    (50, "berlin", "ber", "DE", "", "berlin", "berlin", 52.5233, 13.4127, "Europe/Berlin", []),
    (51, "zurich", "zur", "CH", "", "z\u00fcrich", "z\u00fcrich", 47.3667, 8.55, "Europe/Zurich", []),
    (52, "paris", "par", "FR", "", "paris, FR", "paris", 48.8566, 2.3522, "Europe/Paris", []),
    (60, "mexicocity", "mex", "MX", "", "mexico city", "mexico city", 19.4342, -99.1386,
     "America/Mexico_City", []),
    (61, "tokyo", "tyo", "JP", "", "tokyo", "tokyo", 35.6895, 139.6917, "Asia/Tokyo", []),
    (62, "mumbai", "bom", "IN", "", "mumbai", "mumbai", 19.0144, 72.8479, "Asia/Kolkata", []),
    (63, "saopaulo", "sao", "BR", "", "sao paulo", "sao paulo", -23.5475, -46.6361, "America/Sao_Paulo", []),
]

# Categories: (CategoryID, Abbreviation, Description, Type). Types: C
# community, E events, G gigs, H housing, J jobs, R resumes, S for sale, B
# services; L (the event calendar) is no section of its own.
_CATEGORIES = [
    (1, "apa", "apartments / housing for rent", "H"), (2, "hou", "wanted: apts", "H"),
    (3, "com", "general community", "C"), (4, "biz", "small biz ads", "B"),
    (5, "for", "general for sale - by owner", "S"), (7, "sys", "computers - by owner", "S"),
    (8, "eve", "events", "E"), (10, "res", "resumes / job wanted", "R"),
    (11, "web", "web/html/info design", "J"), (13, "mar", "marketing/advertising/pr", "J"),
    (18, "roo", "rooms & shares", "H"), (21, "sof", "software/qa/dba/etc", "J"),
    (29, "vol", "volunteers", "C"), (35, "act", "activity partners", "C"),
    (38, "cls", "classes", "E"), (41, "fuo", "furniture - by owner", "S"),
    (42, "bik", "bicycles - by owner", "S"), (54, "ele", "electronics - by owner", "S"),
    (56, "kid", "childcare", "C"), (66, "cal", "event calendar", "L"),
    (68, "cps", "computer services", "B"), (69, "hss", "household services", "B"),
    (70, "ats", "artists", "C"), (75, "cto", "cars & trucks - by owner", "S"),
    (88, "laf", "lost & found", "C"), (108, "tlg", "talent gigs", "G"),
    (110, "cpg", "computer gigs", "G"), (111, "lbg", "labor gigs", "G"),
    (120, "fua", "furniture - by dealer", "S"), (128, "bia", "bicycles - by dealer", "S"),
]


def craigslist_areas():
    """The list of areas, as the site's reference host sends it."""
    out = []
    for area_id, host, abbr, country, region, desc, short, lat, lon, tz, subareas in _AREAS:
        area = {"Abbreviation": abbr, "AreaID": area_id, "Country": country, "Description": desc,
                "Hostname": host, "Latitude": lat, "Longitude": lon, "Region": region,
                "ShortDescription": short}
        if subareas:
            area["SubAreas"] = [{"Abbreviation": a, "Description": d, "ShortDescription": s, "SubAreaID": n}
                                for n, (a, d, s) in enumerate(subareas, 1)]
        area["Timezone"] = tz
        out.append(area)
    return out


def craigslist_categories():
    return [{"Abbreviation": abbr, "CategoryID": cid, "Description": desc, "Type": kind}
            for cid, abbr, desc, kind in _CATEGORIES]


def craigslist_reference(req):
    """The reference list for req ("/Areas", "/Categories"), or None."""
    lists = {"/Areas": craigslist_areas, "/Categories": craigslist_categories}
    if req.path not in lists:
        return None
    body = json.dumps(lists[req.path](), separators=(",", ":"))  # ASCII: other letters as \u escapes
    return Page(200, "OK", "application/json; charset=utf-8", body, expect=lambda options, today: [])


# What the client makes of the lists: the country names and regions of its
# own tables, for the countries above.
_COUNTRIES = {"US": ("United States", "North America"), "CA": ("Canada", "North America"),
              "GB": ("United Kingdom", "Europe"), "AU": ("Australia", "Oceania"), "DE": ("Germany", "Europe"),
              "CH": ("Switzerland", "Europe"), "FR": ("France", "Europe"), "MX": ("Mexico", "Central America"),
              "JP": ("Japan", "Asia"), "IN": ("India", "Asia"), "BR": ("Brazil", "South America")}
_STATE_TABLES = {"US": catalogs.US_STATES, "CA": catalogs.CA_PROVINCES, "AU": catalogs.AU_STATES}


def craigslist_catalog_rows():
    """{file name: rows} of the three Craigslist files the client builds
    from the reference lists."""
    sections = []
    types = {"ccc": "C", "eee": "E", "ggg": "G", "hhh": "H", "jjj": "J", "ppp": "P", "res": "R",
             "sss": "S", "bbb": "B"}
    for code, name, _ in CL_MASTERS:
        sections.append([code, code, name])
        sections += [[code, abbr, desc] for _, abbr, desc, kind in _CATEGORIES if kind == types[code]]
    cities, states = [], []
    for area in _AREAS:
        host, country, region, desc = area[1], area[3], area[4], area[5]
        url = "https://%s.craigslist.org/" % host
        name, group = _COUNTRIES[country]
        cities.append((country, [group, country, name, region, desc, url]))
        if region and country in _STATE_TABLES:
            state = next((n for n, c in _STATE_TABLES[country] if c == region), "Error")
            states.append([url, state, region])
    cities.sort(key=lambda entry: entry[0])   # by country code, the list's order within one
    return {"CLsectlist.csv": sections, "CLstatelist.csv": states,
            "CLcitylist.csv": [row for _, row in cities]}

