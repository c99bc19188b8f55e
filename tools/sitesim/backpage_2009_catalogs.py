"""Backpage's catalog pages of 2009: the front page that lists its cities
and the Los Angeles classifieds index that lists its sections, and the rows
a harvest of them gives (BPcitylist.csv, BPsectlist.csv)."""

from catalogs import catalog_page, proper, subdivision
from simtext import ascii_lower, ascii_upper

BP_HOME = "www.backpage.com"
BP_LA = "losangeles.backpage.com"

# (label on the front page, link on the front page) and the row it gives.
BP_FRONT = [
    ("Birmingham, AL", "http://birmingham.backpage.com/"),
    ("Alabama", "http://alabama.backpage.com/"),
    ("Toronto, ON", "http://toronto.backpage.com/online/classifieds"),
    ("East Idaho", "http://eastidaho.backpage.com/"),
    ("Halifax", "http://halifax.backpage.com/"),
    ("Puerto Rico", "http://puertorico.backpage.com/"),
    ("Tijuana", "http://tijuana.backpage.com/"),
    ("Washington DC", "http://dc.backpage.com/"),
    ("Winnipeg", "http://winnipeg.backpage.com/"),
    ("new york city,  ny ", "http://newyork.backpage.com/index.html"),
    ("Quebec City, qc", "http://quebeccity.backpage.com/"),
    ("Atlantis", "http://atlantis.backpage.com/"),
    ("Gotham, ZZ", "http://gotham.backpage.com/"),
]
BP_CORRECTIONS = {
    "east idaho": ("Eastern", "Idaho", "ID", "United States"),
    "halifax": ("Halifax", "Nova Scotia", "NS", "Canada"),
    "puerto rico": ("Default", "Puerto Rico", "PR", "United States"),
    "tijuana": ("Tijuana", "Baja California", "BC", "Mexico"),
    "washington dc": ("Washington", "District Of Columbia", "DC", "United States"),
    "winnipeg": ("Winnipeg", "Manitoba", "MB", "Canada"),
}


def backpage_front():
    links = "\n".join('<a href="%s">%s</a> |' % (link, label) for label, link in BP_FRONT)
    return ('<html><head><title>backpage.com</title></head>\n<body>\n'
            '<div id="logo"><a href="http://www.backpage.com/">backpage.com</a></div>\n'
            '<p class="cityLinkList">\n%s\n</p>\n'
            '<div class="littleText"><a href="http://www.backpage.com/online/About">about us</a>'
            ' <a href="http://notacity.backpage.com/">Not A City, XX</a></div>\n</body></html>\n' % links)


def backpage_city_rows():
    rows = []
    for label, link in BP_FRONT:
        root = link[:link.index(".com") + 5]
        if "," not in label:
            fixed = BP_CORRECTIONS.get(ascii_lower(label))
            if fixed:
                city, name, code, country = fixed
            else:
                city, name = "Default", proper(label)
                code = subdivision(name, False)
                country = subdivision(code, True)
        else:
            city = proper(label.split(",")[0]).strip()
            code = ascii_upper(label.split(",")[1]).strip()
            name, country = subdivision(code, False), subdivision(code, True)
        rows.append([country, code, name, city, root])
    return rows


# Links of the Los Angeles classifieds index, in page order: (href, label).
BP_INDEX = [
    ("/BuySellTrade/?section=4378", "buy, sell, trade"),
    ("/FurnitureForSale/?category=4380", "furniture"),
    ("/ElectronicsForSale/?category=4424", "electronics &amp; computers"),
    ("http://losangeles.backpage.com/AutosForSale/?section=4390&page=1", "autos&nbsp;/ trucks"),
    ("/AutoPartsForSale/?category=4426", "parts &gt; accessories"),
    ("/Jobs/?section=4400", "JOBS"),
    ("/PartTimeJobs/?category=4405&workStatus=Part-time", "part-time"),
    ("/AdminJobs/?category=4401", "admin/ office"),
    ("/WomenSeekWomen/", "women seeking women"),
    ("/MenSeekWomen/?category=4385", "men seeking women"),
    ("/Blog/", "blog"),
]
BP_INDEX_AFTER = [("/Hidden/?section=9999", "hidden")]


def backpage_index():
    links = "\n".join('<li><a href="%s">%s</a></li>' % item for item in BP_INDEX)
    after = "\n".join('<a href="%s">%s</a>' % item for item in BP_INDEX_AFTER)
    return ('<html><head><title>backpage.com | Los Angeles</title></head>\n<body>\n'
            '<a href="/online/classifieds/PostAdPPI.html/lax/losangeles.backpage.com/">post ad</a>\n'
            '<div id="indexSectionButtons"><ul>\n%s\n</ul></div>\n'
            '<script type="text/javascript">var x = 1;</script>\n%s\n</body></html>\n' % (links, after))


def backpage_section_rows():
    rows, section, section_name = [], "0", ""
    for href, label in BP_INDEX:
        link = ("http://" + BP_LA + href) if href.startswith("/") else href
        if "workStatus=Part-time" in link:
            continue
        label = proper(label.replace("&nbsp;", " ").replace("&amp;", "&").replace("/ ", "/"))
        if "section=" in link:
            section = link.split("=")[1].split("&")[0]
            section_name = label
        else:
            if "womenseekwomen" in ascii_lower(link):
                section, section_name = "4383", "Personals"
                rows.append(["4383", "Personals", "0", "", ""])
            if "category=" not in link:
                continue
        if "category=" in link:
            category = link.split("=")[1]
            category_name = label.replace("&Gt;", ">").replace("&Lt;", "<")
        else:
            category, category_name = "0", ""
        rows.append([section, section_name, category, category_name, link.split("/")[3]])
    return rows


def page(req):
    """The catalog page for req (a pages.Request), or None when it is none."""
    pages = {(BP_HOME, "/"): backpage_front, (BP_LA, "/online/classifieds/index"): backpage_index}
    found = pages.get((ascii_lower(req.host), req.path))
    return catalog_page(200, found()) if found else None


HEADERS = {
    "BPcitylist.csv": ["Country", "StateCode", "StateName", "CityName", "CityURL"],
    "BPsectlist.csv": ["Section", "SectionName", "Category", "CategoryName", "DirectoryName"],
}


def catalog_rows():
    """{file name: rows} a harvest of the pages writes."""
    return {"BPcitylist.csv": backpage_city_rows(), "BPsectlist.csv": backpage_section_rows()}
