"""Craigslist's row of the table of sites: its site of 2009 with its
catalog pages, and the site as it is today with its reference lists."""

import craigslist_2009
import craigslist_2009_catalogs
import today_craigslist
import today_craigslist_catalogs
from pages import SiteRow

ROW = SiteRow(
    family="craigslist", title="Craigslist", sites_2009=tuple(craigslist_2009.SITES),
    catalog_headers=craigslist_2009_catalogs.HEADERS, catalogs_2009=craigslist_2009_catalogs.catalog_rows,
    today_page=today_craigslist.page, today_catalogs=today_craigslist_catalogs.craigslist_catalog_rows)
