"""Craigslist as it is today (the simulator's world of 2026)."""

import today_catalogs


def page(req):
    """The page for req (a sitesim.Request), or None when there is none."""
    if req.host.lower() == today_catalogs.CRAIGSLIST_REFERENCE_HOST:
        return today_catalogs.craigslist_reference(req)
    return None
