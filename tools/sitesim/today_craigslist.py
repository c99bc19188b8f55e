"""Craigslist as it is today (the simulator's world of 2026)."""


def page(req):
    """The page for req (a sitesim.Request), or None when there is none."""
    return None
