"""Kijiji's row of the table of sites: its two sites of 2009 (Canada and
the US) with their catalog pages, and the site as it is today, with its
limit on how fast one client may ask."""

import kijiji_2009
import kijiji_2009_catalogs
import today_kijiji
from pages import SiteRow

ROW = SiteRow(
    family="kijiji", title="Kijiji", sites_2009=tuple(kijiji_2009.SITES),
    catalog_headers=kijiji_2009_catalogs.HEADERS, catalogs_2009=kijiji_2009_catalogs.catalog_rows,
    today_page=today_kijiji.page, today_catalogs=today_kijiji.catalog_rows, budget=today_kijiji.RequestBudget)
