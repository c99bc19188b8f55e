"""The catalogs the sites publish today (the simulator's world of 2026):
Craigslist's reference lists of areas and categories."""

CRAIGSLIST_REFERENCE_HOST = "reference.craigslist.org"


def craigslist_reference(req):
    """The reference list for req ("/Areas", "/Categories"), or None."""
    return None
