"""The maker's product page, read by the client's update check: the newest
published version between two comment markers."""

from pages import Page, error_page

MAKER_HOST = "www.quillfen.com"
MAKER_PATH = "/blog/vemtrix/"
VERSION_START, VERSION_END = "<!--vemclver-->", "<!--endvemclver-->"
# The version the page publishes unless told otherwise: the program's own.
PROGRAM_VERSION = "2.10"


def maker_page(req, published):
    if req.path != MAKER_PATH:
        return error_page(404, "Not Found", "No such page: " + req.path)
    body = ("<html><head><title>Vemtrix</title></head>\n<body><h1>Vemtrix</h1>\n"
            "<p>Newest version: %s%s%s</p>\n<p>Harvests classified ads from four sites.</p>\n"
            "</body></html>\n" % (VERSION_START, published, VERSION_END))
    return Page(200, "OK", "text/html; charset=iso-8859-1", body, expect=lambda options, today: [])

